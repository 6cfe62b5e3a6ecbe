/*
 * Exercises the eject action at three levels: the watch that polls a started eject until it ends,
 * the JSON that carries requests and answers, and the command-line front that prepares, confirms
 * and ejects. Looks, sleeps, the application and the terminal are callbacks that play scripted
 * values and record what they were asked. In the front's test the typed name is looked up in fake
 * shared files, which must therefore be published first; the recorded steps, the question, the
 * output and the status are then compared with a table.
 */
#include "Pelloran/state/intents/EjectDriveIntent.h"
#include "Pelloran/state/intents/ShortcutsFront.h"

#include "IntentFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Pelloran;
using namespace IntentFixtures;

namespace {

using Look = EjectDriveIntent::Look;
using State = Look::State;

// Plays a list of looks (the last one repeats) and counts the sleeps between them.
struct Played {
    // Needs at least one look: the index is capped at size() - 1, which wraps round to a huge
    // number for an empty list.
    std::vector<Look> looks;
    std::size_t next = 0;
    int sleeps = 0;

    // “Travel” is the name the expected cannotEject problem must carry. The callbacks advance
    // `next` and `sleeps` in this object and nothing resets them, so one Played serves one watch.
    Support::Result<void, IntentProblem> watch()
    {
        return EjectDriveIntent::watch(
            "Travel",
            [this] {
                const auto& look = looks[std::min(next, looks.size() - 1)];
                ++next;
                return look;
            },
            [this](double seconds) {
                // The fixed pause turns sleep counts into time: 8 sleeps are 2 seconds, 301 are
                // 75.25.
                EXPECT_EQ(seconds, 0.25);
                ++sleeps;
            });
    }
};

Look state(State kind, std::string refusal = {}) { return Look{false, kind, std::move(refusal)}; }
Look gone() { return Look{true, State::none, {}}; }

} // namespace

// How the watch of a started eject ends, and after how many sleeps.
TEST(EjectDriveIntent, WatchEndsOnTheEjectsOwnOutcome)
{
    const auto noAnswer = IntentProblem::ejectFailed("macOS didn't answer in time. Try again.");
    struct Case {
        const char* name;
        std::vector<Look> looks;
        std::optional<IntentProblem> problem;
        int sleeps;
    };
    // Sleeps fall between looks, so an outcome read on the third look costs 2 sleeps. The state
    // none is taken in two ways: before any ejecting was seen it is waited on for 8 sleeps and
    // ends as cannotEject; after ejecting it ends the watch on that very look, as an eject without
    // an answer. An eject that stays at ejecting is given up after 301 sleeps.
    const std::vector<Case> cases{
        {"ejected after ejecting", {state(State::ejecting), state(State::ejecting), state(State::done)}, std::nullopt, 2},
        {"the drive left the list", {state(State::ejecting), gone()}, std::nullopt, 1},
        {"refused", {state(State::ejecting), state(State::refused, "Close the files on it.")},
         IntentProblem::ejectFailed("Close the files on it."), 1},
        {"no eject ever started", {state(State::none)}, IntentProblem::cannotEject("Travel", false), 8},
        {"the state vanished after ejecting", {state(State::ejecting), state(State::none)}, noAnswer, 1},
        {"ejecting for ever", {state(State::ejecting)}, noAnswer, 301},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Played played{test.looks};
        const auto outcome = played.watch();
        EXPECT_EQ(outcome.ok(), !test.problem.has_value());
        if (test.problem) {
            // Leaves the test if the watch succeeded by mistake, since the next line reads
            // error().
            ASSERT_FALSE(outcome.ok());
            EXPECT_EQ(outcome.error(), *test.problem);
        }
        EXPECT_EQ(played.sleeps, test.sleeps);
    }
}

TEST(EjectDriveIntent, RequestsAndAnswersReadBack)
{
    const EjectDriveIntent::Request request{EjectDriveIntent::Request::Step::eject, "usb:1:2:3", "Travel"};
    const auto read = EjectDriveIntent::Request::fromJson(request.toJson());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), request);
    // An unknown step and an empty id are refused while reading. The other fields are filled in,
    // so that only the one under test can be the reason.
    EXPECT_FALSE(EjectDriveIntent::Request::fromJson(nlohmann::json{{"step", "format"}, {"id", "x"}, {"name", "x"}}).ok());
    EXPECT_FALSE(EjectDriveIntent::Request::fromJson(nlohmann::json{{"step", "eject"}, {"id", ""}, {"name", "x"}}).ok());

    // Text alone, a problem with its flag set and a problem with a free reason: a field lost by
    // encode() or decode() breaks the equality.
    for (const auto& answer : {EjectDriveIntent::Answer{"Eject Travel?", std::nullopt},
                               EjectDriveIntent::Answer{"", IntentProblem::cannotEject("Travel", true)},
                               EjectDriveIntent::Answer{"", IntentProblem::ejectFailed("busy")}}) {
        const auto decoded = EjectDriveIntent::Answer::decode(answer.encode());
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.value(), answer);
    }
    // First text that is not JSON at all, then well-formed JSON with an unknown problem kind.
    EXPECT_FALSE(EjectDriveIntent::Answer::decode("ok").ok());
    EXPECT_FALSE(EjectDriveIntent::Answer::decode(R"({"text":"","problem":{"kind":"format"}})").ok());
}

// The front's eject: prepare, confirm (or --yes), eject; refusals from the application as they come.
TEST(EjectDriveIntent, FrontAsksConfirmsAndReports)
{
    struct Application {
        bool runs = true;
        std::optional<IntentProblem> prepareProblem;
        std::optional<IntentProblem> ejectProblem;
        std::vector<EjectDriveIntent::Request> requests;
    };
    const auto runs = [](std::optional<IntentProblem> prepare = std::nullopt, std::optional<IntentProblem> eject = std::nullopt) {
        return Application{true, std::move(prepare), std::move(eject), {}};
    };
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Application application;
        bool terminal;
        std::optional<std::string> typed;
        int status;
        std::vector<EjectDriveIntent::Request::Step> steps;
        std::string output;
        std::string errors;
    };
    using Step = EjectDriveIntent::Request::Step;
    // A typed “eject” is accepted although the question says “Eject”. Declining, or having no
    // terminal to ask on, stops after the prepare step with the cancelled status; --yes goes on to
    // the eject step without a terminal.
    const std::vector<Case> cases{
        {"confirmed on the terminal", {"eject", "Travel"}, runs(), true, "eject", ShortcutsFront::answered,
         {Step::prepare, Step::eject}, "Travel was ejected.\n", ""},
        {"declined", {"eject", "Travel"}, runs(), true, "no", ShortcutsFront::cancelled, {Step::prepare}, "",
         "Nothing was ejected.\n"},
        {"no terminal and no --yes", {"eject", "Travel"}, runs(), false, std::nullopt, ShortcutsFront::cancelled,
         {Step::prepare}, "",
         "pelloran-shortcuts: Ejecting asks for confirmation: run this on a terminal, or add --yes.\n"},
        {"--yes", {"eject", "--yes", "Travel"}, runs(), false, std::nullopt, ShortcutsFront::answered,
         {Step::prepare, Step::eject}, "Travel was ejected.\n", ""},
        {"no application", {"eject", "--yes", "Travel"}, Application{false, std::nullopt, std::nullopt, {}}, false, std::nullopt, ShortcutsFront::problem, {}, "",
         "pelloran-shortcuts: Pelloran needs to be open to eject a drive. Open Pelloran, then run the shortcut again.\n"},
        {"refused when prepared", {"eject", "--yes", "Travel"}, runs(IntentProblem::checking("Travel")), false,
         std::nullopt, ShortcutsFront::problem, {Step::prepare}, "",
         "pelloran-shortcuts: A health check is using Travel. Let it finish, then eject it.\n"},
        {"refused by the system", {"eject", "--yes", "Travel"},
         runs(std::nullopt, IntentProblem::ejectFailed("The drive is busy.")), false, std::nullopt,
         ShortcutsFront::problem, {Step::prepare, Step::eject}, "", "pelloran-shortcuts: The drive is busy.\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        FakeFiles files;
        auto travel = usbDrive("disk6", "0781:5581:64000000000", Tier::healthy);
        travel.name = "Travel";
        files.publish({travel}, noon());
        // A copy, since the cases are const and the callback below appends to `requests`.
        auto application = test.application;
        std::vector<std::string> questions;
        ShortcutsFront::Services services;
        services.catalog = files.sources();
        services.askToEject = [&](const EjectDriveIntent::Request& request)
            -> Support::Result<EjectDriveIntent::Answer, InstanceChannel::SendFailure> {
            // Fails before recording, so the “no application” case expects no steps.
            if (!application.runs) return Support::failure(InstanceChannel::SendFailure{false, "no running copy"});
            application.requests.push_back(request);
            const bool preparing = request.step == EjectDriveIntent::Request::Step::prepare;
            const auto& problem = preparing ? application.prepareProblem : application.ejectProblem;
            if (problem) return EjectDriveIntent::Answer{"", problem};
            // The text of a prepare answer opens the question; that of an eject answer is printed
            // with a newline added.
            return EjectDriveIntent::Answer{preparing ? "Eject “Travel”?" : request.name + " was ejected.", std::nullopt};
        };
        services.canAsk = [&] { return test.terminal; };
        services.ask = [&](const std::string& question) {
            questions.push_back(question);
            return test.typed;
        };
        const auto outcome = ShortcutsFront::run(test.arguments, services);
        EXPECT_EQ(outcome.status, test.status);
        EXPECT_EQ(outcome.output, test.output);
        EXPECT_EQ(outcome.errors, test.errors);
        std::vector<Step> steps;
        for (const auto& request : application.requests) {
            steps.push_back(request.step);
            // The user typed a name, yet the requests carry the id found in the published files.
            EXPECT_EQ(request.id, "usb:0781:5581:64000000000");
            EXPECT_EQ(request.name, "Travel");
        }
        EXPECT_EQ(steps, test.steps);
        // A question is due only with a terminal, a running application and a prepare step that
        // succeeded. The --yes cases have no terminal, so this check passes them by.
        if (test.terminal && test.application.runs && !test.application.prepareProblem) {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_TRUE(questions[0].starts_with("Eject “Travel”?\nType “Eject” to eject")) << questions[0];
        }
    }
}
