/*
 * Deletes the stored files one at a time and clears each part of the store's memory only after its
 * files are gone. A failure never stops the run: it is collected, and describe turns the
 * collection into text.
 */
#include "Pelloran/state/settingsdata/DataDeletion.h"

#include "Support/Logger.h"

#include <system_error>

namespace Pelloran::DataDeletion {

std::optional<Failure> removeFile(const std::filesystem::path& file)
{
    std::error_code error;
    std::filesystem::remove(file, error);
    // A file that is already absent is the wanted end state, so a second run after a partial
    // failure reports only what still resists.
    if (!error || error == std::errc::no_such_file_or_directory) return std::nullopt;
    Support::Logger{"settings"}.error("couldn't delete {}: {}", file.string(), error.message());
    return Failure{file, error.message()};
}

std::vector<Failure> deleteAll(SettingsStore& store)
{
    std::vector<Failure> failures;
    if (auto failure = removeFile(store.readingsFile())) {
        failures.push_back(std::move(*failure));
    } else {
        store.clearReadings();
    }
    // The writes history is cleared as a whole, so one file left behind keeps all of it in memory,
    // though the loop still tries the remaining files.
    bool writesGone = true;
    for (const auto& file : store.writesFiles()) {
        if (auto failure = removeFile(file)) {
            failures.push_back(std::move(*failure));
            writesGone = false;
        }
    }
    if (writesGone) store.clearWritesHistory();
    return failures;
}

std::string describe(const std::vector<Failure>& failures)
{
    std::string text;
    for (const auto& failure : failures) {
        if (!text.empty()) text += '\n';
        text += failure.file.filename().string();
        text += ": ";
        text += failure.reason;
    }
    return text;
}

} // namespace Pelloran::DataDeletion
