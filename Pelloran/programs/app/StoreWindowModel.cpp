/*
 * Puts the drive store behind the window's model interface. Store and scan session changes come in
 * through two observers and go out as one `changed` signal that does not say what changed, so a
 * listener reads the values it needs again through the getters. Actions go the other way: they are
 * passed to the store, and one that it does not offer or start leaves a line in the log.
 */
#include "Pelloran/programs/app/StoreWindowModel.h"

#include "Pelloran/rules/benchmark/Footprint.h"
#include "Support/Logger.h"
#include "Support/Numbers.h"

namespace Pelloran {

namespace {

const Support::Logger& storeModelLog()
{
    static const Support::Logger logger{"app"};
    return logger;
}

} // namespace

StoreWindowModel::StoreWindowModel(DriveStore& store, QObject* parent) : WindowModel(parent), store_(store)
{
    observer_ = store_.observe([this](DriveStore::Field field) {
        // The viewer count and the sampler are the overview's business, not
        // the window's: they change when a page leaves the screen, which can
        // be while the window itself is being torn down.
        if (field == DriveStore::Field::liveViewers || field == DriveStore::Field::sampler) return;
        emit changed();
    });
    // A request to show a running scan (the tray panel's row of a drive
    // being scanned) brings the window's Health data page.
    scanObserver_ = store_.scanSession().observe([this] { emit changed(); });
}

// Both observers capture `this`, so they are removed here before the object goes; the store and
// its scan session must still be alive at this point.
StoreWindowModel::~StoreWindowModel()
{
    store_.scanSession().unobserve(scanObserver_);
    store_.removeObserver(observer_);
}

// One total for the internal SSD and the other drives; the sum saturates, so an overflow cannot
// wrap round to a small figure.
std::uint64_t StoreWindowModel::benchmarkBytes() const
{
    const Footprint::Bench bench = store_.benchWrites();
    return Support::Numbers::saturatingAdd(bench.internalSSD, bench.otherDrives);
}

std::optional<WindowModel::Arrival> StoreWindowModel::arrival() const
{
    if (!store_.arrival()) return std::nullopt;
    return Arrival{store_.arrival()->driveID, store_.arrival()->usbKey};
}

WindowModel::Requests StoreWindowModel::requests() const
{
    Requests requests;
    requests.about = store_.aboutRequests();
    requests.settings = store_.settingsRequests();
    requests.drive = store_.driveRequests();
    requests.chosen = store_.driveChoices();
    requests.scanShow = store_.scanSession().showRequests();
    return requests;
}

// Unqualified, EjectState is the model's own nested type, so the store's type of the same name
// needs its namespace in the cases. No state from the store gives none, as does a kind outside the
// cases.
std::optional<WindowModel::EjectState> StoreWindowModel::ejectState(const DriveSummary& drive) const
{
    const auto state = store_.ejectState(drive);
    if (!state) return std::nullopt;
    switch (state->kind) {
    case Pelloran::EjectState::Kind::refused: return EjectState::refused;
    case Pelloran::EjectState::Kind::ejecting: return EjectState::ejecting;
    case Pelloran::EjectState::Kind::ejected: return EjectState::ejected;
    case Pelloran::EjectState::Kind::mounting: return EjectState::mounting;
    case Pelloran::EjectState::Kind::mountFailed: return EjectState::mountFailed;
    }
    return std::nullopt;
}

bool StoreWindowModel::ejectAvailable() const { return store_.ejectAvailable(); }

void StoreWindowModel::eject(const DriveSummary& drive)
{
    if (!store_.ejectAvailable()) {
        storeModelLog().notice("eject of {} asked for; this program cannot eject", drive.bsdName);
        return;
    }
    store_.eject(drive);
}

// The offer is checked again when the request arrives, since it can have lapsed after the window
// last asked.
void StoreWindowModel::mountAgain(const DriveSummary& drive)
{
    if (!store_.canMountAgain(drive)) {
        storeModelLog().notice("mount again of {} asked for; not offered for it now", drive.bsdName);
        return;
    }
    store_.mountAgain(drive);
}

void StoreWindowModel::startUSBRead(const DriveSummary& drive)
{
    // A false return means that no read began; it is only logged, and the caller is not told.
    if (!store_.startUSBRead(drive, false)) {
        storeModelLog().notice("USB health read of {} not started: not readable this way, already running or gone",
                               drive.bsdName);
    }
}

} // namespace Pelloran
