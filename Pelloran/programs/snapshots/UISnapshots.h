#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/views/kit/ColorScheme.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

class SnapshotFolder;
class SnapshotStage;

// The UI snapshots: every window, panel, widget, Settings tab, Health data
// tab, benchmark state and hand-over state of the application in the dark
// and the light theme, from the sample drives with a sample history of the
// first or, `live`, from this computer's drives and stored readings; every
// picture shows the same readings. The groups, in order: windows, tray panel
// and widgets; Settings and Health data; benchmark; hand-over. With a
// `onlyTheme` given, the pictures of that theme alone.
struct UISnapshots {
    static void run(SnapshotStage& stage, SnapshotFolder& folder, bool live, const std::filesystem::path& readingsFile,
                    std::optional<ColorScheme> onlyTheme = std::nullopt);

    // The drive of the hand-over pictures, its absent product name, USB
    // signature and mount point filled: the first USB drive of the run's
    // list that offers a check over USB, else of the samples; none when
    // neither has one.
    static std::optional<DriveSummary> handOverDrive(const std::vector<DriveSummary>& drives,
                                                     const std::vector<DriveSummary>& samples);
    // The same drive under the USB key of a drive on a known port.
    static DriveSummary stagedDrive(const DriveSummary& handOver);

    // A drive kind's name in file names ("internalSSD", "thunderbolt", …).
    static const char* kindName(DriveSummary::Kind kind);
    // Each drive's name in file names, in the list's order: its kind's name,
    // and for a later drive of a kind already named, its number among the
    // drives of that kind ("usb", "usb-2", "usb-3").
    static std::vector<std::string> driveNames(const std::vector<DriveSummary>& drives);
};

} // namespace Pelloran
