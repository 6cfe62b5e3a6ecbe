#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/SystemStats.h"

#include <QtCore/QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// What the main window, its sidebar and the tray label read of the drive
// store and ask of it. The application hands the window its store through
// this; tests hand it a fixed one. Every change the views should follow is
// announced through `changed`. Main thread only.
class WindowModel : public QObject {
    Q_OBJECT

public:
    // Where an eject or a mount again of a drive stands.
    enum class EjectState { refused, ejecting, ejected, mounting, mountFailed };

    // Requests for a page from the rest of the application: each counter
    // goes up by one per request; only a change matters.
    struct Requests {
        std::int64_t about = 0;
        std::int64_t settings = 0;
        std::int64_t drive = 0;
        std::int64_t scanShow = 0; // bring the drive's surface-scan card into view
        std::int64_t chosen = 0;   // the person chose a drive: About and Settings give way to it
        bool operator==(const Requests&) const = default;
    };

    // A drive that was just plugged in and whose card may be shown.
    struct Arrival {
        std::string driveID;
        std::optional<std::string> usbKey{};
        // The row of the arriving drive: what tells it from others that share its id.
        ListKey listKey() const { return ListKey(usbKey.value_or(driveID)); }
        bool operator==(const Arrival&) const = default;
    };

    using QObject::QObject;

    // The visible drives, in the store's order.
    virtual std::vector<DriveSummary> drives() const = 0;
    // The selected visible drive, else the first visible one; none without one.
    virtual std::optional<DriveSummary> selectedDrive() const = 0;
    // The person chose a drive's row: it is selected (told apart from
    // drives that share its id by its list key) and `Requests::chosen` goes up.
    virtual void chooseDrive(const DriveSummary& drive) = 0;
    // The drive with the worst tier that reports health; the computer's own drive.
    virtual std::optional<DriveSummary> worstDrive() const = 0;
    virtual std::optional<DriveSummary> internalDrive() const = 0;
    virtual std::optional<Arrival> arrival() const = 0;

    virtual SystemStats system() const = 0;
    // The bytes benchmark runs of this process wrote as test files, on any drive.
    virtual std::uint64_t benchmarkBytes() const = 0;
    virtual Requests requests() const = 0;

    // The drive's eject state, by its row.
    virtual std::optional<EjectState> ejectState(const DriveSummary& drive) const = 0;
    // Whether drives can be ejected from the application at all; without
    // it nothing offers an eject.
    virtual bool ejectAvailable() const { return true; }
    virtual bool canMountAgain(const DriveSummary& drive) const = 0;
    // Whether the drive can be handed over for a health read here.
    virtual bool usbHandOverOffered(const DriveSummary& drive) const = 0;
    // The drive is listed from the report of a hand-over it did not come back
    // from: not attached, so nothing that needs it is offered.
    virtual bool isAway(const DriveSummary&) const { return false; }

    virtual void eject(const DriveSummary& drive) = 0;
    virtual void mountAgain(const DriveSummary& drive) = 0;
    virtual void startUSBRead(const DriveSummary& drive) = 0;
    // Reads every drive again.
    virtual void refresh() = 0;

signals:
    void changed();
};

} // namespace Pelloran
