/*
 * Answers whether a backup runs and where its destinations are mounted, from the host or from a
 * machine's scripted text. The factory picks the backend and passes on a section's format error.
 * Both scripted questions go through one timed run, whose output then goes to the static parsers.
 * The clock is held by reference, so it must outlive the object.
 */
#include "Platform/probes/BackupStatus.h"

#include "Platform/SimulatedMachine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// The longest a scripted run may take: a week, so it fits the clock's nanoseconds.
constexpr double longestBackupAnswerSeconds = 7.0 * 24 * 3600;

// Gives a view into the caller's text, so that text must outlive the result. Text of blanks only
// comes back empty.
std::string_view trimmedOfBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

} // namespace

bool BackupStatus::statusSaysRunning(std::string_view statusOutput)
{
    return statusOutput.find("Running = 1") != std::string_view::npos;
}

std::vector<std::string> BackupStatus::mountPointsOf(std::string_view destinationInfo)
{
    std::vector<std::string> mountPoints;
    std::size_t position = 0;
    // A last line without a newline is read too, since the end is clamped to the text's size. For
    // "a\nb" the lines end at 1 and 3, and the position then becomes 4, past the size of 3, which
    // ends the loop.
    while (position <= destinationInfo.size()) {
        const std::size_t end = std::min(destinationInfo.find('\n', position), destinationInfo.size());
        const std::string_view line = destinationInfo.substr(position, end - position);
        position = end + 1;
        if (line.empty() || !line.starts_with("Mount Point")) continue;
        // Only the first colon splits, so a colon within the path survives: "Mount Point :
        // /Volumes/A:B" gives "/Volumes/A:B". A line with no colon is kept whole.
        const std::size_t colon = line.find(':');
        std::string_view piece = line;
        if (colon != std::string_view::npos) {
            // The pieces on either side of the first colon, an empty one dropped: the last that remains.
            const std::string_view before = line.substr(0, colon);
            const std::string_view after = line.substr(colon + 1);
            piece = after.empty() ? before : after;
        }
        mountPoints.emplace_back(trimmedOfBlanks(piece));
    }
    return mountPoints;
}

Support::Result<std::shared_ptr<const BackupStatus>, std::string> BackupStatus::forMachine(const Machine& machine,
                                                                                          Support::Clock& clock)
{
    if (!machine.isSimulated()) return std::shared_ptr<const BackupStatus>(std::make_shared<HostBackupStatus>());
    if (const auto* section = machine.simulatedMachine()->section("timeMachine")) {
        auto made = SimulatedBackupStatus::fromSection(*section, clock);
        if (!made.ok()) return Support::failure(made.error());
        return std::shared_ptr<const BackupStatus>(made.value());
    }
    // A machine without the section has no backup tool to ask.
    return std::shared_ptr<const BackupStatus>(std::make_shared<SimulatedBackupStatus>(SimulatedBackupStatus::Script{}, clock));
}

Support::Result<std::shared_ptr<const SimulatedBackupStatus>, std::string>
SimulatedBackupStatus::fromSection(const nlohmann::json& section, Support::Clock& clock)
{
    if (!section.is_object()) return Support::failure(std::string("timeMachine must be an object"));
    Script script;
    // A missing or null key counts as success and leaves the value absent, which later means the
    // tool cannot be run. False is returned only for a value of another type.
    const auto text = [&](const char* key, std::optional<std::string>& into) -> bool {
        const auto found = section.find(key);
        if (found == section.end() || found->is_null()) return true;
        if (!found->is_string()) return false;
        into = found->get<std::string>();
        return true;
    };
    if (!text("status", script.status)) return Support::failure(std::string("timeMachine.status must be text"));
    if (!text("destinationinfo", script.destinationInfo)) {
        return Support::failure(std::string("timeMachine.destinationinfo must be text"));
    }
    if (const auto found = section.find("answersAfterSeconds"); found != section.end() && !found->is_null()) {
        // Anything but a number becomes -1, so the range check below refuses it with the same
        // message.
        const double seconds = found->is_number() ? found->get<double>() : -1;
        if (!std::isfinite(seconds) || seconds < 0 || seconds > longestBackupAnswerSeconds) {
            return Support::failure(std::string("timeMachine.answersAfterSeconds must be a number of seconds from 0 to a week"));
        }
        script.answerTime = std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
    }
    return std::make_shared<const SimulatedBackupStatus>(std::move(script), clock);
}

std::optional<std::string> SimulatedBackupStatus::run(const std::optional<std::string>& output, Support::Duration limit) const
{
    // An absent output returns at once, with no time spent on the clock.
    if (!output) return std::nullopt;
    // A negative limit counts as zero, so the clock is never asked to sleep for a negative time,
    // and a script that answers in zero time still answers.
    const auto bounded = std::max(limit, Support::Duration::zero());
    // An answer that takes exactly the limit still counts. With a limit of 5 seconds, an answer
    // time of 8 sleeps 5 and gives nothing, while one of 5 sleeps 5 and gives the output.
    if (script_.answerTime > bounded) {
        clock_.sleepFor(bounded);
        return std::nullopt;
    }
    clock_.sleepFor(script_.answerTime);
    return output;
}

bool SimulatedBackupStatus::isRunning(Support::Duration limit) const
{
    const auto output = run(script_.status, limit);
    // No output and output without the running mark both give false, so the caller cannot tell
    // them apart.
    return output && statusSaysRunning(*output);
}

std::vector<std::string> SimulatedBackupStatus::destinationMountPoints(Support::Duration limit) const
{
    const auto output = run(script_.destinationInfo, limit);
    // Likewise, an unanswered run looks the same as a listing that names no mount points.
    if (!output) return {};
    return mountPointsOf(*output);
}

} // namespace Platform
