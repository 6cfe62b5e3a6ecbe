/*
 * Builds the overview page, its cards, its speed chart and its advice popover from simulated
 * drives and checks the texts, sizes, clicks and painted pixels that result. Fixture machines are
 * read into drive summaries, one input builder turns a summary into a page input with fixed times
 * and speeds, and the tests hand that input to a page. Expected texts come from the same model
 * functions the page is meant to use, so these tests catch wrong wiring, not wrong wording.
 * Widgets are found by object name, which makes those names part of what the page must keep. Two
 * tests also save PNGs under the current directory for people to look at; nothing compares those
 * pictures.
 */
#include "Pelloran/overview/OverviewPage.h"

#include "Pelloran/kit/HealthCore.h"
#include "Pelloran/kit/Palette.h"
#include "Pelloran/kit/StyledButton.h"
#include "Pelloran/kit/TextBlock.h"
#include "Pelloran/model/DriveReadPass.h"
#include "Pelloran/model/OverviewWording.h"
#include "Pelloran/overview/DriveCards.h"
#include "Pelloran/overview/OverviewHero.h"
#include "Pelloran/overview/PlainLine.h"
#include "Pelloran/overview/SpeedChart.h"
#include "Platform/SimulatedMachine.h"
#include "TestSupport/TestSupport.h"

#include "../benchmark/BenchmarkTestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

using namespace Pelloran;
using Kind = DriveSummary::Kind;
using Phase = BenchmarkModel::Phase;

namespace {

// Loads a fixture machine, builds the read services over it and returns the summaries of one read.
// A failed step is recorded and gives an empty list, so a caller that searches the list reports a
// missing sample as well.
std::vector<DriveSummary> readMachine(const std::string& name)
{
    auto machine = Platform::SimulatedMachine::load(TestSupport::fixturePath("machines/" + name));
    // EXPECT with an early return stands in for ASSERT, because ASSERT returns void and cannot be
    // used in a function that returns a value.
    EXPECT_TRUE(machine.ok());
    if (!machine.ok()) return {};
    auto services = DriveReadPass::Services::forMachine(Platform::Machine::simulated(machine.value()));
    EXPECT_TRUE(services.ok());
    if (!services.ok()) return {};
    auto made = std::move(services).value();
    // A new lock set for this pass, so two machines read in the same process share no locks.
    made.deviceLocks = std::make_shared<DeviceLocks>();
    return DriveReadPass(made).readDriveSummaries({}, true);
}

// A drive under the label that names its PNG and marks its failures.
struct Sample {
    const char* name;
    DriveSummary drive;
};

// The drives the renders show, taken from the read pass over the fixture machines.
const std::vector<Sample>& sampleDrives()
{
    // Built on first use and then shared, so the fixtures are read once per process. Tests take
    // entries by position: [0] must stay the internal SSD and [1] the external disk, so new
    // samples belong at the end.
    static const std::vector<Sample> samples = [] {
        const auto pass = readMachine("read-pass.json");
        const auto studio = readMachine("mac-studio-raid.json");
        // Gives the first drive that passes the test. When none does, it records a failure and
        // returns an empty summary, which keeps the later samples at their positions.
        const auto find = [](const std::vector<DriveSummary>& list, const std::function<bool(const DriveSummary&)>& test) {
            for (const auto& drive : list) {
                if (test(drive)) return drive;
            }
            ADD_FAILURE() << "no such sample drive";
            return DriveSummary{};
        };
        std::vector<Sample> out;
        out.push_back({"healthy-nvme", find(pass, [](const auto& d) { return d.kind == Kind::internalSSD; })});
        // A SATA disk read in place whose own counters show wear and errors.
        out.push_back({"worn-ata", find(pass, [](const auto& d) { return d.bsdName == "disk10"; })});
        // Both conditions are needed: the SMART status is what the drive reports, the tier is the
        // model's own judgement, and this sample has to show the two in agreement.
        out.push_back({"failing", find(pass, [](const auto& d) {
                           return d.smartStatus == DriveKit::SMARTStatus::failing && d.tier == Tier::failing;
                       })});
        out.push_back({"limited-usb", find(pass, [](const auto& d) { return d.kind == Kind::usb && d.tier == Tier::limited; })});
        out.push_back({"raid-member", find(studio, [](const auto& d) { return d.raid.has_value(); })});
        return out;
    }();
    return samples;
}

// A fixed time line in hours, starting 56 years of 365 days after the zero date. Tests subtract
// freely from it: at(-60) lies 80 hours before at(20). No real clock is read, so relative texts
// come out the same on each run.
Support::Date at(int hours) { return Support::Date{} + std::chrono::hours(24 * 365 * 56) + std::chrono::hours(hours); }

// A lively second of a drive: a history with a burst of writes and a read spike.
OverviewInput inputFor(const DriveSummary& drive)
{
    OverviewInput input;
    input.drive = drive;
    // Three minutes lie between the last refresh and now, and the boot at at(-30) is 50 hours
    // before now.
    input.now = at(20);
    input.lastRefresh = input.now - std::chrono::minutes(3);
    // Sixty samples, oldest first. Reads swing between 40 and 70 MB/s, since the squared sine
    // stays within 0 and 1. Writes are 8 MB/s, except for samples 31 to 43, which run at 120 MB/s.
    for (int i = 0; i < 60; ++i) {
        const double t = i;
        input.history.push_back({40e6 + 30e6 * std::sin(t / 5) * std::sin(t / 5), i > 30 && i < 44 ? 120e6 : 8e6});
    }
    // The spike must agree with the peak set below: 310 MB/s is the highest read in the history
    // and 120 MB/s the highest write. The live speed is the last sample, so it shows neither.
    input.history[50].read = 310e6;
    input.speed = input.history.back();
    input.peak = {310e6, 120e6};
    input.system.writtenSinceBootBytes = 182'400'000'000;
    input.system.swapOutBytesSinceBoot = 21'700'000'000;
    input.system.selfWrittenBytes = 1'200'000'000;
    input.system.bootDate = at(-30);
    // Five readings, 14 hours apart, from at(-60) to at(-4), with tiers that worsen whatever the
    // drive's own tier is.
    const char* tiers[] = {"healthy", "healthy", "watch", "watch", "warning"};
    for (int i = 0; i < 5; ++i) {
        Reading reading;
        reading.driveID = drive.id;
        reading.date = at(-60 + 14 * i);
        reading.tier = tiers[i];
        // Life left falls by one per reading and ends on the drive's present value: a drive at 90
        // gets 94, 93, 92, 91, 90. A drive that reports no life gets readings without one.
        if (drive.lifeLeft) reading.lifeLeft = *drive.lifeLeft + 4 - i;
        input.readings.push_back(reading);
    }
    return input;
}

// What a host that has every action gives the page; the benchmark panel is
// a stand-in that says which phase it was built for.
OverviewActions everyAction()
{
    // Only the backup and panel actions are set here. Links, the live viewer and the last
    // benchmark's row stay empty, and a test that needs them adds its own.
    OverviewActions actions;
    actions.openBackupSettings = [] {};
    actions.benchmarkPanel = [](const std::shared_ptr<BenchmarkModel>& model, const DriveSummary&, QWidget* parent) {
        auto* panel = new QWidget(parent);
        // The phase is stored when the panel is built and never updated, so reading it back tells
        // whether the page built a new panel after a phase change.
        panel->setProperty("phase", static_cast<int>(model->phase().kind));
        panel->setFixedHeight(40);
        return panel;
    };
    return actions;
}

// The page on the window's colour with a margin, as the main window shows it.
class Frame : public QWidget {
public:
    // Sizes itself to the page in steps: show, lay out at the final width, measure the blocks that
    // are visible, then cut the height to fit. The measuring depends on the earlier show, because
    // isVisible() is false for children of a window that was never shown.
    Frame(OverviewInput input, ColorScheme scheme) : palette_(scheme)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(32, 32, 32, 32);
        page = new OverviewPage(std::move(input), scheme, everyAction(), world_.model(), this);
        // Set before the page is shown, so the dial stands at its final score in the picture
        // instead of somewhere in an animation.
        page->setRenderRun(true);
        page->setFixedWidth(OverviewPage::contentWidth);
        column->addWidget(page);
        // Must come before show(): the widget is then laid out and counts as visible without a
        // window appearing on the desktop.
        setAttribute(Qt::WA_DontShowOnScreen);
        show();
        QApplication::processEvents();
        // The 64 is the 32 px margin on both sides. The height is asked for at this width because
        // wrapped text makes it depend on the width.
        const int width = OverviewPage::contentWidth + 64;
        resize(width, column->totalHeightForWidth(width));
        QApplication::processEvents();
        // The picture ends under the lowest block the page shows.
        int bottom = 0;
        for (QWidget* widget : page->findChildren<QWidget*>()) {
            // The lower edge is mapped into the page's coordinates, since a nested widget's own
            // position is relative to its parent. Hidden widgets are left out so they add no empty
            // space.
            if (widget->isVisible()) bottom = std::max(bottom, widget->mapTo(page, QPoint(0, widget->height())).y());
        }
        // The bottom was measured from the page's top, so both the upper and the lower margin are
        // added: a lowest edge at 700 gives a frame 764 high.
        resize(width, bottom + 64);
        QApplication::processEvents();
    }

    // The page goes while world_ and palette_ still exist. Left to the QWidget base, it would be
    // deleted after these members, and the benchmark model's world would be gone before the page
    // that uses it.
    ~Frame() override { delete page; }

    QImage picture()
    {
        // Twice the pixels with a device pixel ratio of 2 keeps the layout's coordinates and
        // doubles the sharpness. The ratio has to be set before anything is painted.
        QImage image(size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // A new QImage holds undefined pixels. The fill supplies the window's colour, as the
        // render flags leave out Qt's own window background.
        image.fill(palette_.window);
        render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    OverviewPage* page = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette_.window);
    }

private:
    BenchmarkTesting::ModelWorld world_;
    Palette palette_;
};

// The kit's widgets carry no meta-object of their own, so children are found
// by name and told apart with dynamic_cast.
template <class T>
T* child(QWidget* root, const char* name)
{
    // Null comes back, with a failure recorded, both when the name is missing and when the widget
    // is of another type. With several widgets of one name, findChild gives just one, so a caller
    // narrows the root first.
    T* found = dynamic_cast<T*>(root->findChild<QWidget*>(QString::fromLatin1(name)));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Reads the text of whichever of three text widgets carries the name. A missing widget fails all
// three casts and ends in the recorded failure with an empty string.
std::string textOf(QWidget* root, const char* name)
{
    QWidget* found = root->findChild<QWidget*>(QString::fromLatin1(name));
    if (auto* line = dynamic_cast<PlainLine*>(found)) return line->text().toStdString();
    if (auto* block = dynamic_cast<TextBlock*>(found)) return block->text().toStdString();
    if (auto* label = dynamic_cast<QLabel*>(found)) {
        // A QLabel guesses the format by default and would take text that looks like markup as
        // rich text. Names reported by a drive must appear letter for letter.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        return label->text().toStdString();
    }
    ADD_FAILURE() << "no text named " << name;
    return {};
}

} // namespace

TEST(OverviewPage, RendersEverySampleDriveInBothThemes)
{
    const QString folder = QDir::current().absoluteFilePath("overview-renders");
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString themeFolder = folder + (scheme == ColorScheme::light ? "/lab" : "/void");
        // mkpath also succeeds when the folder is already there, so a second run overwrites the
        // earlier pictures.
        ASSERT_TRUE(QDir().mkpath(themeFolder));
        for (const auto& sample : sampleDrives()) {
            // A new frame per drive and theme, so no state carries over: five samples in two
            // themes make ten pictures.
            Frame frame(inputFor(sample.drive), scheme);
            const QImage image = frame.picture();
            ASSERT_FALSE(image.isNull()) << sample.name;
            // The page fits its width and grows to show all of its blocks.
            EXPECT_EQ(frame.page->width(), OverviewPage::contentWidth) << sample.name;
            EXPECT_GE(frame.page->height(), 500) << sample.name;
            EXPECT_TRUE(image.save(themeFolder + "/" + sample.name + ".png")) << sample.name;
        }
    }
}

TEST(OverviewPage, ShowsTheModelsTextsAndNumbers)
{
    for (const auto& sample : sampleDrives()) {
        SCOPED_TRACE(sample.name);
        const auto input = inputFor(sample.drive);
        Frame frame(input, ColorScheme::dark);
        QWidget* page = frame.page;
        const auto& drive = sample.drive;
        const auto hero = heroContent(drive, true);

        EXPECT_EQ(textOf(page, "title"), drive.title);
        EXPECT_EQ(textOf(page, "line"), drive.line);
        EXPECT_EQ(textOf(page, "devicePath"), "/dev/" + drive.bsdName);
        // Comparing presence with the model's answer works both ways: a widget that should be
        // absent fails the test just as a missing one does.
        EXPECT_EQ(page->findChild<QWidget*>("model") != nullptr, hero.model.has_value());
        EXPECT_EQ(page->findChild<QWidget*>("backup") != nullptr, hero.backup != BackupButton::none);
        EXPECT_EQ(page->findChild<QWidget*>("advice") != nullptr, hero.advice);
        if (auto* backup = dynamic_cast<StyledButton*>(page->findChild<QWidget*>("backup"))) {
            EXPECT_EQ(backup->buttonStyle(),
                      hero.backup == BackupButton::backUpNow ? ButtonStyle::primary : ButtonStyle::secondary);
        }

        auto* dial = child<HealthCore>(page, "dial");
        EXPECT_EQ(dial->width(), static_cast<int>(dialSize(drive.kind)));
        // A drive without a score has its dial at 0.
        EXPECT_EQ(dial->face().shownScore, drive.score ? static_cast<double>(*drive.score) : 0.0)
            << "render runs show the final score at once";
        EXPECT_EQ(child<SmartMark>(page, "smartMark")->content(), smartMarkText(drive.smartStatus));

        // The facts, in order, as the model words them.
        std::vector<std::string> shown;
        // findChildren walks the tree in child order, so the texts keep the order in which the
        // facts were put in. A first fact with a note and a second without one give value, note,
        // value, which is how the expected list is built too.
        for (auto* widget : child<QWidget>(page, "facts")->findChildren<QWidget*>()) {
            if (auto* block = dynamic_cast<TextBlock*>(widget)) shown.push_back(block->text().toStdString());
        }
        std::vector<std::string> expected;
        for (const auto& fact : heroFacts(drive, input.lastRefresh, input.now, input.lowSpacePercent)) {
            expected.push_back(fact.value);
            if (fact.note) expected.push_back(*fact.note);
        }
        EXPECT_EQ(shown, expected);

        // Activity figures.
        const auto figures = activityFigures(drive, input.speed, input.peak);
        // Both columns hold a "live" and a "peak", so each is searched from its own root;
        // searching from the page could return the other column's figure.
        auto* read = child<QWidget>(page, "read");
        auto* write = child<QWidget>(page, "write");
        EXPECT_EQ(textOf(read, "live"), figures.read);
        EXPECT_EQ(textOf(read, "peak"), figures.readPeak);
        EXPECT_EQ(textOf(write, "live"), figures.write);
        EXPECT_EQ(textOf(write, "peak"), figures.writePeak);
        EXPECT_EQ(child<SpeedChart>(page, "chart")->samples(), input.history);
        EXPECT_EQ(page->findChild<QWidget*>("link") != nullptr, figures.header.has_value());
        EXPECT_TRUE(child<StyledButton>(page, "benchmark")->isEnabled()) << "an idle benchmark is on offer";
        EXPECT_EQ(page->findChild<QWidget*>("benchmarkPanel"), nullptr) << "no panel while idle";

        // The kind of drive decides the lower row: an internal SSD gets the writes and tip cards,
        // the others the checks and how cards. Each pair is checked for absence as well as
        // presence.
        const bool internal = drive.kind == Kind::internalSSD;
        EXPECT_EQ(page->findChild<QWidget*>("writes") != nullptr, internal);
        EXPECT_EQ(page->findChild<QWidget*>("tip") != nullptr, internal);
        EXPECT_EQ(page->findChild<QWidget*>("checks") != nullptr, !internal);
        EXPECT_EQ(page->findChild<QWidget*>("how") != nullptr, !internal);
        if (internal) {
            EXPECT_EQ(child<QWidget>(page, "writes")->width(), 457);
            EXPECT_EQ(child<QWidget>(page, "tip")->width(), 339);
            // The tip depends on the tier and on the share of swap, about 12% with the sample
            // figures (21.7 of 182.4 GB).
            const auto tip = OverviewWording::tip(drive.tier, swapPercent(input.system));
            // Title and detail form one paragraph, so its text is the two joined with nothing
            // added between them.
            EXPECT_EQ(child<LeadParagraph>(page, "tipText")->text().toStdString(), tip.title + tip.detail);
        } else {
            EXPECT_EQ(textOf(page, "howSentence"), howSentence(drive));
            EXPECT_EQ(textOf(page, "checksHeader"), checksContent(input).header);
            // The two cards share the row and its height.
            EXPECT_EQ(child<QWidget>(page, "checks")->height(), child<QWidget>(page, "how")->height());
        }
    }
}

TEST(OverviewPage, LinksLiveViewerAndBackup)
{
    // A copy, so the tier changed below does not leak into the shared samples.
    auto drive = sampleDrives()[1].drive; // an external drive: checks and how cards
    std::vector<OverviewLink> links;
    std::vector<bool> viewing;
    int backups = 0;
    OverviewActions actions;
    actions.go = [&](OverviewLink link) { links.push_back(link); };
    actions.liveViewer = [&](bool on) { viewing.push_back(on); };
    actions.openBackupSettings = [&] { ++backups; };
    // The warning tier brings up the advice row, where the backup button sits.
    drive.tier = Tier::warning;
    auto input = inputFor(drive);
    {
        // The page lives in an inner block so that its destruction, too, has been recorded before
        // the counts below are checked. The callbacks write to locals declared above it, which
        // therefore outlive it.
        auto page = std::make_unique<OverviewPage>(input, ColorScheme::light, actions);
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        EXPECT_EQ(viewing, std::vector<bool>{true});
        child<StyledButton>(page.get(), "healthData")->click();
        child<StyledButton>(page.get(), "healthReport")->click();
        child<StyledButton>(page.get(), "backup")->click();
        EXPECT_FALSE(child<StyledButton>(page.get(), "benchmark")->isEnabled()) << "no benchmark model: nothing to offer";
        page->hide();
        // Hiding is enough to withdraw the viewer; the page need not be destroyed.
        EXPECT_EQ(viewing, (std::vector<bool>{true, false}));
        page->show();
        // A new input rebuilds the cards: the old activity card leaves, the new one comes.
        page->setInput(input);
    }
    EXPECT_EQ(links, (std::vector<OverviewLink>{OverviewLink::healthData, OverviewLink::report}));
    EXPECT_EQ(backups, 1);
    ASSERT_FALSE(viewing.empty());
    EXPECT_FALSE(viewing.back()) << "a page that goes away stops being a live viewer";
    // Counts +1 for each start and -1 for each stop, so true, false, true, false gives 0. A card
    // replaced without its stop would leave the sum above zero.
    int on = 0;
    for (bool v : viewing) on += v ? 1 : -1;
    EXPECT_EQ(on, 0) << "every registration is matched by a removal";

    // Where there is no backup setting to open, the advice row keeps its advice alone.
    actions.openBackupSettings = {};
    // Never shown, yet its children can be searched: the page builds its cards when it is
    // constructed.
    OverviewPage bare(input, ColorScheme::light, actions);
    EXPECT_EQ(bare.findChild<QWidget*>("backup"), nullptr);
    EXPECT_NE(bare.findChild<QWidget*>("advice"), nullptr);
}

// "Benchmark…" offers the drive's benchmark through the page's model; the
// model's phase switches the button, the panel and the last benchmark row.
TEST(OverviewPage, BenchmarkButtonDrivesTheModel)
{
    BenchmarkTesting::ModelWorld world;
    // Launched work now waits in world.launched until the test runs it, which gives the test a
    // moment to look at the running phase.
    world.launchAtOnce = false;
    auto model = world.model();
    auto drive = BenchmarkTesting::thunderboltDrive();
    auto input = inputFor(drive);
    int viewers = 0;
    std::vector<int> panels; // the phase each panel was built for
    auto actions = everyAction();
    // A copy of the first factory, taken before the action is replaced. The new lambda calls this
    // copy; calling the action itself would recurse without end.
    const auto makePanel = actions.benchmarkPanel;
    actions.benchmarkPanel = [&](const std::shared_ptr<BenchmarkModel>& bench, const DriveSummary& shown, QWidget* parent) {
        EXPECT_EQ(bench, model);
        EXPECT_EQ(shown.id, drive.id);
        panels.push_back(static_cast<int>(bench->phase().kind));
        return makePanel(bench, shown, parent);
    };
    actions.lastBenchmark = [](const SavedBenchmark&, QWidget* parent) { return new QWidget(parent); };
    // A running balance of live viewers: 1 while one card is on screen, 0 when none is.
    actions.liveViewer = [&](bool on) { viewers += on ? 1 : -1; };

    auto page = std::make_unique<OverviewPage>(input, ColorScheme::light, actions, model);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    // Looked up anew on each use, because a phase change can rebuild the card and leave an earlier
    // pointer dangling.
    const auto button = [&] { return child<StyledButton>(page.get(), "benchmark"); };
    // No panel gives nullopt, which keeps "no panel" apart from a panel whose phase has the value
    // 0.
    const auto panelPhase = [&]() -> std::optional<int> {
        QWidget* panel = page->findChild<QWidget*>("benchmarkPanel");
        if (!panel) return std::nullopt;
        return panel->property("phase").toInt();
    };
    const auto lastRow = [&] { return page->findChild<QWidget*>("lastBenchmark") != nullptr; };

    EXPECT_TRUE(button()->isEnabled());
    EXPECT_FALSE(panelPhase());
    EXPECT_FALSE(lastRow()) << "nothing saved yet";

    // Pressed: the invitation; the button is off while it waits.
    button()->click();
    EXPECT_EQ(model->phase(), Phase::confirm());
    EXPECT_FALSE(button()->isEnabled());
    EXPECT_EQ(panelPhase(), static_cast<int>(Phase::Case::confirm));
    button()->click();
    EXPECT_EQ(panels.size(), 1U) << "a switched-off button offers nothing again";

    // "Not now": back to idle, the panel goes and the button comes back.
    model->dismiss();
    EXPECT_EQ(model->phase(), Phase::idle());
    EXPECT_FALSE(panelPhase());
    EXPECT_TRUE(button()->isEnabled());

    // A benchmark runs: one panel for the whole run, not one per test.
    button()->click();
    model->pickVolume(drive);
    ASSERT_EQ(model->phase().kind, Phase::Case::running);
    EXPECT_FALSE(button()->isEnabled());
    EXPECT_EQ(panelPhase(), static_cast<int>(Phase::Case::running));
    // Taken after the running panel was built, so that panel is the last entry counted.
    const std::size_t beforeRun = panels.size();
    {
        // The list is moved out before its tasks run: a task that launches another would otherwise
        // grow the vector being looped over. The clear() puts the moved-from list into a known
        // empty state.
        auto launched = std::move(world.launched);
        world.launched.clear();
        for (auto& task : launched) task();
    }
    // The tasks leave their results on the queue; draining it is what brings the model to done.
    world.queue.drain();
    ASSERT_EQ(model->phase(), Phase::done());
    const int running = static_cast<int>(Phase::Case::running);
    // Counting starts one entry early to include the running panel itself. With confirm, confirm,
    // running built so far, beforeRun is 3 and the count starts at index 2; a second running panel
    // would make it 2.
    EXPECT_EQ(std::count(panels.begin() + static_cast<std::ptrdiff_t>(beforeRun) - 1, panels.end(), running), 1)
        << "the tests of a run keep their panel";
    EXPECT_EQ(panelPhase(), static_cast<int>(Phase::Case::done));
    EXPECT_TRUE(button()->isEnabled()) << "after a finished benchmark it offers the benchmark again";
    EXPECT_FALSE(lastRow()) << "the results show instead of the row";
    // The recalled page further down needs this saved result, so the test stops here without it.
    ASSERT_TRUE(world.log->savedFor(drive));

    // A failing drive is refused; the refusal leaves the button on.
    auto failing = drive;
    failing.tier = Tier::failing;
    page->setInput(inputFor(failing));
    button()->click();
    EXPECT_EQ(model->phase(), Phase::refused());
    EXPECT_EQ(panelPhase(), static_cast<int>(Phase::Case::refused));
    EXPECT_TRUE(button()->isEnabled());

    // Rebuilt cards never dropped the live viewer: one card on screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewers, 1);

    // A page whose model is idle shows the saved benchmark's row, and the row
    // leaves when the saved benchmark does.
    auto second = world.model();
    // A second page over the same log with a model of its own. It is never shown, so it adds no
    // live viewer and the balance can reach 0 below while it still exists.
    OverviewPage recalled(inputFor(drive), ColorScheme::dark, actions, second);
    EXPECT_TRUE(recalled.findChild<QWidget*>("lastBenchmark") != nullptr);
    world.log->setSaved({});
    EXPECT_EQ(recalled.findChild<QWidget*>("lastBenchmark"), nullptr);

    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewers, 0);
    // The test's own pointer keeps the model alive. Nothing is asserted: a callback left behind by
    // the page would reach a destroyed object here.
    model->offer(drive); // the page has gone: nobody is told any more
}

TEST(OverviewPage, InternalCardsLeadToSwapForecastAndReport)
{
    std::vector<OverviewLink> links;
    OverviewActions actions;
    actions.go = [&](OverviewLink link) { links.push_back(link); };
    auto input = inputFor(sampleDrives()[0].drive);
    // Half of all writes being swap, 91.2 of 182.4 GB, turns the tip into the swap tip. Its button
    // then leads to the same page as "See swap", hence two swap links in a row.
    input.system.swapOutBytesSinceBoot = input.system.writtenSinceBootBytes / 2; // swap case: "See swap →"
    OverviewPage page(input, ColorScheme::dark, actions);
    child<StyledButton>(&page, "seeSwap")->click();
    child<StyledButton>(&page, "tipButton")->click();
    child<StyledButton>(&page, "share")->click();
    EXPECT_EQ(links, (std::vector<OverviewLink>{OverviewLink::swap, OverviewLink::swap, OverviewLink::report}));
}

TEST(OverviewPage, HeroOnlyEndsAfterTheHero)
{
    for (const auto& sample : sampleDrives()) {
        // The names looked for cover both kinds of drive: "checks" belongs to external drives and
        // "writes" to the internal one, so each sample has a card that could wrongly appear.
        auto input = inputFor(sample.drive);
        input.heroOnly = true;
        OverviewPage page(input, ColorScheme::light, {});
        EXPECT_EQ(page.findChild<QWidget*>("activity"), nullptr) << sample.name;
        EXPECT_EQ(page.findChild<QWidget*>("checks"), nullptr) << sample.name;
        EXPECT_EQ(page.findChild<QWidget*>("writes"), nullptr) << sample.name;
        EXPECT_NE(page.findChild<QWidget*>("hero"), nullptr) << sample.name;
    }
}

TEST(SpeedChart, PaintsNothingBelowTwoSamplesAndLinesAbove)
{
    const Palette palette(ColorScheme::light);
    const auto paint = [&](const std::vector<LiveSpeed>& samples) {
        QImage image(200, 84, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintSpeedChart(painter, QRectF(0, 0, 200, 84), samples, palette);
        // Ends the painting before the image is returned, so no painter is still active on it when
        // it is handed over.
        painter.end();
        return image;
    };
    // QImage compares size, format and pixels, so the blank needs the same format and the same
    // fill as the painted images.
    QImage blank(200, 84, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    EXPECT_EQ(paint({}), blank);
    // One sample gives a single point, and a line needs two.
    EXPECT_EQ(paint({{100e6, 100e6}}), blank);
    const QImage idle = paint(std::vector<LiveSpeed>(60, LiveSpeed{}));
    EXPECT_NE(idle, blank);
    // Flat at zero: the lines lie 2 pt above the bottom, nothing higher up.
    EXPECT_GT(idle.pixelColor(100, 82).alpha(), 0);
    EXPECT_EQ(idle.pixelColor(100, 40).alpha(), 0);
}

TEST(ChecksCard, ReadingDatesShowTimeTodayAndDayOtherwise)
{
    const Support::Date now = at(12);
    // The colon is the sign of a clock time. A reading from 48 hours earlier falls on another day
    // in any time zone and must show none.
    EXPECT_EQ(readingDateText(now - std::chrono::minutes(5), now).contains(':'), true);
    const QString older = readingDateText(now - std::chrono::hours(48), now);
    EXPECT_FALSE(older.contains(':'));
    EXPECT_FALSE(older.isEmpty());
}

TEST(AdvicePopover, RendersTheAdviceOfTheTierInBothThemes)
{
    const QString folder = QDir::current().absoluteFilePath("overview-renders");
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const Palette palette(scheme);
        const QString themeFolder = folder + (scheme == ColorScheme::light ? "/lab" : "/void");
        ASSERT_TRUE(QDir().mkpath(themeFolder));
        for (const Tier tier : {Tier::warning, Tier::failing}) {
            // Parent and owner of the popover, so it has to live until the picture is taken.
            QWidget host;
            QWidget* popover = makeAdvicePopover(tier, palette, &host);
            // The popover is never shown, so its layout has to be applied by hand before its width
            // is read or its picture sized.
            popover->adjustSize();
            EXPECT_EQ(popover->width(), 280);
            std::vector<std::string> texts;
            for (auto* widget : popover->findChildren<QWidget*>()) {
                if (auto* block = dynamic_cast<TextBlock*>(widget)) texts.push_back(block->text().toStdString());
            }
            const auto advice = OverviewWording::advice(tier);
            // The whole list is compared: title first, then text, and no further text block.
            EXPECT_EQ(texts, (std::vector<std::string>{advice.title, advice.text}));
            QImage image(popover->size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(palette.window);
            // Unlike the page's frame, the popover is drawn with its window background included.
            popover->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
            const QString name = tier == Tier::warning ? "advice-warning.png" : "advice-failing.png";
            EXPECT_TRUE(image.save(themeFolder + "/" + name));
        }
    }
}
