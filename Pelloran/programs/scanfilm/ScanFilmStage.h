#pragma once

#include "DriveKit/scan/Result.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/state/shell/Notifier.h"
#include "Pelloran/state/shell/Prefs.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/login/RecordingLoginItem.h"
#include "Platform/notifications/RecordingNotifications.h"
#include "Support/Clock.h"

#include <memory>

namespace Pelloran {

// A store of the film's own, in memory only, in which the film drive is being
// scanned as far as a result: the state the application's own views (the
// tray panel, the surface-scan card) are drawn from. Nothing of the user's
// settings, readings or notifications is read or written. Main thread.
class ScanFilmStage {
public:
    explicit ScanFilmStage(const DriveKit::SurfaceScan::Result& result);
    ~ScanFilmStage();
    ScanFilmStage(const ScanFilmStage&) = delete;
    ScanFilmStage& operator=(const ScanFilmStage&) = delete;

    DriveStore& store() { return *store_; }
    const DriveSummary& drive() const { return drive_; }
    // The film drive scanned as far as `result` from now on.
    void show(const DriveKit::SurfaceScan::Result& result);

private:
    Support::ManualClock clock_;
    Platform::UserDefaults defaults_;
    Platform::RecordingLoginItem loginItem_;
    Prefs prefs_;
    Platform::RecordingNotifications notifications_;
    Notifier notifier_;
    DriveStore::Environment environment_;
    DriveSummary drive_;
    std::unique_ptr<DriveStore> store_;
};

} // namespace Pelloran
