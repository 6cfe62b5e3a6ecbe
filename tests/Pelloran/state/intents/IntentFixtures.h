#pragma once

#include "Pelloran/state/intents/DriveCatalog.h"
#include "Pelloran/state/widgetmodel/WidgetDrives.h"
#include "Support/Clock.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A substitute for the shared files and the clock: each read sees what the
// test put there at that moment; sleeps advance the clock and are counted;
// a refresh request can make the "application" publish after some sleeps.
namespace IntentFixtures {

using namespace WidgetDrives;

struct FakeFiles {
    std::optional<Pelloran::SharedState> state;
    std::map<std::string, Pelloran::KnownDrives::Entry> known;
    std::vector<std::string> hidden;
    Support::Date clock = noon();

    int stateReads = 0;
    int sleeps = 0;
    int posts = 0;
    // After a post, the state the application publishes after this many sleeps (none: it never answers).
    std::optional<int> answerAfterSleeps;
    std::optional<int> sleepsAtPost;

    Pelloran::DriveCatalog::Sources sources()
    {
        Pelloran::DriveCatalog::Sources made;
        made.sharedState = [this] {
            ++stateReads;
            return state;
        };
        made.knownDrives = [this](const std::vector<std::string>&) { return known; };
        made.hiddenDrives = [this] { return hidden; };
        made.now = [this] { return clock; };
        made.postRefresh = [this] {
            ++posts;
            sleepsAtPost = sleeps;
        };
        made.sleep = [this](double seconds) {
            ++sleeps;
            clock += std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
            if (answerAfterSleeps && sleepsAtPost && sleeps - *sleepsAtPost == *answerAfterSleeps && state) {
                state->date = std::chrono::floor<std::chrono::seconds>(clock);
            }
        };
        return made;
    }

    void publish(std::vector<Pelloran::DriveSummary> drives, Support::Date date)
    {
        state = Pelloran::SharedState{date, std::move(drives)};
    }
    void remember(const Pelloran::DriveSummary& drive, Support::Date lastSeen)
    {
        known[drive.knownKey()] = Pelloran::KnownDrives::Entry{drive, lastSeen};
    }
};

inline std::vector<std::string> names(const std::vector<Pelloran::DriveCatalog::Item>& items)
{
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.drive.name + (item.connected ? "" : " (away)"));
    return out;
}

} // namespace IntentFixtures
