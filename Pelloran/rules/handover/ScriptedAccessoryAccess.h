#pragma once

#include "Pelloran/rules/handover/AccessoryAccess.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace Pelloran {

// The hand-over of a simulated machine: the user "chooses Use with Pelloran"
// a set time after the listening starts, for every device the script does not
// name as kept. The machine file's `accessoryAccess` section:
//   {"assignAfterSeconds": 4, "assignsWithoutAsking": false, "keeps": [locationID, …]}
// Without the section a device asked for is handed over after 4 s and none
// without asking. Made only in a shared pointer.
class ScriptedAccessoryAccess final : public AccessoryAccess, public std::enable_shared_from_this<ScriptedAccessoryAccess> {
public:
    struct Script {
        double assignAfterSeconds = 4;
        bool assignsWithoutAsking = false;
        std::set<std::int64_t> keeps;
    };

    // Fails on a malformed section.
    static Support::Result<Script, std::string> script(const nlohmann::json* section);

    ScriptedAccessoryAccess(Script script, Support::Scheduler& scheduler);

    Token listen(const Request& request, Listener listener) override;
    void unlisten(Token token) override;

private:
    Script script_;
    Support::Scheduler& scheduler_;
    std::mutex mutex_; // held while a listener runs, so `unlisten` waits for it
    std::map<Token, Listener> listeners_;
    Token next_ = 1;
};

} // namespace Pelloran
