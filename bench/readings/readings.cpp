// pelloran-readings-bench generate <file>   writes 400 days of hourly readings of 8 drives
// pelloran-readings-bench roundtrip <in> <out>   loads <in> and saves it as <out>, as the app does
//
// run.sh times `roundtrip` against Python's json.load and json.dump of the same file.

#include "Pelloran/rules/model/ReadingsFile.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using Pelloran::Reading;

namespace {

// The two flags pick the optional fields that history() fills: nvme adds wear, spare, errors and a
// forecast, internal adds swap and boot time. Other drives leave those fields unset.
struct Drive {
    const char* id;
    bool internal;
    bool nvme; // reports life, spare and an error log
    // Bytes added to the written total per hour. The rate is steady, so the total never falls:
    // 1'200'000'000 an hour adds about 11.5 TB by the last reading.
    std::uint64_t writtenPerHour;
};

// A Mac's internal SSD, two Thunderbolt NVMe drives, USB SSDs and disks, an SD card.
const Drive drives[] = {
    {"S6B0NL0T912345Q", true, true, 1'200'000'000},   {"2131E5A0B1C2", false, true, 400'000'000},
    {"S5P2NG0R601234K", false, true, 900'000'000},     {"S5STNF0T812345X", false, false, 150'000'000},
    {"WD-WX12D3456789", false, false, 80'000'000},     {"ZA1234BC", false, false, 60'000'000},
    {"NAA5T2FR", false, false, 20'000'000},            {"disk7", false, false, 5'000'000},
};

// Everything is worked out from the hour and the drive's index, with a fixed end and no
// randomness, so each `generate` builds the same 9600 * 8 = 76,800 readings, in rising order of
// date.
std::vector<Reading> history()
{
    const auto end = std::chrono::system_clock::time_point{std::chrono::seconds{1'765'627'200}}; // 2025-12-13T12:00:00Z
    constexpr int hours = 400 * 24;
    std::vector<Reading> readings;
    readings.reserve(hours * std::size(drives));
    auto boot = end - std::chrono::hours(hours);
    std::uint64_t swapped = 0;
    for (int hour = 0; hour < hours; ++hour) {
        // The shift of 0 to 49 s keeps dates off the exact hour. The last one, hour 9599, lands 49
        // s after 11:00, still before the end.
        const auto date = end - std::chrono::hours(hours - hour) + std::chrono::seconds(hour % 50);
        // Hour 0 also counts as a restart, so the first readings already have a boot time seven
        // minutes before them.
        if (hour % (24 * 9) == 0) { // a restart every nine days
            boot = date - std::chrono::minutes(7);
            swapped = 0;
        }
        // Added after the reset, so a reading taken at a restart is not zero: hour 216 gives 37 +
        // 216 % 13 = 45 million bytes.
        swapped += 37'000'000 + static_cast<std::uint64_t>(hour % 13) * 1'000'000;
        for (std::size_t d = 0; d < std::size(drives); ++d) {
            const Drive& drive = drives[d];
            Reading reading;
            reading.driveID = drive.id;
            reading.date = date + std::chrono::seconds(d);
            // Only the fifth drive ever leaves "healthy", at hours 0, 997 and so on up to 8973:
            // ten readings in all.
            reading.tier = hour % 997 == 0 && d == 4 ? "watch" : "healthy";
            // Whole-number division drops the score a point every 100 days, from 100 for the first
            // drive down to 100 - 3 - 7 = 90 for the last.
            reading.score = 100 - static_cast<std::int64_t>(hour / 2400) - static_cast<std::int64_t>(d);
            reading.temperatureC = 31 + static_cast<std::int64_t>((hour + d * 3) % 17);
            reading.writtenBytes = 40'000'000'000'000ull / (d + 1) + drive.writtenPerHour * static_cast<std::uint64_t>(hour);
            if (drive.nvme) {
                reading.lifeLeft = 97 - static_cast<std::int64_t>(hour / 3200);
                reading.spare = 100;
                reading.dataErrors = 0;
                reading.errorLogEntries = 12 + static_cast<std::uint64_t>(hour / 1000);
                reading.forecastYears = static_cast<double>(900 - hour / 24) / 100.0;
            }
            if (drive.internal) {
                reading.swapOutBytes = swapped;
                reading.bootDate = boot;
            }
            readings.push_back(std::move(reading));
        }
    }
    return readings;
}

int usage()
{
    std::fprintf(stderr, "usage: pelloran-readings-bench generate <file> | roundtrip <in> <out>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    const auto now = std::chrono::system_clock::now();
    if (mode == "generate" && argc == 3) {
        const auto readings = history();
        const auto saved = Pelloran::ReadingsFile::save(argv[2], readings);
        if (!saved.ok()) {
            std::fprintf(stderr, "%s\n", saved.error().description.c_str());
            return 1;
        }
        std::printf("%zu readings\n", readings.size());
        return 0;
    }
    if (mode == "roundtrip" && argc == 4) {
        const auto loaded = Pelloran::ReadingsFile::load(argv[2], now);
        // Skipped readings count as a failure too, since the output would then hold less than the
        // input and the timing would cover less work.
        if (loaded.state != Support::JsonFile::LoadState::loaded || loaded.skipped > 0) {
            std::fprintf(stderr, "%s does not read whole: %s\n", argv[2], loaded.problem.c_str());
            return 1;
        }
        const auto saved = Pelloran::ReadingsFile::save(argv[3], loaded.readings);
        if (!saved.ok()) {
            std::fprintf(stderr, "%s\n", saved.error().description.c_str());
            return 1;
        }
        return 0;
    }
    return usage();
}
