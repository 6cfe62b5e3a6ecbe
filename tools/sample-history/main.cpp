// pelloran-sample-history [--days N] [--replace]
//
// Reads the drives of the machine Pelloran shows here (PELLORAN_MACHINE names
// a simulated one, as for the app) and writes readings.json in the data
// folder (PELLORAN_HOME moves it) with N days (default 400) of hourly
// readings of each drive that has a lasting identity, ending now with the
// drive as it reads now. A history already there is kept unless --replace
// is given: nothing is overwritten by accident.

#include "DriveKit/writes/Calendar.h"
#include "Pelloran/rules/model/DriveReadPass.h"
#include "Pelloran/rules/model/ReadingsFile.h"
#include "Pelloran/rules/trends/SampleHistory.h"
#include "Platform/Machine.h"
#include "Support/Clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: pelloran-sample-history [--days N] [--replace]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::int64_t days = 400;
    bool replace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--replace") {
            replace = true;
        } else if (argument == "--days" && i + 1 < argc) {
            char* end = nullptr;
            days = std::strtoll(argv[++i], &end, 10);
            if (!end || *end != '\0' || days < 1 || days > 4000) return usage();
        } else {
            return usage();
        }
    }

    const auto machine = Platform::Machine::startUp();
    if (!machine.ok()) {
        std::fprintf(stderr, "pelloran-sample-history: %s\n", machine.error().c_str());
        return 1;
    }
    const auto services = Pelloran::DriveReadPass::Services::forMachine(machine.value());
    if (!services.ok()) {
        std::fprintf(stderr, "pelloran-sample-history: %s\n", services.error().c_str());
        return 1;
    }
    const auto file = Pelloran::Reading::fileURL();
    if (std::filesystem::exists(file) && !replace) {
        std::fprintf(stderr, "pelloran-sample-history: %s holds a history already; --replace writes over it\n",
                     file.c_str());
        return 1;
    }

    const Pelloran::DriveReadPass pass(services.value());
    const auto drives = pass.readDriveSummaries({}, true);
    const auto calendar = DriveKit::ZonedCalendar::current();
    const auto now = Support::SystemClock::shared().now();
    std::vector<Pelloran::Reading> readings;
    for (const auto& drive : drives) {
        // A drive known only by its device name is a different drive at every attach: no history.
        if (drive.id == drive.bsdName) {
            std::printf("  %s (%s): no lasting identity, left out\n", drive.bsdName.c_str(), drive.name.c_str());
            continue;
        }
        const auto history = Pelloran::SampleHistory::readings(drive, days, now, calendar);
        std::printf("  %s (%s): %zu readings\n", drive.bsdName.c_str(), drive.name.c_str(), history.size());
        readings.insert(readings.end(), history.begin(), history.end());
    }
    // One list for all drives, oldest first, as the app keeps it.
    std::stable_sort(readings.begin(), readings.end(),
                     [](const Pelloran::Reading& a, const Pelloran::Reading& b) { return a.date < b.date; });
    std::filesystem::create_directories(file.parent_path());
    if (const auto saved = Pelloran::ReadingsFile::save(file, readings); !saved.ok()) {
        std::fprintf(stderr, "pelloran-sample-history: could not write %s\n", file.c_str());
        return 1;
    }
    std::printf("pelloran-sample-history: %zu readings of %lld days in %s\n", readings.size(),
                static_cast<long long>(days), file.c_str());
    return 0;
}
