#pragma once

namespace Pelloran {

// The fields of the drive store that its observers are told about, each
// when its value changed (the counters raised in place: every time).
enum class DriveStoreField {
    allDrives,
    speeds,
    history,
    peaks,
    lastRefresh,
    system,
    readings,
    selectedID,
    arrival,
    aboutRequests,
    settingsRequests,
    driveRequests,
    liveViewers,
    sampler,
    selectionKey,
    previousUSBKeys,
    refreshOrder,
    usbReports,
    usbReadStates,
    usbReads,
    recentUSBReads,
    cancelledUSBReads,
    usbScans,
    usbScanWaits,
    usbApprovals,
    usbUnreturned,
    usbReadTiers,
    persistsApprovals,
    ejectStates,
    widgetGate,
    pending,
};

} // namespace Pelloran
