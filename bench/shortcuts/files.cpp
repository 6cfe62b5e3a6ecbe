// pelloran-shortcuts-files <drives>
//
// Publishes the shared files (shared-state.json, known-drives.json,
// hidden-drives.json) of <drives> drives into the group folder of
// PELLORAN_HOME, through the application's own publishing step, dated now:
// the sample drives over and over, each with an identity of its own and
// full health figures.

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/SharedFiles.h"
#include "Support/Clock.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2 || !std::getenv("PELLORAN_HOME")) {
        std::fprintf(stderr, "usage: PELLORAN_HOME=<folder> pelloran-shortcuts-files <drives>\n");
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    if (count < 1 || count > 1000) {
        std::fprintf(stderr, "pelloran-shortcuts-files: between 1 and 1000 drives\n");
        return 2;
    }
    const auto samples = Pelloran::DriveSummary::previewSamples();
    std::vector<Pelloran::DriveSummary> drives;
    for (long i = 0; i < count; ++i) {
        auto drive = samples[static_cast<std::size_t>(i) % samples.size()];
        const auto number = std::to_string(i + 1);
        drive.id = "SERIAL" + number;
        drive.bsdName = "disk" + std::to_string(i + 4);
        drive.name += " " + number;
        if (drive.usbSignature) drive.usbSignature = *drive.usbSignature + "-" + number;
        if (drive.usbKey) drive.usbKey = *drive.usbKey + "-" + number;
        if (i > 0 && drive.kind == Pelloran::DriveSummary::Kind::internalSSD) drive.kind = Pelloran::DriveSummary::Kind::thunderbolt;
        drives.push_back(std::move(drive));
    }
    Pelloran::SharedFiles::publish(drives, {}, {}, Support::SystemClock::shared().now());
    std::printf("published %ld drives\n", count);
    return 0;
}
