/*
 * Checks what happens to links, launch arguments and quit requests around the start of the
 * application. Links given to the delegate go to the inbox, which holds them until a handler is
 * installed and passes later ones straight on. The delegate also records once how the application
 * was launched, starts the updater, and lets a question decide whether a quit request ends the
 * application.
 */
#include "Pelloran/state/shell/AppDelegate.h"
#include "Pelloran/state/shell/WidgetLinkInbox.h"

#include <gtest/gtest.h>

using namespace Pelloran;

TEST(WidgetLinkInbox, LinksWaitForTheHandlerAndKeepTheirOrder)
{
    WidgetLinkInbox inbox;
    inbox.deliver({"pelloran://drive?id=a"});
    // The inbox does not judge what it is given: text that is no link is kept and handed on like
    // the others, so the handler has to cope with it.
    inbox.deliver({"pelloran://drive?id=b", "not a link at all"});
    EXPECT_EQ(inbox.pending().size(), 3u);

    std::vector<std::string> handled;
    // The three waiting links are handled during this call, oldest first, before anything
    // delivered later.
    ASSERT_TRUE(inbox.installHandler([&handled](const std::string& link) { handled.push_back(link); }));
    EXPECT_EQ(handled, (std::vector<std::string>{"pelloran://drive?id=a", "pelloran://drive?id=b", "not a link at all"}));
    EXPECT_TRUE(inbox.pending().empty());

    inbox.deliver({"pelloran://drive?id=c", "pelloran://drive?id=d"});
    EXPECT_EQ(handled.back(), "pelloran://drive?id=d");
    EXPECT_EQ(handled.size(), 5u);
    EXPECT_TRUE(inbox.pending().empty()) << "after installation nothing waits";

    // The refused handler would drop its links, so the next delivery arriving in the list proves
    // that the first one is still in use.
    EXPECT_FALSE(inbox.installHandler([](const std::string&) {})) << "the first handler stays";
    inbox.deliver({"pelloran://drive?id=e"});
    EXPECT_EQ(handled.back(), "pelloran://drive?id=e");
}

TEST(AppDelegate, LaunchLinksAndLoginLaunches)
{
    // The scheme is matched without regard to case, but the link is returned as it was typed.
    // "pelloran:" with nothing behind it still counts, while options and their values are left
    // out.
    EXPECT_EQ(AppDelegate::launchLinks({"/usr/bin/pelloran", "--page", "overview", "PELLORAN://drive?id=x", "pelloran:"}),
              (std::vector<std::string>{"PELLORAN://drive?id=x", "pelloran:"}));
    EXPECT_TRUE(AppDelegate::launchLinks({"pelloran://drive"}).empty()) << "the program's own path is no link";

    WidgetLinkInbox inbox;
    int updaterStarts = 0;
    AppDelegate delegate(inbox, {[&updaterStarts] { ++updaterStarts; }, {}});
    // No handler is installed yet, so a link opened before the launch has finished waits in the
    // inbox.
    delegate.openLinks({"pelloran://drive?id=a"});
    EXPECT_EQ(inbox.pending().size(), 1u);

    LaunchFacts facts;
    facts.isLoginItemLaunch = true;
    delegate.didFinishLaunching(facts);
    // The second call carries default facts. It must neither clear the login flag nor start the
    // updater again.
    delegate.didFinishLaunching(LaunchFacts{});
    EXPECT_TRUE(delegate.launchedAsLoginItem()) << "set once per launch";
    EXPECT_EQ(updaterStarts, 1);

    EXPECT_FALSE(AppDelegate::shouldTerminateAfterLastWindowClosed());
}

// Every request to quit (the tray's Quit, a termination signal, a relaunch,
// the last window closed without a tray) takes the quit path: the question
// answers, and only "now" ends the application there; "later" leaves the end
// to the question, "cancel" keeps it running.
TEST(AppDelegate, TheQuitPathEndsOnlyWhenTheQuestionAnswersNow)
{
    WidgetLinkInbox inbox;
    using Reply = AppDelegate::TerminateReply;
    for (const Reply answer : {Reply::now, Reply::later, Reply::cancel}) {
        int asked = 0;
        // A new delegate for each answer, so no earlier quit request can influence the next.
        AppDelegate delegate(inbox, {{}, [&] {
                                         ++asked;
                                         return answer;
                                     }});
        int ended = 0;
        EXPECT_EQ(delegate.requestQuit([&ended] { ++ended; }), answer);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(ended, answer == Reply::now ? 1 : 0) << static_cast<int>(answer);
    }
    // Without a question (nothing to ask about) the application ends at once.
    AppDelegate plain(inbox, {});
    int ended = 0;
    EXPECT_EQ(plain.requestQuit([&ended] { ++ended; }), Reply::now);
    EXPECT_EQ(ended, 1);
}

TEST(LaunchFacts, ReadsTheLaunchFromItsArguments)
{
    // "--drive" stands last on purpose: it has no following argument to serve as its value.
    const std::vector<std::string> arguments{"/usr/bin/pelloran", "--render-widget-shot", "/tmp/out", "--login-item", "--drive"};
    const auto facts = LaunchFacts::from(arguments);
    EXPECT_TRUE(facts.isRenderLaunch);
    EXPECT_TRUE(facts.isLoginItemLaunch);
    EXPECT_FALSE(facts.isScanDemo);
    EXPECT_TRUE(facts.isUnderTests);
    EXPECT_EQ(*LaunchFacts::value(arguments, "--render-widget-shot"), "/tmp/out");
    EXPECT_EQ(LaunchFacts::value(arguments, "--drive"), nullptr) << "a flag that is the last argument is ignored";
    // A longer argument that merely begins like a render option does not count as one.
    EXPECT_FALSE(LaunchFacts::from({"--render-snapshots-extra"}).isRenderLaunch);
    EXPECT_TRUE(LaunchFacts::from({"--render-scan-frames"}).isRenderLaunch) << "counts even without a value";
}
