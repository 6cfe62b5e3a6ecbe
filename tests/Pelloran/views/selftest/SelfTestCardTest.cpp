/*
 * Checks the self-test card in two ways. Tables feed the static functions that turn a drive, a
 * running test and a finished one into a globe moment, a caption and fact rows. The widget tests
 * build a real card over a runner whose answers come from fields the test sets: change the fields
 * first, then click a button or advance the runner's clock, and look at what the card shows. Fades
 * run on a clock of their own. For pictures the card is lent to a temporary frame that must hand
 * it back.
 */
#include "Pelloran/views/selftest/SelfTestCard.h"

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/selftest/SelfTestGlobeView.h"
#include "Pelloran/views/window/Leaving.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/smart/SimulatedSMARTClients.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

using namespace Pelloran;
using DriveKit::SelfTest::Entry;
using DriveKit::SelfTest::Kind;
using DriveKit::SelfTest::Outcome;
using Moment = SelfTestGlobe::Moment;
using Finished = SelfTestRunner::Finished;
using TestRun = SelfTestRunner::Run;

namespace {

// The capacity is 1,953,525,168 sectors of 512 bytes, so readFailure's block, 976,762,584, lies
// exactly half way. The log is ordered newest first: index 0 is the latest entry.
DriveSummary sampleDrive(std::vector<Entry> log)
{
    DriveSummary drive;
    drive.id = "disk5";
    drive.bsdName = "disk5";
    drive.usbKey = "34668544-1000204886016";
    drive.name = "Photos";
    drive.capacityBytes = 1'000'204'886'016;
    drive.liveUSBHealth = true;
    drive.selfTests = std::move(log);
    return drive;
}

const Entry readFailure{1, Outcome::readFailure, 1311, 976'762'584};
const Entry passedEntry{1, Outcome::passed, 1200, std::nullopt};

// Every text the widgets under the root show. (The kit's widgets declare no
// meta-object of their own, so they are told apart by their C++ type.)
std::vector<std::string> shownTexts(const QWidget& root)
{
    std::vector<std::string> found;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        // Asks whether the widget would show if the root did, so a card that was never shown, or
        // that picture() has released and thereby hidden, can still be examined.
        if (!widget->isVisibleTo(&root)) continue;
        if (const auto* label = dynamic_cast<const QLabel*>(widget)) found.push_back(label->text().toStdString());
        if (const auto* block = dynamic_cast<const TextBlock*>(widget)) found.push_back(block->text().toStdString());
        if (const auto* button = dynamic_cast<const StyledButton*>(widget)) {
            // A detail (the test's duration) is shown after the title, faded.
            const ButtonContent& content = button->content();
            found.push_back(content.title.toStdString() +
                            (content.detail.isEmpty() ? "" : " [" + content.detail.toStdString() + "]"));
        }
    }
    return found;
}

// Whether the card shows its test buttons (while a test runs or its result
// shows, the buttons are not there at all).
bool buttonsShown(const QWidget& card)
{
    const auto* buttons = card.findChild<QWidget*>("selfTestButtons");
    return buttons && buttons->isVisibleTo(&card);
}

// A kit widget of the card by its object name.
template <typename T>
T* named(const QWidget& root, const char* name)
{
    // findChildren needs a meta-object in the type it looks for, so the search runs on QWidget and
    // the cast picks the type. Without a match the result is null, and callers that click at once
    // count on a match.
    for (QWidget* widget : root.findChildren<QWidget*>(QString::fromLatin1(name))) {
        if (auto* typed = dynamic_cast<T*>(widget)) return typed;
    }
    return nullptr;
}

// Compares whole texts, not parts: "Short test" does not match a button that reads "Short test
// [about 2 min]", which tells a card before its check from one after it.
bool shows(const QWidget& root, const std::string& text)
{
    const auto found = shownTexts(root);
    return std::find(found.begin(), found.end(), text) != found.end();
}

// A runner whose hooks answer from a table the test fills, with the work done at once.
struct ScriptedRunner {
    // The hooks capture this and the runner gets the clock's address, so the object has to stay
    // where it was built. A hook reads its field when called: assigning the field changes the
    // drive's next answer.
    ScriptedRunner()
    {
        SelfTestRunner::Services services;
        services.drive.progress = [this](const std::string&) { return progress; };
        // Starting changes nothing but the answer. Progress stays as it was, so the test has to
        // set an inProgress reading itself.
        services.drive.start = [this](Kind, const std::string&) {
            return accepts ? SelfTestRunner::StartAnswer::started : SelfTestRunner::StartAnswer::refused;
        };
        services.drive.logMark = [this](const std::string&) { return mark; };
        services.drive.log = [this](const std::string&) { return log; };
        services.drive.logicalSectorSize = [](const std::string&) { return std::optional<std::int64_t>(512); };
        // Both callbacks run on the caller's stack, one after the other, so the result is
        // delivered before the call returns and no thread has to be awaited.
        services.detached = [](std::function<void()> job, std::function<void()> then) {
            job();
            then();
        };
        services.scheduler = &clock;
        runner = std::make_unique<SelfTestRunner>(std::move(services));
    }
    // An idle drive whose last test passed. The 2 and 130 are minutes, shown on the buttons as
    // "about 2 min" and "about 2 h"; an extended test at 40% has 60% of 130 left, hence "about 78
    // min left".
    std::optional<DriveKit::SelfTest::Progress> progress = DriveKit::SelfTest::Progress{Outcome::passed, 100, 2, 130};
    bool accepts = true;
    std::optional<DriveKit::SelfTest::LogMark> mark = DriveKit::SelfTest::LogMark{3, 1200};
    std::vector<Entry> log;
    Support::ManualClock clock;
    // Declared last, so it is destroyed first, while the clock and the fields its hooks read still
    // exist.
    std::unique_ptr<SelfTestRunner> runner;
};

// Borrows the card: moves it into a temporary frame, lays it out, paints it at double density and
// releases it. The card comes back without a parent, hidden, and with its width still fixed at
// 760.
QImage picture(QWidget& card, ColorScheme scheme)
{
    QWidget frame;
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    auto* column = new QVBoxLayout(&frame);
    column->setContentsMargins(24, 24, 24, 24);
    card.setParent(&frame);
    column->addWidget(&card);
    card.setFixedWidth(760);
    frame.show();
    QApplication::processEvents();
    // The height depends on how the texts wrap, so it is asked for once the width is settled: 808
    // is the card's 760 plus two margins of 24.
    frame.resize(808, column->totalHeightForWidth(808));
    QApplication::processEvents();
    QImage image(frame.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Palette(scheme).window);
    frame.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Has to happen before the frame is destroyed: a parent deletes its children, and the card is
    // a local variable of the caller.
    card.setParent(nullptr);
    return image;
}

} // namespace

// A running test takes precedence over a finished one; with neither, no input comes back and the
// card keeps its buttons. A read failure takes its place from the finished test's own entry if
// there is one, otherwise from the drive's newest entry, and has no place if that names no block.
TEST(SelfTestCard, PanelInput)
{
    const auto withLog = sampleDrive({readFailure, passedEntry});
    struct Case {
        const char* name;
        DriveSummary drive;
        std::optional<TestRun> run;
        std::optional<Finished> finished;
        std::optional<Moment> moment; // none: the buttons
    };
    const Finished failedRead{Kind::short_, Outcome::readFailure, 50, std::nullopt, std::nullopt};
    // 976,762,584 × 512 and 122,095,323 × 4,096 are both 500,102,443,008 bytes, half the capacity,
    // so both land in region 1024 of 2048. The aborted case has a read failure at the head of its
    // log and still gets no region.
    const std::vector<Case> cases{
        {"nothing", withLog, std::nullopt, std::nullopt, std::nullopt},
        {"running", withLog, TestRun{Kind::short_, 40, 2}, std::nullopt, Moment::running(40)},
        {"running beside an old result", withLog, TestRun{std::nullopt, 60, std::nullopt}, failedRead, Moment::running(60)},
        {"passed", withLog, std::nullopt, Finished{Kind::short_, Outcome::passed, 90, std::nullopt, std::nullopt}, Moment::passed()},
        {"aborted", withLog, std::nullopt, Finished{Kind::extended, Outcome::abortedByHost, 20, std::nullopt, std::nullopt}, Moment::failed(20, std::nullopt)},
        {"read failure with its block", withLog, std::nullopt, failedRead, Moment::failed(50, 1024)},
        {"read failure, newest entry passed", sampleDrive({passedEntry, readFailure}), std::nullopt, failedRead,
         Moment::failed(50, std::nullopt)},
        {"read failure, empty log", sampleDrive({}), std::nullopt, failedRead, Moment::failed(50, std::nullopt)},
        // The failed test's own entry, read when it ended, counts before the drive's summary has it.
        {"read failure logged before the refresh", sampleDrive({passedEntry}), std::nullopt,
         Finished{Kind::short_, Outcome::readFailure, 50, 4096, Entry{1, Outcome::readFailure, 9, 122'095'323}},
         Moment::failed(50, 1024)},
    };
    for (const Case& c : cases) {
        const auto input = SelfTestCard::panelInput(c.drive, c.run, c.finished);
        EXPECT_EQ(input.has_value(), c.moment.has_value()) << c.name;
        // Compared only when both sides exist, so a mismatch is reported by the check above
        // instead of dereferencing an empty optional.
        if (input && c.moment) {
            EXPECT_EQ(input->moment, *c.moment) << c.name;
        }
    }
}

// The rows about the bad block need both a region and an entry that names a block; lacking either,
// "Stopped at" stands alone.
TEST(SelfTestGlobePanel, Texts)
{
    using Input = SelfTestGlobePanel::Input;
    EXPECT_EQ(SelfTestGlobePanel::globeCaption(Input{Moment::running(5), TestRun{std::nullopt, 5, std::nullopt}, std::nullopt, std::nullopt}), "Self-test");
    EXPECT_EQ(SelfTestGlobePanel::globeCaption(Input{Moment::passed(), std::nullopt, Finished{Kind::short_, Outcome::passed, 90, std::nullopt, std::nullopt}, std::nullopt}),
              "Passed");
    struct Case {
        std::optional<int> region;
        std::optional<Entry> entry;
        std::vector<std::pair<std::string, std::string>> rows;
    };
    // "Where" follows the region, not the address: the same block reads 0%, 50% or 100% as the
    // region changes. The figure is rounded, as region 1023 lies just under half way and still
    // reads 50%.
    const std::vector<Case> cases{
        {1023, readFailure, {{"First bad block", "LBA 976,762,584"}, {"Where", "50% into the drive"}, {"Stopped at", "60%"}}},
        {0, readFailure, {{"First bad block", "LBA 976,762,584"}, {"Where", "0% into the drive"}, {"Stopped at", "60%"}}},
        {2047, readFailure, {{"First bad block", "LBA 976,762,584"}, {"Where", "100% into the drive"}, {"Stopped at", "60%"}}},
        {std::nullopt, readFailure, {{"Stopped at", "60%"}}},
        {1023, passedEntry, {{"Stopped at", "60%"}}},
        {1023, std::nullopt, {{"Stopped at", "60%"}}},
    };
    for (const Case& c : cases) {
        const Input input{Moment::failed(60, c.region), std::nullopt, Finished{Kind::short_, Outcome::readFailure, 60, std::nullopt, std::nullopt}, c.entry};
        EXPECT_EQ(SelfTestGlobePanel::failureRows(input), c.rows);
    }
    EXPECT_TRUE(SelfTestGlobePanel::failureRows(Input{Moment::passed(), std::nullopt, Finished{Kind::short_, Outcome::passed, 90, std::nullopt, std::nullopt}, std::nullopt})
                    .empty());
}

// The card through a test as a user meets it: durations on the buttons once
// the drive is checked, the running panel, the result with its facts, Done,
// a refused start; and the log's five newest entries. Rendered in both themes
// into selftest-renders/ for people to look at.
TEST(SelfTestCard, TheMainBlockFadesFromButtonsToPanelAndBack)
{
    // Two clocks keep the steps apart: this one moves the fades, scripted.clock moves the runner's
    // looks at the drive. Declared ahead of the card, it is in place when the card is built and
    // outlives it.
    Support::ManualClock animationTime;
    const ScopedAnimationClock animations(animationTime);
    ScriptedRunner scripted;
    SelfTestCard card(*scripted.runner, sampleDrive({passedEntry}), ColorScheme::dark);
    card.resize(760, 400);
    card.show();
    QApplication::processEvents();
    auto* main = card.findChild<LeavingSlot*>("selfTestMain");
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->leaving());
    ASSERT_TRUE(buttonsShown(card));
    // Set after the card has met an idle drive. A test already in progress at the first look would
    // be adopted, and the buttons would be missing from the start.
    scripted.progress = DriveKit::SelfTest::Progress{Outcome::inProgress, 90, 2, 130};

    // Starting a test: the panel is there at once, the buttons fade out over it in place.
    named<StyledButton>(card, "selfTestShort")->click();
    ASSERT_TRUE(card.panel());
    EXPECT_FALSE(buttonsShown(card));
    ASSERT_TRUE(main->leaving());
    EXPECT_EQ(main->leaving()->way().spring.responseSeconds, Motion::quick.responseSeconds);
    EXPECT_EQ(main->leaving()->way().offsetY, 0);
    animationTime.advance(std::chrono::milliseconds(80));
    EXPECT_NEAR(main->leaving()->progress(), Motion::quick.progress(0.08), 1e-9);
    animationTime.advance(std::chrono::seconds(2));
    EXPECT_TRUE(main->leaving()->finished());

    // Dismissing the result: the buttons come back and the panel fades out.
    scripted.progress = DriveKit::SelfTest::Progress{Outcome::passed, 100, 2, 130};
    scripted.mark = DriveKit::SelfTest::LogMark{5, 1311};
    // One interval makes the runner look again and find the passed reading. Without this step
    // there would be no result, and no Done button to click.
    scripted.clock.advance(SelfTestRunner::shortInterval);
    QApplication::processEvents();
    named<StyledButton>(card, "selfTestDone")->click();
    EXPECT_FALSE(card.panel());
    EXPECT_TRUE(buttonsShown(card));
    ASSERT_TRUE(main->leaving());
    // animationTime has not moved since the click, so this is a new fade at its beginning, not the
    // finished one from before.
    EXPECT_FALSE(main->leaving()->finished());
}

// One card goes through its states in sequence, so the order of steps matters: a result is
// dismissed with Done before the next test starts, and the script is set before the clock moves.
// Each theme repeats the run with a new runner and card and writes eight pictures.
TEST(SelfTestCard, StatesAsShownInBothThemes)
{
    RenderRun::Scoped renderRun(true);
    const QString folder = QDir::current().absoluteFilePath("selftest-renders");
    QDir().mkpath(folder);
    std::vector<Entry> eight;
    // Index 0 is the newest entry, a read failure at 1311; the seven others passed, going down by
    // 24 to 1143. Eight entries exceed the five rows the card shows.
    for (int i = 0; i < 8; ++i) eight.push_back(Entry{static_cast<std::uint8_t>(i % 2 ? 2 : 1), i == 0 ? Outcome::readFailure : Outcome::passed, 1311 - 24 * i, i == 0 ? std::optional<std::uint32_t>(976'762'584) : std::nullopt});
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const std::string theme = scheme == ColorScheme::dark ? "dark" : "light";
        const auto save = [&](QWidget& card, const std::string& state) {
            const QImage image = picture(card, scheme);
            EXPECT_TRUE(image.save(folder + "/" + QString::fromStdString(state + "-" + theme + ".png")));
            return image;
        };
        ScriptedRunner scripted;
        SelfTestRunner& runner = *scripted.runner;
        SelfTestCard card(runner, sampleDrive(eight), scheme);
        // Before the check: no durations.
        EXPECT_TRUE(shows(card, "Short test"));
        EXPECT_TRUE(shows(card, "Extended test"));
        // Nothing but this picture lies between the checks without durations and those with them:
        // showing the card is what makes it look at the drive.
        save(card, "1-buttons");
        EXPECT_TRUE(shows(card, "Short test [about 2 min]"));
        EXPECT_TRUE(shows(card, "Extended test [about 2 h]"));
        EXPECT_EQ(card.findChildren<QWidget*>("selfTestLogRow").size(), 5);

        scripted.progress = DriveKit::SelfTest::Progress{Outcome::inProgress, 40, 2, 130};
        runner.start(Kind::extended, card.drive());
        scripted.clock.advance(SelfTestRunner::extendedInterval);
        ASSERT_TRUE(card.panel());
        EXPECT_TRUE(shows(card, "Extended test · 40%"));
        EXPECT_TRUE(shows(card, "about 78 min left"));
        EXPECT_TRUE(shows(card, "You can keep using the drive, or close Pelloran: the test runs inside the drive."));
        EXPECT_FALSE(buttonsShown(card));
        save(card, "2-running");

        // The read fails at 60%: the log moves on with the failed test's entry.
        scripted.progress = DriveKit::SelfTest::Progress{Outcome::readFailure, 60, 2, 130};
        scripted.mark = DriveKit::SelfTest::LogMark{4, 1311};
        scripted.log = {readFailure};
        scripted.clock.advance(SelfTestRunner::extendedInterval);
        EXPECT_TRUE(shows(card, "Extended test: Failed: read"));
        EXPECT_TRUE(shows(card, "LBA 976,762,584"));
        EXPECT_TRUE(shows(card, "50% into the drive"));
        EXPECT_TRUE(shows(card, "40%")) << "stopped where it was last seen";
        // The 40 is the last percentage seen while running, not the 60 that came with the failure;
        // 1024 is the region of the logged block, half way into the drive.
        EXPECT_EQ(card.panel()->globe()->moment(), Moment::failed(40, 1024));
        save(card, "3-failed-read");
        auto* done = named<StyledButton>(card, "selfTestDone");
        ASSERT_TRUE(done);
        done->click();
        EXPECT_FALSE(card.panel());
        EXPECT_TRUE(buttonsShown(card));

        // A short test that passes.
        scripted.progress = DriveKit::SelfTest::Progress{Outcome::inProgress, 90, 2, 130};
        runner.start(Kind::short_, card.drive());
        scripted.clock.advance(SelfTestRunner::shortInterval);
        scripted.progress = DriveKit::SelfTest::Progress{Outcome::passed, 100, 2, 130};
        scripted.mark = DriveKit::SelfTest::LogMark{5, 1311};
        scripted.clock.advance(SelfTestRunner::shortInterval);
        EXPECT_TRUE(shows(card, "Short test: Passed"));
        EXPECT_TRUE(shows(card, "The drive checked itself and found nothing wrong."));
        EXPECT_EQ(card.panel()->globe()->moment(), Moment::passed());
        save(card, "4-passed");
        named<StyledButton>(card, "selfTestDone")->click();

        // Aborted by the host.
        scripted.progress = DriveKit::SelfTest::Progress{Outcome::inProgress, 30, 2, 130};
        runner.start(Kind::short_, card.drive());
        scripted.clock.advance(SelfTestRunner::shortInterval);
        scripted.progress = DriveKit::SelfTest::Progress{Outcome::abortedByHost, 100, 2, 130};
        scripted.mark = DriveKit::SelfTest::LogMark{6, 1311};
        scripted.clock.advance(SelfTestRunner::shortInterval);
        EXPECT_TRUE(shows(card, "Short test: Cancelled"));
        EXPECT_TRUE(shows(card, "STOPPED AT")) << "captions are upper case";
        // The drive's log still begins with a read failure, but an aborted test must not borrow
        // its block. Upper case matters, as shows() compares exactly.
        EXPECT_FALSE(shows(card, "FIRST BAD BLOCK"));
        save(card, "5-aborted");
        named<StyledButton>(card, "selfTestDone")->click();

        // The drive refuses the start; then one that stops answering.
        scripted.accepts = false;
        named<StyledButton>(card, "selfTestShort")->click();
        EXPECT_TRUE(shows(card, "The drive didn't start its self-test. Try again in a moment."));
        save(card, "6-refused");
        scripted.accepts = true;
        scripted.progress = DriveKit::SelfTest::Progress{Outcome::inProgress, 10, 2, 130};
        named<StyledButton>(card, "selfTestShort")->click();
        EXPECT_FALSE(shows(card, "The drive didn't start its self-test. Try again in a moment.")) << "a press clears the text";
        // No reading at all, unlike a failed one. A single look without an answer is enough to
        // drop the panel and show the runner's own text.
        scripted.progress.reset();
        scripted.clock.advance(SelfTestRunner::shortInterval);
        EXPECT_FALSE(card.panel());
        EXPECT_TRUE(shows(card, SelfTestRunner::lostText()));
        save(card, "7-stopped-answering");

        // A test found running on a drive with no log: no log section, the kind unknown.
        ScriptedRunner adopting;
        // start() is not called on this runner: the card finds the test when it is shown. With the
        // kind unknown, the heading falls back to "Self-test".
        adopting.progress = DriveKit::SelfTest::Progress{Outcome::inProgress, 60, std::nullopt, std::nullopt};
        SelfTestCard found(*adopting.runner, sampleDrive({}), scheme);
        found.show();
        QApplication::processEvents();
        EXPECT_TRUE(shows(found, "Self-test · 60%"));
        EXPECT_FALSE(found.findChild<QWidget*>("selfTestLog"));
        save(found, "8-adopted");
    }
}
