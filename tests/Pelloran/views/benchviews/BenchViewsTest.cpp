#include "Pelloran/views/benchviews/BenchFinish.h"
#include "Pelloran/views/benchviews/BenchInvite.h"
#include "Pelloran/views/benchviews/BenchResults.h"
#include "Pelloran/views/benchviews/BenchRunning.h"
#include "Pelloran/views/benchviews/BenchmarkLinkHook.h"
#include "Pelloran/views/benchviews/BenchmarkSection.h"
#include "Pelloran/views/benchviews/BenchmarkShareCard.h"

#include "Pelloran/rules/benchmark/BenchmarkTestSupport.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "DriveKit/text/HealthText.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/views/benchviews/SpeedDial.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/RenderChecks.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/window/Leaving.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Support/Clock.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

using namespace Pelloran;
using namespace BenchmarkTesting;
using namespace std::chrono_literals;
using Case = BenchmarkModel::Phase::Case;

namespace {

// A drive page's benchmark: the model of a scripted world and the section that shows it.
struct Page {
    ModelWorld world;
    std::shared_ptr<BenchmarkModel> model = world.model();
    DriveSummary drive = thunderboltDrive();
    std::vector<std::string> announced;
    BenchViewHooks hooks;

    Page()
    {
        drive.space = FreeSpace{500'000'000'000, 1'000'000'000'000};
        hooks.now = [clock = world.clock] { return clock->now(); };
        hooks.announce = [this](const std::string& words) { announced.push_back(words); };
    }

    // Runs a whole benchmark on the scripted storage, its reports delivered as the main thread would.
    void runBenchmark()
    {
        model->start("/Volumes/Studio", drive, 8 * 1024 * 1024, 0.01);
        world.queue.drain();
        // The finish clock starts at the finish date, which is kept in whole seconds.
        if (model->ranAt()) world.clock->setNow(*model->ranAt());
    }
};

template <class T>
T* child(QWidget& parent, const char* name)
{
    return parent.findChild<T*>(QString::fromLatin1(name));
}

void click(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    button->click();
    QApplication::processEvents();
}

} // namespace

TEST(BenchmarkSection, OneViewPerPhaseKind)
{
    Page page;
    BenchmarkSection section(page.model, page.drive, ColorScheme::dark, page.hooks, true);
    EXPECT_FALSE(section.isVisibleTo(nullptr));
    EXPECT_EQ(section.phaseView(), nullptr);

    page.model->offer(page.drive);
    ASSERT_NE(section.phaseView(), nullptr);
    EXPECT_EQ(section.phaseView()->objectName(), "benchInvite");
    EXPECT_TRUE(section.isVisibleTo(nullptr));

    // Not now: back to idle on a model that never finished a benchmark.
    click(static_cast<BenchInvite*>(section.phaseView())->notNowButton());
    EXPECT_EQ(page.model->phase().kind, Case::idle);
    EXPECT_EQ(section.phaseView(), nullptr);

    // A whole run: the run view while it runs, the result once done.
    page.model->offer(page.drive);
    page.model->start("/Volumes/Studio", page.drive, 8 * 1024 * 1024, 0.01);
    // Launched at once on this thread: the reports wait on the queue.
    ASSERT_EQ(page.model->phase().kind, Case::running);
    QWidget* running = section.phaseView();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->objectName(), "benchRunning");
    page.world.queue.drain();
    ASSERT_EQ(page.model->phase().kind, Case::done);
    ASSERT_NE(section.phaseView(), nullptr);
    EXPECT_EQ(section.phaseView()->objectName(), "benchFinish");
    EXPECT_EQ(page.world.log->saved().byDrive.size(), 1u);
    EXPECT_EQ(page.world.script.removed, 1); // the test file is gone

    // Done leaves the result for idle; the section goes.
    auto* finish = static_cast<BenchFinish*>(section.phaseView());
    click(finish->results()->doneButton());
    EXPECT_EQ(page.model->phase().kind, Case::idle);
    EXPECT_EQ(section.phaseView(), nullptr);
}

TEST(BenchmarkSection, TheLeavingAndTheEnteringViewOverlapAtTheTopLeft)
{
    struct Way {
        bool reduce;
        Motion::Spring spring;
        double offsetY; // where the leaving view goes, downwards positive
    };
    const Way ways[] = {{false, Motion::smooth, 6}, {true, Motion::quick, 0}};
    for (const Way& c : ways) {
        SCOPED_TRACE(c.reduce ? "reduced motion" : "full motion");
        Support::ManualClock clock;
        const ScopedAnimationClock animations(clock);
        Page page;
        BenchmarkSection section(page.model, page.drive, ColorScheme::dark, page.hooks, c.reduce);
        section.resize(720, 600);
        section.show();
        page.model->offer(page.drive);
        QApplication::processEvents();
        QWidget* invite = section.phaseView();
        ASSERT_NE(invite, nullptr);
        EXPECT_EQ(section.leavingView(), nullptr) << "the first view only enters";

        page.model->start("/Volumes/Studio", page.drive, 8 * 1024 * 1024, 0.01);
        ASSERT_EQ(section.phaseView()->objectName(), "benchRunning");
        Leaving* leaving = section.leavingView();
        ASSERT_NE(leaving, nullptr) << "the invitation leaves as a picture";
        EXPECT_EQ(leaving->geometry().topLeft(), QPoint(0, 14 + 18)) << "over the invitation's place, under the hairline";
        EXPECT_EQ(leaving->way().offsetY, c.offsetY);
        EXPECT_EQ(leaving->way().spring.responseSeconds, c.spring.responseSeconds);

        clock.advance(80ms);
        EXPECT_NEAR(leaving->progress(), c.spring.progress(0.08), 1e-9);
        const Leaving::Look look = Leaving::look(leaving->progress(), leaving->way().offsetY);
        EXPECT_NEAR(look.offsetY, c.offsetY * c.spring.progress(0.08), 1e-9);
        EXPECT_GT(look.opacity, 0);

        clock.advance(2s);
        EXPECT_TRUE(leaving->finished());
        QApplication::processEvents(); // the run view is laid out and shown

        // Done: the run view leaves the same way, under the result.
        page.world.queue.drain();
        ASSERT_EQ(section.phaseView()->objectName(), "benchFinish");
        ASSERT_NE(section.leavingView(), nullptr);
        EXPECT_EQ(section.leavingView()->way().offsetY, c.offsetY);
        section.hide();
    }
}

TEST(BenchmarkSection, NoticesOfRefusalAndStop)
{
    Page page;
    BenchmarkSection section(page.model, page.drive, ColorScheme::light, page.hooks, true);
    auto failing = page.drive;
    failing.tier = Tier::failing;
    page.model->offer(failing);
    ASSERT_NE(section.phaseView(), nullptr);
    auto buttons = section.phaseView()->findChildren<StyledButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->content().title, "OK");
    click(buttons[0]);
    EXPECT_EQ(page.model->phase().kind, Case::idle);

    // A full volume stops the benchmark; the notice stays while its text changes.
    page.world.folders->space = FreeSpace{1'000'000'000, 2'000'000'000};
    page.model->start("/Volumes/Studio", page.drive);
    ASSERT_EQ(page.model->phase().kind, Case::failed);
    QWidget* notice = section.phaseView();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->objectName(), "benchNotice");
    const QString first = static_cast<BenchNotice*>(notice)->text();
    page.world.folders->space = FreeSpace{1'500'000'000, 2'000'000'000};
    page.model->start("/Volumes/Studio", page.drive);
    EXPECT_EQ(section.phaseView(), notice);
    EXPECT_NE(static_cast<BenchNotice*>(notice)->text(), first);
    EXPECT_TRUE(static_cast<BenchNotice*>(notice)->text().contains("1.5\u00A0GB"));
    buttons = notice->findChildren<StyledButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->content().title, "OK");
    EXPECT_EQ(buttons[1]->content().title, "Try again");
    // Try again asks for a folder and runs.
    page.world.folders->space = FreeSpace{500'000'000'000, 1'000'000'000'000};
    page.world.launchAtOnce = false;
    click(buttons[1]);
    EXPECT_EQ(page.world.pickerRequests.size(), 1u);
    EXPECT_EQ(page.model->phase().kind, Case::running);
    EXPECT_EQ(page.world.launched.size(), 1u);
}

TEST(BenchFinish, ShowFollowsTheFinishClock)
{
    struct Step {
        const char* what;
        Support::Duration shownAfter;
        bool reduce;
        bool plays;
        bool announces;
    };
    const Step steps[] = {
        {"at once", 200ms, false, true, true},
        {"two seconds late", 2s, false, true, false},
        {"after the show", 10s, false, false, false},
        {"reduced motion", 200ms, true, false, true},
    };
    for (const Step& step : steps) {
        Page page;
        page.runBenchmark();
        ASSERT_EQ(page.model->phase().kind, Case::done) << step.what;
        page.world.clock->advance(step.shownAfter);
        BenchFinish finish(page.model, page.drive, Palette(ColorScheme::dark), true, step.reduce, page.hooks);
        finish.setAttribute(Qt::WA_DontShowOnScreen);
        finish.resize(760, 420);
        finish.show();
        const double t = finish.results()->t();
        EXPECT_EQ(std::isfinite(t), step.plays) << step.what;
        if (step.plays) {
            EXPECT_NEAR(t, std::chrono::duration<double>(step.shownAfter).count(), 1e-6) << step.what;
        }
        EXPECT_EQ(finish.announced(), step.announces) << step.what;
        EXPECT_EQ(page.announced.size(), step.announces ? 1u : 0u) << step.what;
        if (step.announces) {
            EXPECT_EQ(page.announced[0].rfind("Benchmark finished. ", 0), 0u) << step.what;
        }
        // Past the show's length every frame draws the final picture.
        page.world.clock->advance(5s);
        finish.tick();
        EXPECT_TRUE(std::isinf(finish.results()->t())) << step.what;
    }
    EXPECT_DOUBLE_EQ(BenchFinish::clockAt(-1, 4), 0);
    EXPECT_DOUBLE_EQ(BenchFinish::clockAt(3.9, 4), 3.9);
    EXPECT_TRUE(std::isinf(BenchFinish::clockAt(4, 4)));
    EXPECT_TRUE(std::isinf(BenchFinish::clockAt(0, BenchFinish::showLength(BenchVerdict::Level::none))));
}

TEST(BenchFinish, RunAgainAndShare)
{
    Page page;
    std::vector<SavedBenchmark> shared;
    page.hooks.shareControl = [&](const SavedBenchmark& saved, QWidget* parent) -> QWidget* {
        shared.push_back(saved);
        return new QWidget(parent);
    };
    page.runBenchmark();
    BenchFinish finish(page.model, page.drive, Palette(ColorScheme::light), false, true, page.hooks);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0], page.world.log->savedFor(page.drive, {page.drive}));
    EXPECT_NE(finish.results()->shareControl(), nullptr);

    // Run again with the picker cancelled: the same result stays.
    const auto ranAt = page.model->ranAt();
    page.world.pickedFolder.reset();
    click(finish.results()->runAgainButton());
    EXPECT_EQ(page.model->phase().kind, Case::done);
    EXPECT_EQ(page.model->ranAt(), ranAt);

    // A result that measured nothing is not shared.
    Page empty;
    empty.hooks.shareControl = page.hooks.shareControl;
    empty.model->offer(empty.drive);
    empty.model->finish(BenchRuns{}, empty.drive);
    BenchFinish nothing(empty.model, empty.drive, Palette(ColorScheme::light), false, true, empty.hooks);
    EXPECT_EQ(nothing.results()->shareControl(), nullptr);
    EXPECT_EQ(shared.size(), 1u);
}

TEST(BenchmarkLinkHook, OffersTheBenchmarkOfItsOwnDrive)
{
    Page page;
    BenchmarkLinks links;
    QWidget card;
    card.setAttribute(Qt::WA_DontShowOnScreen);
    BenchmarkLinkHook hook(card, page.drive, page.model, links, page.hooks.now);
    const auto now = page.world.clock->now();

    // Pending before the page shows: claimed when it does.
    links.setRequest(BenchmarkLinks::Request{page.drive.listKey(), now});
    EXPECT_EQ(page.model->phase().kind, Case::idle);
    card.show();
    QApplication::processEvents();
    EXPECT_EQ(page.model->phase().kind, Case::confirm);
    EXPECT_FALSE(links.request());

    // Another drive's request waits for its page, also that of a drive
    // reporting this one's id in another row (identical drives can share a serial).
    page.model->dismiss();
    links.setRequest(BenchmarkLinks::Request{ListKey("disk9"), now});
    EXPECT_EQ(page.model->phase().kind, Case::idle);
    EXPECT_TRUE(links.request());
    DriveSummary twin = page.drive;
    twin.usbKey = "0x9900000-" + std::to_string(twin.capacityBytes);
    ASSERT_NE(twin.listKey(), page.drive.listKey());
    links.setRequest(BenchmarkLinks::Request{twin.listKey(), now});
    EXPECT_EQ(page.model->phase().kind, Case::idle);
    EXPECT_TRUE(links.request());

    // On screen: a request for this drive is offered at once; a stale one is dropped.
    links.setRequest(BenchmarkLinks::Request{page.drive.listKey(), now - 121s});
    EXPECT_EQ(page.model->phase().kind, Case::idle);
    EXPECT_FALSE(links.request());
    links.setRequest(BenchmarkLinks::Request{page.drive.listKey(), now});
    EXPECT_EQ(page.model->phase().kind, Case::confirm);

    // A failing drive's link shows the refusal.
    auto failing = page.drive;
    failing.tier = Tier::failed;
    hook.setDrive(failing);
    page.model->dismiss();
    links.setRequest(BenchmarkLinks::Request{page.drive.listKey(), now + 1s});
    EXPECT_EQ(page.model->phase().kind, Case::refused);
}

// In Arabic the running view mirrors as the invitation and the finish do:
// the dial stands at the right, drawn as it is elsewhere (its scale still
// runs clockwise); the run line starts at the column's right edge; the tests
// are listed in running order from there; the progress bar fills from the
// right.
TEST(BenchRunning, LaysOutFromTheLeadingEdge)
{
    TestSupport::ScopedLocale arabic("ar_EG");
    RenderRun::Scoped renderRun(true);
    constexpr int width = 760;
    struct Shown {
        ModelWorld world;
        std::unique_ptr<BenchRunning> view;
        QImage image;
    };
    const auto show = [&](Shown& shown, Qt::LayoutDirection direction) {
        auto model = BenchmarkModel::sample(BenchmarkModel::Sample::running, shown.world.services());
        shown.view = std::make_unique<BenchRunning>(model, thunderboltDrive(), Palette(ColorScheme::light), false, true);
        shown.view->setLayoutDirection(direction);
        shown.view->setAttribute(Qt::WA_DontShowOnScreen);
        shown.view->resize(width, shown.view->heightForWidth(width));
        shown.view->show();
        QApplication::processEvents();
        shown.image = QImage(shown.view->size(), QImage::Format_ARGB32_Premultiplied);
        shown.image.fill(Qt::white);
        shown.view->render(&shown.image);
    };
    const RenderChecks::ScopedLayoutDirection arabicLayout(Qt::RightToLeft);
    Shown leftToRight, rightToLeft;
    show(leftToRight, Qt::LeftToRight);
    show(rightToLeft, Qt::RightToLeft);
    const int dialWidth = static_cast<int>(SpeedDial::width);
    const int dialHeight = static_cast<int>(SpeedDial::height);
    const double columnEdge = width - SpeedDial::width - 28;

    EXPECT_EQ(rightToLeft.image.copy(width - dialWidth, 0, dialWidth, dialHeight), leftToRight.image.copy(0, 0, dialWidth, dialHeight))
        << "the dial at the right, drawn as it is at the left";

    // The tests' names, in running order from the column's leading edge:
    // the words drawn on the list's line, in groups apart by more than a
    // space, read from the right.
    const auto runs = TextFitAudit::drawn(*rightToLeft.view);
    const double listMiddle = 8 + QFontMetricsF(Fonts::system(22, FontWeight::light)).height() + 6 +
                              QFontMetricsF(Fonts::system(13.5, FontWeight::regular)).height() + 14 +
                              QFontMetricsF(Fonts::system(12, FontWeight::regular)).height() / 2;
    std::vector<TextFitAudit::Drawn> words;
    for (const auto& run : runs) {
        if (std::abs(run.rect.center().y() - listMiddle) < 4 && run.rect.right() < columnEdge + 1) words.push_back(run);
    }
    std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.rect.right() > b.rect.right(); });
    std::vector<std::string> names;
    double groupLeft = std::numeric_limits<double>::infinity();
    for (const auto& word : words) {
        QString text = word.text;
        text.remove(QChar(0x200F));
        if (names.empty() || groupLeft - word.rect.right() > 8) names.push_back(text.trimmed().toStdString());
        else names.back() += " " + text.trimmed().toStdString();
        groupLeft = word.rect.left();
    }
    std::vector<std::string> expected;
    for (const int test : Bench::order) expected.push_back(BenchVerdict::shortName(test));
    EXPECT_EQ(names, expected) << "the tests from the right, in running order";
    // The run line ends at the column's right edge.
    const double runLineBottom = 8 + QFontMetricsF(Fonts::system(22, FontWeight::light)).height();
    double lineRight = 0;
    for (const auto& run : runs) {
        if (run.rect.center().y() < runLineBottom && run.rect.left() < columnEdge) lineRight = std::max(lineRight, run.rect.right());
    }
    EXPECT_NEAR(lineRight, columnEdge, 2) << "the run line";

    // The progress bar, 4 pt high under the test list: the same colours at
    // mirrored places, the fill at the right.
    const double bar = 8 + QFontMetricsF(Fonts::system(22, FontWeight::light)).height() + 6 +
                       QFontMetricsF(Fonts::system(13.5, FontWeight::regular)).height() + 14 +
                       QFontMetricsF(Fonts::system(12, FontWeight::regular)).height() + 14 + 2;
    const int left = dialWidth + 28;
    for (int x = left + 4; x < width - 4; x += 24) {
        const QColor ltr = leftToRight.image.pixelColor(x, static_cast<int>(bar));
        const QColor rtl = rightToLeft.image.pixelColor(width - 1 - x, static_cast<int>(bar));
        EXPECT_LE(std::abs(ltr.red() - rtl.red()) + std::abs(ltr.green() - rtl.green()) + std::abs(ltr.blue() - rtl.blue()), 24)
            << "the bar at " << x - left << " pt from its leading end";
    }
}

// The verdict's symbol stands before its headline, at the leading edge: at
// the left in English, at the right in Arabic, drawn the same.
TEST(BenchResults, TheHeadlinesSymbolStandsAtItsLeadingEdge)
{
    RenderRun::Scoped renderRun(true);
    const auto runs = BenchRuns::fromLists({{1500, 1480, 1520}, {1200, 1190, 1210}, {60, 62, 61}, {120, 118, 121}});
    const auto headline = [&](const char* locale, Qt::LayoutDirection direction) {
        TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection layout(direction);
        const BenchVerdict verdict(runs, 2000, std::string("Thunderbolt"), std::nullopt);
        EXPECT_EQ(verdict.level, BenchVerdict::Level::solid);
        BenchResults results(runs, verdict, 2000, Palette(ColorScheme::light), false, 10, {});
        results.setAttribute(Qt::WA_DontShowOnScreen);
        results.resize(760, 420);
        results.show();
        QApplication::processEvents();
        auto* row = results.findChild<QWidget*>("headline");
        QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        row->render(&image);
        return image;
    };
    const QImage english = headline("en_US", Qt::LeftToRight);
    const QImage arabic = headline("ar_EG", Qt::RightToLeft);
    // The symbol is 18.4 pt wide; the words begin 9 pt past it.
    constexpr int symbol = 20;
    const auto ink = [](const QImage& image, int left) { return RenderChecks::inkSpan(image.copy(left, 0, symbol, image.height())); };
    EXPECT_GE(ink(english, 0).right, 0) << "the symbol at the left in English";
    EXPECT_GE(ink(arabic, arabic.width() - symbol).right, 0) << "the symbol at the right in Arabic";
    EXPECT_EQ(ink(arabic, 0).right, -1) << "nothing at the left in Arabic: the words end short of it";
}

// The caption under the dial writes the speed unit as the language writes
// it beside the tiles ("Mo/s" in French), never in capitals: only the
// test's name is set in capitals ("Mo/s · LECT. SÉQ."). The same in every
// view with a dial: the invitation without a link, the run, the results
// and the share card.
TEST(BenchmarkViews, TheDialsUnitIsTheLanguagesOwn)
{
    RenderRun::Scoped renderRun(true);
    for (const char* locale : {"en_US", "fr_FR", "de_DE"}) {
        TestSupport::ScopedLocale language(locale);
        const QString unit = QString::fromStdString(DriveKit::HealthText::speedUnit());
        const auto read = [](QWidget& view) {
            QString all;
            for (const auto& run : TextFitAudit::drawn(view)) all += run.text + QLatin1Char('\n');
            return all;
        };
        std::vector<std::pair<std::string, QString>> shown;
        for (const auto sample : {BenchmarkModel::Sample::invite, BenchmarkModel::Sample::running, BenchmarkModel::Sample::jackpot}) {
            ModelWorld world;
            auto model = BenchmarkModel::sample(sample, world.services());
            DriveSummary drive = thunderboltDrive();
            // Without a link the invitation's dial shows the unit alone.
            if (sample == BenchmarkModel::Sample::invite) drive.ceilingMBps.reset();
            drive.space = FreeSpace{500'000'000'000, 1'000'000'000'000};
            BenchViewHooks hooks;
            hooks.now = [clock = world.clock] { return clock->now(); };
            BenchmarkSection section(model, drive, ColorScheme::dark, hooks, true);
            section.setAttribute(Qt::WA_DontShowOnScreen);
            section.resize(760, section.layout()->totalHeightForWidth(760));
            section.show();
            QApplication::processEvents();
            shown.emplace_back("sample " + std::to_string(int(sample)), read(section));
        }
        SavedBenchmark saved;
        saved.driveKey = "nvme-SN-1";
        saved.driveName = "Studio SSD";
        saved.connection = "Thunderbolt";
        saved.ceilingMBps = 1674;
        saved.date = BenchmarkModel::sampleDate();
        saved.runs = BenchRuns::fromLists({{1571, 1580, 1589}, {1402, 1431, 1388}, {43, 45, 44}, {98, 104, 92}});
        BenchmarkShareCard card({saved, "1.0 (1)", saved.date, true});
        card.resize(BenchmarkShareCard::width, BenchmarkShareCard::height);
        shown.emplace_back("the share card", read(card));
        const QString caption = unit + QStringLiteral(" \u00B7 ");
        for (const auto& [what, text] : shown) {
            EXPECT_FALSE(text.contains(unit.toUpper())) << locale << ", " << what << ": the unit in capitals";
            EXPECT_TRUE(text.contains(unit)) << locale << ", " << what;
            if (what != "sample 0") {
                EXPECT_TRUE(text.contains(caption)) << locale << ", " << what << ": " << text.toStdString();
            }
        }
    }
}

// The benchmark's share image is laid out as the results on screen are: in
// Arabic from the right, each tile's average at the right with its unit
// after it to the left, as every figure with its unit reads there; in
// either direction all of it on the card.
TEST(BenchmarkViews, RenderEveryPhaseInBothThemes)
{
    RenderRun::Scoped renderRun(true);
    const QString folder = QDir::current().absoluteFilePath("benchmark-renders");
    const auto drives = std::vector<DriveSummary>{thunderboltDrive(), thunderboltDrive(), usbDrive()};
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString themeFolder = folder + (scheme == ColorScheme::light ? "/lab" : "/void");
        ASSERT_TRUE(QDir().mkpath(themeFolder));
        for (const auto sample : BenchmarkModel::allSamples) {
            ModelWorld world;
            auto model = BenchmarkModel::sample(sample, world.services());
            model->setLog(world.log);
            DriveSummary drive = BenchmarkModel::sampleDrive(sample, drives);
            BenchViewHooks hooks;
            hooks.now = [clock = world.clock] { return clock->now(); };
            hooks.shareControl = [scheme](const SavedBenchmark&, QWidget* parent) -> QWidget* {
                return new StyledButton(ButtonContent::symbolAndTitle("square.and.arrow.up", "Share result\u2026"),
                                        ButtonStyle::secondary, false, scheme, parent);
            };
            BenchmarkSection section(model, drive, scheme, hooks, true);
            section.setAttribute(Qt::WA_DontShowOnScreen);
            section.resize(760, section.layout()->totalHeightForWidth(760));
            section.show();
            QApplication::processEvents();
            section.resize(760, section.layout()->totalHeightForWidth(760));
            QApplication::processEvents();
            // The hairline and its spacing, then the phase view.
            ASSERT_NE(section.phaseView(), nullptr) << int(sample);
            EXPECT_GT(section.height(), 14 + 18 + 30) << int(sample);
            QImage image(section.size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            // The card the section lies on: the panel over the window's colour.
            image.fill(Palette(scheme).window);
            {
                QPainter painter(&image);
                painter.fillRect(QRectF(QPointF(0, 0), QSizeF(section.size())), Palette(scheme).panel);
            }
            // No keyboard focus ring in the picture.
            if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
            section.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            const char* names[] = {"invite", "invite-no-volume", "running", "jackpot", "solid", "gentle", "refused", "failed"};
            EXPECT_TRUE(image.save(themeFolder + "/" + names[int(sample)] + ".png"));
        }
    }
    SavedBenchmark saved;
    saved.driveKey = "nvme-SN-1";
    saved.driveName = "Studio SSD";
    saved.model = "Samsung SSD 980 PRO 2TB";
    saved.connection = "Thunderbolt";
    saved.link = "PCIe 3.0 \u00D72";
    saved.ceilingMBps = 1674;
    saved.date = BenchmarkModel::sampleDate();
    saved.runs = BenchRuns::fromLists({{1571, 1580, 1589}, {1402, 1431, 1388}, {43, 45, 44}, {98, 104, 92}});
    EXPECT_TRUE(BenchmarkShareCard::render({saved, "1.0 (1)", saved.date, true}).save(folder + "/share-jackpot.png"));
    saved.ceilingMBps.reset();
    saved.runs = BenchRuns::fromLists({{121, 118, 126}, {97, 112, 104}, {6.2, 6.0, 6.5}, {11, 13, 12}});
    EXPECT_TRUE(BenchmarkShareCard::render({saved, "1.0 (1)", saved.date, true}).save(folder + "/share-plain.png"));
}
