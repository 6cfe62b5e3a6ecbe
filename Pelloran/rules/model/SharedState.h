#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Support/IsoDate.h"
#include "Support/JsonFile.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// A file in the folder the app shares with its widget and its command-line
// front: <data folder>/group, a private folder (0700) this user owns, made
// when missing. Nothing when the folder cannot be made or is not this user's
// own, or when the name is not one plain file name; every write and removal
// then does nothing.
std::optional<std::filesystem::path> appGroupFileURL(std::string_view fileName);

// shared-state.json: the drives the app shows (hidden ones left out, in the
// order of its list), which of them are away, and when it wrote them.
// Written after every refresh and removed when the app quits; a reader
// ignores a snapshot that is no longer fresh by its own clock (isFreshAt).
struct SharedState {
    static constexpr std::int64_t formatVersion = 1;
    // A reader counts a state while it is under 70 minutes old and dated no
    // more than a minute ahead of the reader's clock.
    static constexpr double freshSeconds = 4200;
    static constexpr double aheadSeconds = 60;

    Support::Date date{};
    std::vector<DriveSummary> drives;
    // The USB keys of the listed drives that are away (`isAway`). A file
    // without the key (written before it was) says none is.
    std::set<std::string> awayUSBKeys{};

    // The one answer to whether a listed drive is away, asked by the
    // window, the tray, the widget and the command-line front alike: its
    // last hand-over (a health read or a scan) kept what it read, but the
    // drive did not come back after it, so it is listed from that report and
    // is not attached. `awayUSBKeys`: the USB keys of the drives that did not
    // come back.
    static bool isAway(const DriveSummary& drive, const std::set<std::string>& awayUSBKeys);
    bool isAway(const DriveSummary& drive) const { return isAway(drive, awayUSBKeys); }

    // {"version", "date", "drives", "awayUSBKeys"}: compact, dates in whole seconds.
    nlohmann::json toJson() const;
    // Strict: "date" and "drives" are required and every drive must read; a
    // file of a newer version is refused.
    static Support::Result<SharedState, std::string> fromJson(const nlohmann::json& json);

    // Writes atomically (0600); nothing without a path. The caller may drop the failure.
    Support::Result<void, Support::JsonFile::WriteFailure> write(const std::optional<std::filesystem::path>& path) const;
    // A reader's view: nothing when the file is missing or cannot be used.
    // The file is the app's: a reader never moves or changes it.
    static std::optional<SharedState> read(const std::optional<std::filesystem::path>& path);

    // Whether a reader whose clock says `now` counts this state (see freshSeconds).
    bool isFreshAt(Support::Date now) const;

    bool operator==(const SharedState&) const = default;
};

// Removes the snapshot; a missing file or any other error is dropped.
void removeSharedStateFile(const std::optional<std::filesystem::path>& path);

} // namespace Pelloran
