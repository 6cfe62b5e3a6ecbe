#pragma once

#include <filesystem>
#include <optional>

namespace Pelloran {

// The launches that draw the application's views into PNG files and end:
// the store screenshots, the widget screenshot and the UI snapshots
// (StillRunRequest). Such a launch takes no single-instance lock, creates no
// live drive store, opens no window and needs no display: it draws on Qt's
// offscreen platform. It prints one line naming the folder and ends with 0,
// or, when no picture could be written, says so and ends with 1. A run that
// checks its texts and finds some that do not fit lists them and ends with
// `textDoesNotFit`.
struct StillRuns {
    static constexpr int textDoesNotFit = 3;

    // None when the launch asks for no still run; else the exit status.
    static std::optional<int> main(int argc, char** argv, const std::filesystem::path& standInMachine);
};

} // namespace Pelloran
