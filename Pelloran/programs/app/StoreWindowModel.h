#pragma once

#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/views/window/WindowModel.h"

namespace Pelloran {

// The main window and the tray item read the drive store through this: each
// change of the store's fields is passed on as `changed`, on the store's
// (the main) thread. Ejecting goes to the store, which ejects where the
// program was given an ejector (`ejectAvailable`), and so does mounting an
// ejected USB drive again (`canMountAgain`). Whether a USB health read is offered for a drive is the
// store's switch for it (`usbHandOverOffered`); one asked for runs through the
// store's hand-over.
class StoreWindowModel final : public WindowModel {
public:
    explicit StoreWindowModel(DriveStore& store, QObject* parent = nullptr);
    ~StoreWindowModel() override;

    std::vector<DriveSummary> drives() const override { return store_.drives(); }
    std::optional<DriveSummary> selectedDrive() const override { return store_.selectedDrive(); }
    void chooseDrive(const DriveSummary& drive) override { store_.chooseDrive(drive); }
    std::optional<DriveSummary> worstDrive() const override { return store_.worstDrive(); }
    std::optional<DriveSummary> internalDrive() const override { return store_.internalDrive(); }
    std::optional<Arrival> arrival() const override;
    SystemStats system() const override { return store_.system(); }
    std::uint64_t benchmarkBytes() const override;
    Requests requests() const override;
    std::optional<EjectState> ejectState(const DriveSummary& drive) const override;
    bool ejectAvailable() const override;
    bool canMountAgain(const DriveSummary& drive) const override { return store_.canMountAgain(drive); }
    bool usbHandOverOffered(const DriveSummary& drive) const override { return store_.usbHandOverOffered(drive); }
    bool isAway(const DriveSummary& drive) const override { return store_.isAway(drive); }
    void eject(const DriveSummary& drive) override;
    void mountAgain(const DriveSummary& drive) override;
    void startUSBRead(const DriveSummary& drive) override;
    // "Check now": a read the user asked for, which wakes a sleeping drive.
    void refresh() override { store_.refresh({}, true); }

    DriveStore& store() { return store_; }

private:
    DriveStore& store_;
    DriveStore::ObserverId observer_;
    ScanSession::ObserverId scanObserver_ = 0;
};

} // namespace Pelloran
