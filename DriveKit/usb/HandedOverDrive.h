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

protected:
    HandedOverDrive() = default;
};

} // namespace DriveKit
