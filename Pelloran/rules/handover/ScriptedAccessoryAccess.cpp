/*
 * Answers hand-over requests from a script instead of a real user. The parsed section decides
 * whether and when a listener hears that its device is assigned: listen files the listener under a
 * token and schedules one delivery, which looks the token up again when it runs. unlisten takes
 * the entry away, so a later delivery finds nothing to call. The mutex guards the listener table
 * and the token counter.
 */
#include "Pelloran/rules/handover/ScriptedAccessoryAccess.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>

namespace Pelloran {

Support::Result<ScriptedAccessoryAccess::Script, std::string> ScriptedAccessoryAccess::script(const nlohmann::json* section)
{
    Script script;
    if (!section) return script;
    if (!section->is_object()) return Support::failure(std::string("accessoryAccess: not an object"));
    if (const auto found = section->find("assignAfterSeconds"); found != section->end()) {
        // The type is tested first because get<double> throws on a value that is not a number.
        // Both ends are allowed: 0 and 3600 pass, 3600.5 fails.
        if (!found->is_number() || !std::isfinite(found->get<double>()) || found->get<double>() < 0 ||
            found->get<double>() > 3600) {
            return Support::failure(std::string("accessoryAccess.assignAfterSeconds: a number of seconds, 0 to 3600"));
        }
        script.assignAfterSeconds = found->get<double>();
    }
    if (const auto found = section->find("assignsWithoutAsking"); found != section->end()) {
        if (!found->is_boolean()) return Support::failure(std::string("accessoryAccess.assignsWithoutAsking: true or false"));
        script.assignsWithoutAsking = found->get<bool>();
    }
    if (const auto found = section->find("keeps"); found != section->end()) {
        if (!found->is_array()) return Support::failure(std::string("accessoryAccess.keeps: a list of location ids"));
        for (const auto& location : *found) {
            if (!location.is_number_integer()) return Support::failure(std::string("accessoryAccess.keeps: integers only"));
            script.keeps.insert(location.get<std::int64_t>());
        }
    }
    return script;
}

ScriptedAccessoryAccess::ScriptedAccessoryAccess(Script script, Support::Scheduler& scheduler)
    : script_(std::move(script)), scheduler_(scheduler)
{
}

AccessoryAccess::Token ScriptedAccessoryAccess::listen(const Request& request, Listener listener)
{
    Token token = 0;
    {
        std::lock_guard lock(mutex_);
        token = next_++;
        listeners_[token] = std::move(listener);
    }
    // Nothing is scheduled for a kept device; its listener stays filed, unanswered, until
    // unlisten.
    if (script_.keeps.count(request.locationID) > 0) return token;
    if (!request.askUser && !script_.assignsWithoutAsking) return token;
    const double delay = request.askUser ? script_.assignAfterSeconds : 0.0;
    std::weak_ptr<ScriptedAccessoryAccess> weak = weak_from_this();
    const auto location = request.locationID;
    // Holds a weak pointer because the scheduler may run this after the object is gone. The lock
    // is kept through the call, so a listener that calls listen or unlisten on this object would
    // deadlock.
    const auto deliver = [weak, token, location] {
        const auto self = weak.lock();
        if (!self) return;
        std::lock_guard lock(self->mutex_);
        const auto found = self->listeners_.find(token);
        if (found == self->listeners_.end()) return;
        found->second(Answer{Answer::Kind::assigned, location});
    };
    scheduler_.schedule(std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(delay)), deliver);
    return token;
}

void ScriptedAccessoryAccess::unlisten(Token token)
{
    std::lock_guard lock(mutex_);
    listeners_.erase(token);
}

} // namespace Pelloran
