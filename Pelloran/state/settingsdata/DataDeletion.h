#pragma once

#include "Pelloran/state/settingsdata/SettingsStore.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// "Delete all": the readings and the history of bytes written per app, files
// and memory. Data whose file could not be removed stays in memory as it is
// still on disk, so nothing is shown as gone that is not.
namespace DataDeletion {

struct Failure {
    std::filesystem::path file;
    std::string reason; // the system's description
};

// Removes one file; a missing file counts as removed. A failure is logged.
std::optional<Failure> removeFile(const std::filesystem::path& file);

// Removes every file, then forgets in memory what is gone; returns what could not be removed.
std::vector<Failure> deleteAll(SettingsStore& store);

// The failures for the user: one line per file, "<file name>: <reason>".
std::string describe(const std::vector<Failure>& failures);

} // namespace DataDeletion

} // namespace Pelloran
