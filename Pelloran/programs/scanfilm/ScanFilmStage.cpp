/*
 * Builds a private DriveStore around sample data and puts the film drive into it with a scan
 * result. The constructor fills the store once; later calls to `show` replace only the scan, under
 * the drive's USB key.
 */
#include "Pelloran/programs/scanfilm/ScanFilmStage.h"

#include "Pelloran/programs/scanfilm/ScanFilmPanel.h"

#include <algorithm>

namespace Pelloran {

namespace {

DriveStore::Environment environmentOf(Support::ManualClock& clock, Prefs& prefs, Platform::UserDefaults& defaults,
                                      Notifier& notifier)
{
    DriveStore::Environment environment;
    environment.clock = &clock;
    environment.scheduler = &clock;
    environment.prefs = &prefs;
    environment.defaults = &defaults;
    environment.notifier = &notifier;
    return environment;
}

} // namespace

// The environment hands the store raw pointers to the members declared before `store_`, which is
// declared last and so destroyed first. A negative block size counts as 0, so the unsigned product
// cannot wrap from it.
ScanFilmStage::ScanFilmStage(const DriveKit::SurfaceScan::Result& result)
    : clock_(Support::SystemClock::shared().now()), defaults_(std::nullopt, clock_), prefs_(defaults_, loginItem_),
      notifier_(defaults_, notifications_, clock_, nullptr, [] { return std::string("film"); }),
      drive_(scanFilmDrive(result.totalBlocks * static_cast<std::uint64_t>(std::max<std::int64_t>(result.blockSize, 0))))
{
    const auto& samples = DriveSummary::samples();
    const auto internal = std::find_if(samples.begin(), samples.end(),
                                       [](const DriveSummary& d) { return d.kind == DriveSummary::Kind::internalSSD; });
    std::vector<DriveSummary> drives;
    if (internal != samples.end()) drives.push_back(*internal);
    drives.push_back(drive_);
    store_ = DriveStore::sample(environmentOf(clock_, prefs_, defaults_, notifier_), samples);
    store_->setAllDrives(drives);
    // `drives` is never empty here: the sample internal SSD comes first when there is one,
    // otherwise the film drive is selected.
    store_->setSelectedDrive(drives.front());
    store_->updateSystemStats();
    show(result);
    store_->setUSBReads({*drive_.usbKey});
}

void ScanFilmStage::show(const DriveKit::SurfaceScan::Result& result) { store_->setUSBScans({{*drive_.usbKey, result}}); }

ScanFilmStage::~ScanFilmStage() = default;

} // namespace Pelloran
