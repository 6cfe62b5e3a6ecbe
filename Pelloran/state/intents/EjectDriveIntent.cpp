/*
 * Carries an eject step to the running application as JSON over the instance channel, and turns
 * the JSON reply back into an Answer with a text and perhaps a problem. Request and Answer each
 * hold both directions of their format, so a change to one direction needs the same change in the
 * other. Apart from the channel, watch follows an eject to its end by polling a look function it
 * is given.
 */
#include "Pelloran/state/intents/EjectDriveIntent.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace Pelloran {

namespace {

// decode tests this before parsing; a reply of exactly 16384 bytes still passes.
constexpr std::size_t maxAnswerBytes = 16 * 1024;

// Beyond the application's own waits, time for the channel and the store's main thread.
constexpr double answerMarginSeconds = 15;

} // namespace

// The returned function holds the clock by reference, so the clock must outlive it.
EjectDriveIntent::Ask EjectDriveIntent::standardChannel(Support::Clock& clock)
{
    return [&clock](const Request& request) -> Support::Result<Answer, InstanceChannel::SendFailure> {
        InstanceChannel::Message message;
        message.eject = request.toJson().dump();
        // The limit has to outlast the work at the other end. An eject may run for giveUpSeconds
        // on top of the store's wait, so only that step adds them.
        const double seconds =
            storeWaitSeconds + answerMarginSeconds + (request.step == Request::Step::eject ? giveUpSeconds : 0);
        const auto limit = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
        auto answer = InstanceChannel::ask(InstanceChannel::socketPath(), message, limit, clock);
        if (!answer.ok()) return Support::failure(answer.error());
        // A reply that does not decode also ends as a send failure, so the caller has one error
        // type to handle.
        auto decoded = Answer::decode(*answer);
        if (!decoded.ok()) return Support::failure(InstanceChannel::SendFailure{true, "the running copy " + *answer});
        return std::move(decoded).value();
    };
}

std::string EjectDriveIntent::title() { return text("Eject drive"); }

std::string EjectDriveIntent::noAnswerText() { return text("macOS didn't answer in time. Try again."); }

nlohmann::json EjectDriveIntent::Request::toJson() const
{
    return {{"step", step == Step::prepare ? "prepare" : "eject"}, {"id", id}, {"name", name}};
}

Support::Result<EjectDriveIntent::Request, std::string> EjectDriveIntent::Request::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) return Support::failure(std::string("an eject request is not an object"));
    // A field of the wrong type counts as absent. The pointer leads into json itself; nothing is
    // copied until the request is filled.
    const auto field = [&](const char* key) -> const nlohmann::json* {
        const auto found = json.find(key);
        return found != json.end() && found->is_string() ? &*found : nullptr;
    };
    const auto* step = field("step");
    const auto* id = field("id");
    const auto* name = field("name");
    if (!step || !id || !name) return Support::failure(std::string("an eject request needs a step, an id and a name"));
    Request request;
    if (*step == "prepare") {
        request.step = Step::prepare;
    } else if (*step == "eject") {
        request.step = Step::eject;
    } else {
        return Support::failure(std::string("an eject request's step is neither prepare nor eject"));
    }
    request.id = id->get<std::string>();
    request.name = name->get<std::string>();
    if (request.id.empty()) return Support::failure(std::string("an eject request names no drive"));
    return request;
}

std::string EjectDriveIntent::Answer::encode() const
{
    nlohmann::json json{{"text", text}};
    if (problem) {
        json["problem"] = {{"kind", std::string(problem->rawValue())},
                           {"value", problem->value},
                           {"unmounted", problem->unmounted}};
    }
    // Bytes that are not valid UTF-8 are written as replacement characters; the library's default
    // handler would throw on them.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Support::Result<EjectDriveIntent::Answer, std::string> EjectDriveIntent::Answer::decode(std::string_view bytes)
{
    if (bytes.size() > maxAnswerBytes) return Support::failure(std::string("the answer is too long"));
    // With exceptions off, malformed text comes back as a discarded value, which the next line
    // turns into a failure.
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return Support::failure(std::string("the answer is not a JSON object"));
    Answer answer;
    const auto text = json.find("text");
    if (text == json.end() || !text->is_string()) return Support::failure(std::string("the answer has no text"));
    answer.text = text->get<std::string>();
    const auto problem = json.find("problem");
    // A missing problem and a null one both mean there is none; one that is present must be
    // complete, or the whole answer is refused.
    if (problem != json.end() && !problem->is_null()) {
        if (!problem->is_object()) return Support::failure(std::string("the answer's problem is not an object"));
        const auto kindText = problem->value("kind", std::string());
        const auto kind = IntentProblem::kindFromRawValue(kindText);
        if (!kind) return Support::failure("the answer's problem is unknown: " + kindText);
        const auto value = problem->find("value");
        const auto unmounted = problem->find("unmounted");
        if (value == problem->end() || !value->is_string() || unmounted == problem->end() || !unmounted->is_boolean()) {
            return Support::failure(std::string("the answer's problem is incomplete"));
        }
        IntentProblem made;
        made.kind = *kind;
        made.value = value->get<std::string>();
        made.unmounted = unmounted->get<bool>();
        answer.problem = std::move(made);
    }
    return answer;
}

// driveGone is tested before the state, so a drive that has left counts as success even when the
// same look reports a refusal. Time is counted in poll steps rather than read from a clock, so
// whatever look itself takes is not included.
Support::Result<void, IntentProblem> EjectDriveIntent::watch(const std::string& name, const std::function<Look()>& look,
                                                             const std::function<void(double)>& sleep)
{
    double counted = 0;
    bool sawEjecting = false;
    while (true) {
        const auto seen = look();
        if (seen.driveGone) return {};
        bool ejectingNow = false;
        switch (seen.state) {
        case Look::State::done: return {};
        case Look::State::refused: return Support::failure(IntentProblem::ejectFailed(seen.refusal));
        case Look::State::ejecting: ejectingNow = true; break;
        case Look::State::none:
            // Seeing no eject after one was under way means it ended without done or refused,
            // which is reported as no answer. If none was ever seen, the loop keeps polling until
            // noStartSeconds have been counted, then reports that the drive cannot be ejected.
            if (sawEjecting) return Support::failure(IntentProblem::ejectFailed(noAnswerText()));
            if (counted >= noStartSeconds) return Support::failure(IntentProblem::cannotEject(name, false));
            break;
        }
        sleep(pollSeconds);
        counted += pollSeconds;
        // Tested after the sleep and with a strict comparison: a count equal to the limit still
        // gets one more look, a count past it gets none.
        if (counted > giveUpSeconds) return Support::failure(IntentProblem::ejectFailed(noAnswerText()));
        sawEjecting = ejectingNow;
    }
}

} // namespace Pelloran
