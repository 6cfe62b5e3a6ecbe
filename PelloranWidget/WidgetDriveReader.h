#pragma once

#include "Pelloran/rules/model/DriveReadPass.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Platform/Machine.h"
#include "Support/Result.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Pelloran {

// The widget's own reading of the drives, for when the application's
// published state is stale or missing. It is a read nobody asked for, so it
// never wakes a drive that spun down: the drive's power mode is asked first
// (through the SMART helper, like every raw command of this user's programs)
// and a sleeping drive keeps what the previous reading gave it, or is listed
// as limited until the widget has read it awake. No USB hand-over reports.
// Safe to call from several threads; readings take turns.
class WidgetDriveReader {
public:
    // `readsATA`: whether ATA drives are read live (this computer's disks
    // are; a simulated Mac's are not, as its widget cannot send them commands).
    WidgetDriveReader(DriveReadPass pass, bool readsATA);

    static Support::Result<std::shared_ptr<WidgetDriveReader>, std::string> forMachine(const Platform::Machine& machine);

    std::vector<DriveSummary> read();

private:
    DriveReadPass pass_;
    bool readsATA_;
    std::mutex lock_;
    std::vector<DriveSummary> previous_;
};

} // namespace Pelloran
