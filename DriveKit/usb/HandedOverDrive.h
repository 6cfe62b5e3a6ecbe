#pragma once

#include "DriveKit/smart/scsi/SCSIDrive.h"

namespace DriveKit {

// A USB drive taken over from the system for a health read or a surface scan:
// a drive that takes SCSI commands and can be given back.
class HandedOverDrive : public SCSIDrive {
public:
    // Gives the device back to the system. Idempotent.
    virtual void release() = 0;
    // True once a command found the device unplugged.
    virtual bool unplugged() const { return false; }
    // Stops waiting on the device: the command in flight ends at once, every
    // later one fails at once, and the drive reports that it stopped
    // answering; `release` still gives the device back. For a caller that
    // must not wait for the device any longer (the person stopped the work,
    // or the program ends). Safe from any thread while another one sends a
    // command; never waits itself. Idempotent.
    virtual void giveUp() {}

protected:
    HandedOverDrive() = default;
};

} // namespace DriveKit
