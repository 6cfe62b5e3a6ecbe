#pragma once

#include "Pelloran/rules/eject/IntentProblem.h"
#include "Pelloran/state/shell/InstanceChannel.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>

namespace Pelloran {

// "Eject drive": ejects a drive (or its whole RAID set) the way the Eject
// button does, through the running application, which owns the drive store.
// The command-line front asks the application in two requests over its
// single-instance channel: first to prepare (the application answers with
// the question to confirm, or the problem that stops the eject), then, once
// the person has confirmed, to eject (the application starts the eject,
// watches it and answers with this request's own outcome).
struct EjectDriveIntent {
    static constexpr double storeWaitSeconds = 6.0; // longest wait for the application's drive list
    static constexpr double pollSeconds = 0.25;     // between two looks at the eject's state
    static constexpr double noStartSeconds = 2.0;   // counted time after which no state means no eject started
    static constexpr double giveUpSeconds = 75.0;   // counted time after which the watch stops waiting

    static std::string title(); // "Eject drive"

    // One request to the application.
    struct Request {
        enum class Step { prepare, eject };
        Step step = Step::prepare;
        std::string id;   // the drive's known key (or id)
        std::string name; // its name, as the person chose it

        nlohmann::json toJson() const;
        static Support::Result<Request, std::string> fromJson(const nlohmann::json& json);
        bool operator==(const Request&) const = default;
    };

    // The application's answer: the text to show (the confirmation question
    // after `prepare`, the result after `eject`), or the problem.
    struct Answer {
        std::string text;
        std::optional<IntentProblem> problem;

        std::string encode() const;
        static Support::Result<Answer, std::string> decode(std::string_view bytes);
        bool operator==(const Answer&) const = default;
    };

    // Sends one request to the running application and waits for its answer.
    using Ask = std::function<Support::Result<Answer, InstanceChannel::SendFailure>(const Request&)>;
    // Over the application's single-instance channel, waiting as long as the
    // application may take: its wait for the drive list, then the eject's watch.
    static Ask standardChannel(Support::Clock& clock);

    // What one look at the store shows of the drive being ejected.
    struct Look {
        enum class State { none, ejecting, done, refused };
        bool driveGone = false; // no drive of the store has the drive's id any more
        State state = State::none;
        std::string refusal;   // refused: the store's message
    };

    // Watches an eject that was just started: looks, and between two looks
    // sleeps 0.25 s (counted, not timed). Success when the drive left the
    // list or its state is ejected, mounting or mount failed; the refusal
    // as `ejectFailed`; no state within 2 s as `cannotEject` of `name`; a
    // state that vanished after ejecting, or more than 75 s, as "didn't
    // answer in time".
    static Support::Result<void, IntentProblem> watch(const std::string& name, const std::function<Look()>& look,
                                                      const std::function<void(double)>& sleep);

    // "macOS didn't answer in time. Try again." in the current language.
    static std::string noAnswerText();
};

} // namespace Pelloran
