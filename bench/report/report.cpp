// The Health report PDF at its largest ordinary use: a drive with 400 days ×
// 24 readings, a saved surface scan with a full map and a saved benchmark,
// made as the share panel makes it (context, plan, blocks, measuring,
// packing, page views, PDF writing). Prints the median time of a run and the
// file's size.
//
// Goals: under 500 ms (median) and under 1 MB.
#include "DriveKit/writes/Calendar.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/views/share/ShareItem.h"
#include "Pelloran/rules/sharemodel/ShareContext.h"
#include "Pelloran/rules/trends/SampleHistory.h"

#include <QtWidgets/QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Pelloran;

namespace {

// Fills in a finished scan by hand, so no disk is read: planned and done reads are equal and the
// bytes read cover the whole capacity. The result is dated 30 hours before `now`.
SavedScan savedScan(const DriveSummary& drive, Support::Date now)
{
    DriveKit::SurfaceScan::Result result;
    // Capacity counted in 512-byte blocks; the division drops any remainder.
    result.totalBlocks = static_cast<std::uint64_t>(drive.capacityBytes / 512);
    result.readsPlanned = 2048;
    result.readsDone = 2048;
    result.bytesRead = static_cast<std::uint64_t>(drive.capacityBytes);
    result.seconds = 5400;
    result.slowReads = 2;
    DriveKit::ScanMap map(2048, 2048);
    for (std::int64_t region = 0; region < 2048; ++region) {
        // Regions 0, 401, 802, 1203, 1604 and 2005 are marked slow, the rest fine. Speeds cycle
        // from 200 to 296, so neighbouring regions differ.
        map.mark(region, region % 401 == 0 ? DriveKit::ScanMap::State::slow : DriveKit::ScanMap::State::fine,
                 200.0 + static_cast<double>(region % 97));
    }
    result.map = map;
    return SavedScan::of(drive, {drive}, now - std::chrono::hours(30), result);
}

SavedBenchmark savedBenchmark(const DriveSummary& drive, Support::Date now)
{
    SavedBenchmark saved;
    saved.driveKey = drive.listKey().text();
    saved.driveName = drive.name;
    saved.model = drive.model;
    saved.connection = drive.connectionWord();
    saved.link = drive.link;
    saved.ceilingMBps = drive.ceilingMBps;
    saved.date = now - std::chrono::hours(50);
    for (std::size_t test = 0; test < 4; ++test) {
        // Three close samples a test, falling from test to test: 2400, 2401, 2402 for the first,
        // 1200 to 1202 for the second, 600 to 602 for the last.
        for (int run = 0; run < 3; ++run) saved.runs.samples[test].push_back(2400.0 / static_cast<double>(test + 1) + run);
    }
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs its application object before fonts or widgets are used, so it comes ahead of
    // everything else.
    QApplication application(argc, argv);
    // Text that is no number gives 0, raised to 1 here, so the median below has at least one time
    // to pick.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const Support::Date now = std::chrono::system_clock::now();
    const DriveSummary drive = DriveSummary::previewSamples().at(1);
    const auto calendar = DriveKit::ZonedCalendar::named("UTC");
    const auto readings = SampleHistory::readings(drive, 400, now, *calendar);
    // Built once before the timed loop, so its cost is not in the median.
    const ShareContext context =
        ShareContext::make(drive, readings, now, savedBenchmark(drive, now), savedScan(drive, now), now);

    std::vector<double> milliseconds;
    std::size_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const auto pdf = ShareExport::healthReportFile(ShareOptions{ShareFormat::pdf, false}, context, drive, now);
        const auto end = std::chrono::steady_clock::now();
        if (!pdf) {
            std::fprintf(stderr, "no PDF was made\n");
            return 1;
        }
        bytes = pdf->size();
        milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    // The middle of the sorted times: index 5 of 11. An even count takes the upper of the two
    // middle ones.
    const double median = milliseconds[milliseconds.size() / 2];
    std::printf("health report PDF: %zu readings, median %.1f ms over %d runs (goal < 500 ms), %zu bytes (goal < 1 MB)\n",
                readings.size(), median, runs, bytes);
    // Exit status 2 means a goal was missed, apart from 1 for no PDF. The size is the last run's.
    return median < 500 && bytes < 1'000'000 ? 0 : 2;
}
