/*
 * Builds benchmark models already set to one phase, with fixed figures in place of measured ones.
 * The factory gets a model from create, then overwrites its phase and, where the sample needs
 * them, its runs, live reading, peak and date. The drive helpers pick a matching entry from a
 * caller's list and dress it with fixed volume details, except in the sample that shows a drive
 * without a volume.
 */
#include "Pelloran/rules/benchmark/BenchmarkModel.h"

#include "Pelloran/rules/catalog/PelloranText.h"

namespace Pelloran {

std::size_t BenchmarkModel::sampleDriveIndex(Sample sample)
{
    return sample == Sample::inviteNoVolume || sample == Sample::gentle ? 2 : 1;
}

DriveSummary BenchmarkModel::sampleDrive(Sample sample, const std::vector<DriveSummary>& sampleDrives)
{
    // A list that is too short throws here: index 2 needs at least three drives, index 1 at least
    // two.
    DriveSummary drive = sampleDrives.at(sampleDriveIndex(sample));
    if (sample == Sample::inviteNoVolume) return drive;
    drive.mountPoint = sampleMountPoint;
    drive.volumeName = sampleVolumeName;
    drive.space = sampleSpace;
    return drive;
}

Support::Date BenchmarkModel::sampleDate(const TimeStyle& style)
{
    // When the calendar cannot answer: the distant past, the earliest whole second a date holds (1677).
    constexpr std::int64_t distantPast = -9'223'372'036;
    // Only the calendar day of this instant, in the style's zone, is kept; the clock is then set
    // to 14:14:00, so the sample shows the same time of day whatever the zone.
    return wallTimeOnDay(Support::dateFromUnixSeconds(1'790'000'000), 14, 14, 0, style)
        .value_or(Support::dateFromUnixSeconds(distantPast));
}

std::shared_ptr<BenchmarkModel> BenchmarkModel::sample(Sample sample, Services services, const TimeStyle& style)
{
    auto model = create(std::move(services));
    auto finished = [&](std::vector<std::vector<double>> lists) {
        model->phase_ = Phase::done();
        model->runs_ = BenchRuns::fromLists(lists);
        model->ranAt_ = sampleDate(style);
    };
    switch (sample) {
    case Sample::invite:
    case Sample::inviteNoVolume: model->phase_ = Phase::confirm(); break;
    case Sample::running:
        model->phase_ = Phase::running(1, BenchTest::sequentialRead);
        // The uneven lists picture a run caught midway: the second holds two figures already, the
        // others one.
        model->runs_ = BenchRuns::fromLists({{1540}, {1390, 1420}, {41}, {96}});
        model->live_ = Live{1212, 0.58};
        model->peak_ = 1560;
        break;
    case Sample::jackpot: finished({{1571, 1580, 1589}, {1402, 1431, 1388}, {43, 45, 44}, {98, 104, 92}}); break;
    case Sample::solid: finished({{1098, 1152, 1131}, {905, 1002, 961}, {36, 38, 35}, {71, 80, 77}}); break;
    case Sample::gentle: finished({{121, 118, 126}, {97, 112, 104}, {6.2, 6.0, 6.5}, {11, 13, 12}}); break;
    case Sample::refused: model->phase_ = Phase::refused(); break;
    case Sample::failed:
        model->phase_ = Phase::failed(text("Writing the test file failed. Is the volume full?"));
        break;
    }
    return model;
}

} // namespace Pelloran
