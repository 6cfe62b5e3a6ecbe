// Times the widget's own reading: the entry a widget builds when the
// application's published state is stale, read from a simulated machine
// (read-pass.json by default) with its drives read as the widget reads them,
// no shared files at all. Prints the drive count and the best and median
// time of the rounds.
//
//   pelloran-widget-bench [machine file] [rounds]

#include "Pelloran/state/widgetmodel/WidgetTimeline.h"
#include "PelloranWidget/HealthProvider.h"
#include "PelloranWidget/WidgetDriveReader.h"
#include "Platform/Machine.h"
#include "Platform/SimulatedMachine.h"
#include "Support/Clock.h"
#include "Support/Logger.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::string file = argc > 1 ? argv[1] : PELLORAN_FIXTURES_DIR "/machines/read-pass.json";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    // No shared files: every round takes the widget's own road.
    const auto home = std::filesystem::temp_directory_path() / ("pelloran-widget-bench-" + std::to_string(::getpid()));
    ::setenv("PELLORAN_HOME", home.c_str(), 1);
    Support::Log::setMinimumLevel(Support::LogLevel::error);

    auto machine = Platform::SimulatedMachine::load(file);
    if (!machine.ok()) {
        std::fprintf(stderr, "pelloran-widget-bench: %s\n", machine.error().description.c_str());
        return 1;
    }
    auto reader = Pelloran::WidgetDriveReader::forMachine(Platform::Machine::simulated(machine.value()));
    if (!reader.ok()) {
        std::fprintf(stderr, "pelloran-widget-bench: %s\n", reader.error().c_str());
        return 1;
    }
    const auto sources = Pelloran::WidgetTimeline::Sources::appGroup([shared = reader.value()] { return shared->read(); },
                                                                     Support::SystemClock::shared());
    std::vector<double> milliseconds;
    std::size_t drives = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const auto timeline = Pelloran::HealthProvider::timeline({}, sources);
        milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        drives = timeline.entry.drives.size();
        if (timeline.entry.source != Pelloran::HealthEntry::Source::widget) {
            std::fprintf(stderr, "pelloran-widget-bench: the entry did not come from the widget's own reading\n");
            return 1;
        }
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("drives read %zu\n", drives);
    std::printf("own reading best %.2f ms\n", milliseconds.front());
    std::printf("own reading median %.2f ms\n", milliseconds[milliseconds.size() / 2]);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
