#include "Pelloran/views/overview/OverviewPage.h"
#include "Pelloran/views/window/RenderRun.h"

#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/HealthCore.h"
#include "Pelloran/views/kit/Motion.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/rules/model/OverviewWording.h"
#include "Pelloran/views/overview/DateText.h"
#include "Pelloran/views/overview/DriveCards.h"
#include "Pelloran/views/overview/OverviewHero.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Pelloran/views/overview/SpeedChart.h"
#include "Pelloran/views/window/Enter.h"
#include "Pelloran/RenderChecks.h"
#include "TestSupport/TestSupport.h"

#include "Pelloran/SampleDrives.h"
#include "DriveKit/model/LinkInfo.h"
#include "Pelloran/rules/benchmark/BenchmarkTestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

using namespace Pelloran;
using Kind = DriveSummary::Kind;
using Phase = BenchmarkModel::Phase;

namespace {

using PelloranTesting::Sample;

// The drives the renders show, taken from the read pass over the fixture machines.
const std::vector<Sample>& sampleDrives() { return PelloranTesting::fixtureSamples(); }

Support::Date at(int hours) { return Support::Date{} + std::chrono::hours(24 * 365 * 56) + std::chrono::hours(hours); }

// A lively second of a drive: a history with a burst of writes and a read spike.
OverviewInput inputFor(const DriveSummary& drive)
{
    OverviewInput input;
    input.drive = drive;
    input.now = at(20);
    input.lastRefresh = input.now - std::chrono::minutes(3);
    for (int i = 0; i < 60; ++i) {
        const double t = i;
        input.history.push_back({40e6 + 30e6 * std::sin(t / 5) * std::sin(t / 5), i > 30 && i < 44 ? 120e6 : 8e6});
    }
    input.history[50].read = 310e6;
    input.speed = input.history.back();
    input.peak = {310e6, 120e6};
    input.system.writtenSinceBootBytes = 182'400'000'000;
    input.system.swapOutBytesSinceBoot = 21'700'000'000;
    input.system.selfWrittenBytes = 1'200'000'000;
    input.system.bootDate = at(-30);
    const char* tiers[] = {"healthy", "healthy", "watch", "watch", "warning"};
    for (int i = 0; i < 5; ++i) {
        Reading reading;
        reading.driveID = drive.id;
        reading.date = at(-60 + 14 * i);
        reading.tier = tiers[i];
        if (drive.lifeLeft) reading.lifeLeft = *drive.lifeLeft + 4 - i;
        input.readings.push_back(reading);
    }
    return input;
}

// What a host that has every action gives the page; the benchmark panel is
// a stand-in that says which phase it was built for.
OverviewActions everyAction()
{
    OverviewActions actions;
    actions.openBackupSettings = [] {};
    actions.benchmarkPanel = [](const std::shared_ptr<BenchmarkModel>& model, const DriveSummary&, QWidget* parent) {
        auto* panel = new QWidget(parent);
        panel->setProperty("phase", static_cast<int>(model->phase().kind));
        panel->setFixedHeight(40);
        return panel;
    };
    return actions;
}

// The page on the window's colour with a margin, as the main window shows it.
// Drawn as a render run draws it unless `renderRun` is false: then the page
// is shown as on screen, its entrance starting as it comes up.
class Frame : public QWidget {
public:
    Frame(OverviewInput input, ColorScheme scheme, OverviewActions actions = everyAction(), bool renderRun = true)
        : palette_(scheme)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(32, 32, 32, 32);
        page = new OverviewPage(std::move(input), scheme, std::move(actions), world_.model(), this);
        page->setRenderRun(renderRun);
        page->setFixedWidth(OverviewPage::contentWidth);
        column->addWidget(page);
        setAttribute(Qt::WA_DontShowOnScreen);
        show();
        QApplication::processEvents();
        const int width = OverviewPage::contentWidth + 64;
        resize(width, column->totalHeightForWidth(width));
        QApplication::processEvents();
        // The picture ends under the lowest block the page shows.
        int bottom = 0;
        for (QWidget* widget : page->findChildren<QWidget*>()) {
            if (widget->isVisible()) bottom = std::max(bottom, widget->mapTo(page, QPoint(0, widget->height())).y());
        }
        resize(width, bottom + 64);
        QApplication::processEvents();
    }

    ~Frame() override { delete page; }

    QImage picture()
    {
        QImage image(size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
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
    T* found = dynamic_cast<T*>(root->findChild<QWidget*>(QString::fromLatin1(name)));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

std::string textOf(QWidget* root, const char* name)
{
    QWidget* found = root->findChild<QWidget*>(QString::fromLatin1(name));
    if (auto* line = dynamic_cast<PlainLine*>(found)) return line->text().toStdString();
    if (auto* block = dynamic_cast<TextBlock*>(found)) return block->text().toStdString();
    if (auto* label = dynamic_cast<QLabel*>(found)) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        return label->text().toStdString();
    }
    ADD_FAILURE() << "no text named " << name;
    return {};
}

// A text as it reads: the no-break spaces and word joiners that hold a value
// together read as the plain spaces they stand for.
std::string readAs(const QString& text)
{
    QString read = text;
    read.replace(QChar(0x00A0), QLatin1Char(' ')).remove(QChar(0x2060));
    // The isolates that keep each part of a right-to-left value whole.
    for (const char16_t mark : {u'\u2066', u'\u2067', u'\u2068', u'\u2069'}) read.remove(QChar(mark));
    return read.toStdString();
}

} // namespace

// The hero's facts as laid out on the page, in languages whose values run
// longer than their captions: a value's lines break only between its parts
// ("412,3 GB ·" over "41 %"), never inside a figure, a range or its unit
// ("14– / 20+ ans", "14–20+ / años").
TEST(OverviewPage, HeroFactValuesBreakOnlyBetweenTheirParts)
{
    const std::string separator = " \u00B7 ";
    for (const char* locale : {"fr_FR", "es_ES", "de_DE", "en_US", "ar_EG"}) {
        TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection direction(std::string(locale) == "ar_EG" ? Qt::RightToLeft
                                                                                         : Qt::LeftToRight);
        for (const auto& sample : sampleDrives()) {
            const auto input = inputFor(sample.drive);
            Frame frame(input, ColorScheme::dark);
            std::vector<std::string> values;
            for (const auto& fact : heroFacts(input.drive, input.lastRefresh, input.now, input.lowSpacePercent)) {
                values.push_back(readAs(QString::fromStdString(fact.value)));
            }
            int checked = 0;
            for (auto* widget : child<QWidget>(frame.page, "facts")->findChildren<QWidget*>()) {
                auto* block = dynamic_cast<TextBlock*>(widget);
                if (!block || std::find(values.begin(), values.end(), readAs(block->text())) == values.end()) continue;
                ++checked;
                const std::string value = readAs(block->text());
                // Each line is a run of whole parts; a line that stops before the value's end ends with the dot.
                std::string joined;
                for (const QString& shownLine : block->shownLines(block->width())) {
                    std::string line = readAs(shownLine);
                    const bool dotted = line.size() >= 3 && line.ends_with(" \u00B7");
                    if (dotted) line.resize(line.size() - 3);
                    const bool wholeParts = value == line || value.starts_with(line + separator) ||
                                            value.ends_with(separator + line) ||
                                            value.find(separator + line + separator) != std::string::npos;
                    EXPECT_TRUE(wholeParts) << locale << " " << sample.name << ": \"" << line << "\" of \"" << value << "\"";
                    joined += (joined.empty() ? "" : separator) + line;
                }
                EXPECT_EQ(joined, value) << locale << " " << sample.name;
            }
            EXPECT_EQ(checked, int(values.size())) << locale << " " << sample.name;
        }
    }
}

// In Arabic a fact's parts read right to left, each whole: the first part
// (a figure with its Latin unit, "1\u00A0TB") at the right, a Latin part after it
// ("Apple SSD") to its left, never one run "TB · Apple SSD" with the figure
// cut off at the far end.
TEST(OverviewPage, HeroFactPartsReadRightToLeftInArabic)
{
    TestSupport::ScopedLocale arabic("ar_EG");
    const RenderChecks::ScopedLayoutDirection rightToLeft(Qt::RightToLeft);
    const QChar dot(0x00B7);
    int mixed = 0;
    for (const auto& sample : sampleDrives()) {
        Frame frame(inputFor(sample.drive), ColorScheme::dark);
        for (auto* block : child<QWidget>(frame.page, "facts")->findChildren<TextBlock*>("value")) {
            const QString text = block->text();
            if (!text.contains(dot)) continue;
            const auto x = RenderChecks::glyphCentres(text, Fonts::system(15, FontWeight::medium), Qt::RightToLeft);
            // The glyphs of each part, split at the dots.
            std::vector<std::pair<double, double>> spans{{1e9, -1e9}};
            bool latin = false;
            for (qsizetype index = 0; index < text.size(); ++index) {
                if (text[index] == dot) {
                    spans.emplace_back(1e9, -1e9);
                    continue;
                }
                latin = latin || (text[index].isLetter() && text[index].script() == QChar::Script_Latin);
                const double at = x[static_cast<std::size_t>(index)];
                if (std::isnan(at) || text[index].isSpace()) continue;
                spans.back().first = std::min(spans.back().first, at);
                spans.back().second = std::max(spans.back().second, at);
            }
            if (latin) ++mixed;
            for (std::size_t part = 1; part < spans.size(); ++part) {
                EXPECT_LT(spans[part].second, spans[part - 1].first)
                    << sample.name << ": part " << part << " of \"" << text.toStdString() << "\" reaches into the one before it";
            }
        }
    }
    EXPECT_GT(mixed, 0) << "a fact with a Latin part is among the samples";
}

// In Arabic the Activity card's caption names the link as the hero's fact
// does, both by the one rule for a figure with its unit: "USB" at the right,
// its figure, then "Mb/s" at the left; the ceiling after them, when known.
TEST(OverviewPage, TheActivityCaptionReadsTheLinkAsTheHeroFactDoes)
{
    TestSupport::ScopedLocale arabic("ar_EG");
    const RenderChecks::ScopedLayoutDirection rightToLeft(Qt::RightToLeft);
    const auto usb = std::find_if(sampleDrives().begin(), sampleDrives().end(),
                                  [](const Sample& sample) { return sample.drive.kind == Kind::usb; });
    ASSERT_NE(usb, sampleDrives().end());
    DriveSummary drive = usb->drive;
    drive.link = DriveKit::LinkInfo::usb(480'000'000).current;
    // The middle of the glyphs of each part of the link, right of the
    // sentence's dot when there is one (the sentence has a "MB/s" of its own).
    const auto linkParts = [](QWidget& view) {
        const auto glyphs = RenderChecks::drawnGlyphs(view);
        double dot = -std::numeric_limits<double>::infinity();
        for (const auto& glyph : glyphs) {
            if (glyph.character == QChar(0x00B7)) dot = glyph.centre.x();
        }
        const auto middle = [&](const QString& piece) {
            double sum = 0;
            int count = 0;
            for (const auto& glyph : glyphs) {
                if (glyph.centre.x() <= dot || !piece.contains(glyph.character)) continue;
                sum += glyph.centre.x();
                ++count;
            }
            return count ? sum / count : std::numeric_limits<double>::quiet_NaN();
        };
        return std::array<double, 3>{middle(QStringLiteral("USB")), middle(QString::fromUtf8("\u0664\u0668\u0660")),
                                     middle(QStringLiteral("Mb/s"))};
    };
    for (const std::optional<std::int64_t> ceiling : {std::optional<std::int64_t>(43), std::optional<std::int64_t>()}) {
        drive.ceilingMBps = ceiling;
        Frame frame(inputFor(drive), ColorScheme::dark);
        std::vector<QWidget*> views{child<QWidget>(frame.page, "link")};
        for (auto* block : child<QWidget>(frame.page, "facts")->findChildren<TextBlock*>("value")) {
            if (block->text().contains(QStringLiteral("USB"))) views.push_back(block);
        }
        ASSERT_EQ(views.size(), 2U) << "the caption and the hero's fact";
        for (QWidget* view : views) {
            const auto [term, figure, unit] = linkParts(*view);
            const std::string name = view->objectName().toStdString() + (ceiling ? " with a ceiling" : "");
            ASSERT_FALSE(std::isnan(term) || std::isnan(figure) || std::isnan(unit)) << name;
            EXPECT_GT(term, figure) << name << ": \"USB\" first, at the right";
            EXPECT_GT(figure, unit) << name << ": the figure before its unit";
        }
    }
}

TEST(OverviewPage, RendersEverySampleDriveInBothThemes)
{
    const QString folder = QDir::current().absoluteFilePath("overview-renders");
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString themeFolder = folder + (scheme == ColorScheme::light ? "/lab" : "/void");
        ASSERT_TRUE(QDir().mkpath(themeFolder));
        for (const auto& sample : sampleDrives()) {
            Frame frame(inputFor(sample.drive), scheme);
            const QImage image = frame.picture();
            ASSERT_FALSE(image.isNull()) << sample.name;
            // The page fits its width and grows to show all of its blocks.
            EXPECT_EQ(frame.page->width(), OverviewPage::contentWidth) << sample.name;
            EXPECT_GE(frame.page->height(), 500) << sample.name;
            EXPECT_TRUE(image.save(themeFolder + "/" + QString::fromStdString(sample.name) + ".png")) << sample.name;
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
        EXPECT_EQ(textOf(page, "line"), hero.line) << "the drive's line, its forecast's span held together";
        EXPECT_EQ(textOf(page, "devicePath"), "/dev/" + drive.bsdName);
        EXPECT_EQ(page->findChild<QWidget*>("model") != nullptr, hero.model.has_value());
        EXPECT_EQ(page->findChild<QWidget*>("backup") != nullptr, hero.backup != BackupButton::none);
        EXPECT_EQ(page->findChild<QWidget*>("advice") != nullptr, hero.advice);
        if (auto* backup = dynamic_cast<StyledButton*>(page->findChild<QWidget*>("backup"))) {
            EXPECT_EQ(backup->buttonStyle(),
                      hero.backup == BackupButton::backUpNow ? ButtonStyle::primary : ButtonStyle::secondary);
        }

        auto* dial = child<HealthCore>(page, "dial");
        EXPECT_EQ(dial->width(), static_cast<int>(dialSize(drive.kind)));
        EXPECT_EQ(dial->face().shownScore, drive.score ? static_cast<double>(*drive.score) : 0.0)
            << "render runs show the final score at once";
        EXPECT_EQ(child<SmartMark>(page, "smartMark")->content(), smartMarkText(drive.smartStatus));

        // The facts, in order, as the model words them.
        std::vector<std::string> shown;
        for (auto* widget : child<QWidget>(page, "facts")->findChildren<QWidget*>()) {
            if (auto* block = dynamic_cast<TextBlock*>(widget)) shown.push_back(readAs(block->text()));
        }
        std::vector<std::string> expected;
        for (const auto& fact : heroFacts(drive, input.lastRefresh, input.now, input.lowSpacePercent)) {
            expected.push_back(readAs(QString::fromStdString(fact.value)));
            if (fact.note) expected.push_back(readAs(QString::fromStdString(*fact.note)));
        }
        EXPECT_EQ(shown, expected);

        // Activity figures.
        const auto figures = activityFigures(drive, input.speed, input.peak);
        auto* read = child<QWidget>(page, "read");
        auto* write = child<QWidget>(page, "write");
        EXPECT_EQ(textOf(read, "caption"), "READ (MB/s)") << "the unit keeps its case";
        EXPECT_EQ(textOf(write, "caption"), "WRITE (MB/s)");
        EXPECT_EQ(textOf(read, "live"), figures.read);
        EXPECT_EQ(textOf(read, "peak"), figures.readPeak);
        EXPECT_EQ(textOf(write, "live"), figures.write);
        EXPECT_EQ(textOf(write, "peak"), figures.writePeak);
        EXPECT_EQ(child<SpeedChart>(page, "chart")->samples(), input.history);
        EXPECT_EQ(page->findChild<QWidget*>("link") != nullptr, figures.header.has_value());
        EXPECT_TRUE(child<StyledButton>(page, "benchmark")->isEnabled()) << "an idle benchmark is on offer";
        EXPECT_EQ(page->findChild<QWidget*>("benchmarkPanel"), nullptr) << "no panel while idle";

        const bool internal = drive.kind == Kind::internalSSD;
        EXPECT_EQ(page->findChild<QWidget*>("writes") != nullptr, internal);
        EXPECT_EQ(page->findChild<QWidget*>("tip") != nullptr, internal);
        EXPECT_EQ(page->findChild<QWidget*>("checks") != nullptr, !internal);
        EXPECT_EQ(page->findChild<QWidget*>("how") != nullptr, !internal);
        if (internal) {
            EXPECT_EQ(child<QWidget>(page, "writes")->width(), 457);
            EXPECT_EQ(child<QWidget>(page, "tip")->width(), 339);
            const auto tip = OverviewWording::tip(drive.tier, swapPercent(input.system));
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
    auto drive = sampleDrives()[1].drive; // an external drive: checks and how cards
    std::vector<OverviewLink> links;
    std::vector<bool> viewing;
    int backups = 0;
    OverviewActions actions;
    actions.go = [&](OverviewLink link) { links.push_back(link); };
    actions.liveViewer = [&](bool on) { viewing.push_back(on); };
    actions.openBackupSettings = [&] { ++backups; };
    drive.tier = Tier::warning;
    auto input = inputFor(drive);
    {
        auto page = std::make_unique<OverviewPage>(input, ColorScheme::light, actions);
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        EXPECT_EQ(viewing, std::vector<bool>{true});
        child<StyledButton>(page.get(), "healthData")->click();
        child<StyledButton>(page.get(), "healthReport")->click();
        child<StyledButton>(page.get(), "backup")->click();
        EXPECT_FALSE(child<StyledButton>(page.get(), "benchmark")->isEnabled()) << "no benchmark model: nothing to offer";
        page->hide();
        EXPECT_EQ(viewing, (std::vector<bool>{true, false}));
        page->show();
        // A new input rebuilds the cards: the old activity card leaves, the new one comes.
        page->setInput(input);
    }
    EXPECT_EQ(links, (std::vector<OverviewLink>{OverviewLink::healthData, OverviewLink::report}));
    EXPECT_EQ(backups, 1);
    ASSERT_FALSE(viewing.empty());
    EXPECT_FALSE(viewing.back()) << "a page that goes away stops being a live viewer";
    int on = 0;
    for (bool v : viewing) on += v ? 1 : -1;
    EXPECT_EQ(on, 0) << "every registration is matched by a removal";

    // Where there is no backup setting to open, the advice row keeps its advice alone.
    actions.openBackupSettings = {};
    OverviewPage bare(input, ColorScheme::light, actions);
    EXPECT_EQ(bare.findChild<QWidget*>("backup"), nullptr);
    EXPECT_NE(bare.findChild<QWidget*>("advice"), nullptr);
}

// The store's live speeds come every second: an open popover (here the
// advice) stays open through them, only the activity card follows them, and
// the page catches up with the newest input once the popover closes.
TEST(OverviewPage, AnOpenPopoverOutlivesTheLiveUpdates)
{
    auto drive = sampleDrives()[1].drive;
    drive.tier = Tier::warning;
    const auto input = inputFor(drive);
    OverviewPage page(input, ColorScheme::light, OverviewActions{});
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    QPointer<QWidget> hero = page.findChild<QWidget*>("hero");
    QPointer<QWidget> activity = page.findChild<QWidget*>("activity");
    child<StyledButton>(&page, "advice")->click();
    QPointer<QWidget> popover = QApplication::activePopupWidget();
    ASSERT_NE(popover, nullptr);
    ASSERT_EQ(popover->objectName(), "advicePopover");

    for (int tick = 1; tick <= 3; ++tick) {
        auto next = input;
        next.speed = LiveSpeed{tick * 1e6, 0};
        next.drive.tier = Tier::failing; // what a refresh would also change
        page.setInput(next);
        QApplication::processEvents();
        ASSERT_TRUE(popover) << tick;
        EXPECT_TRUE(popover->isVisible()) << tick;
        EXPECT_TRUE(hero) << "the rest of the page waits for the popover";
        QWidget* card = page.findChild<QWidget*>("activity");
        EXPECT_NE(card, activity.data()) << "the activity card is built afresh for the new speeds";
        activity = card;
        EXPECT_EQ(page.input().speed, next.speed);
        EXPECT_EQ(page.input().drive.tier, Tier::warning);
    }

    popover->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    // The replaced blocks are deleted on a later turn than the rebuild.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popover);
    EXPECT_FALSE(hero) << "closed: the page is rebuilt";
    EXPECT_EQ(page.input().drive.tier, Tier::failing);
    EXPECT_EQ(page.input().speed, (LiveSpeed{3e6, 0}));

    // Nothing open: each input rebuilds the page at once.
    hero = page.findChild<QWidget*>("hero");
    page.setInput(input);
    EXPECT_TRUE(!hero || !hero->isVisible()) << "taken off the page at once";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(hero);
    EXPECT_EQ(page.input().drive.tier, Tier::warning);
}

// "Benchmark…" offers the drive's benchmark through the page's model; the
// model's phase switches the button, the panel and the last benchmark row.
TEST(OverviewPage, BenchmarkButtonDrivesTheModel)
{
    BenchmarkTesting::ModelWorld world;
    world.launchAtOnce = false;
    auto model = world.model();
    auto drive = BenchmarkTesting::thunderboltDrive();
    auto input = inputFor(drive);
    int viewers = 0;
    std::vector<int> panels; // the phase each panel was built for
    auto actions = everyAction();
    const auto makePanel = actions.benchmarkPanel;
    actions.benchmarkPanel = [&](const std::shared_ptr<BenchmarkModel>& bench, const DriveSummary& shown, QWidget* parent) {
        EXPECT_EQ(bench, model);
        EXPECT_EQ(shown.id, drive.id);
        panels.push_back(static_cast<int>(bench->phase().kind));
        return makePanel(bench, shown, parent);
    };
    actions.lastBenchmark = [](const SavedBenchmark&, QWidget* parent) { return new QWidget(parent); };
    actions.liveViewer = [&](bool on) { viewers += on ? 1 : -1; };

    auto page = std::make_unique<OverviewPage>(input, ColorScheme::light, actions, model);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    const auto button = [&] { return child<StyledButton>(page.get(), "benchmark"); };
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
    const std::size_t beforeRun = panels.size();
    {
        auto launched = std::move(world.launched);
        world.launched.clear();
        for (auto& task : launched) task();
    }
    world.queue.drain();
    ASSERT_EQ(model->phase(), Phase::done());
    const int running = static_cast<int>(Phase::Case::running);
    EXPECT_EQ(std::count(panels.begin() + static_cast<std::ptrdiff_t>(beforeRun) - 1, panels.end(), running), 1)
        << "the tests of a run keep their panel";
    EXPECT_EQ(panelPhase(), static_cast<int>(Phase::Case::done));
    EXPECT_TRUE(button()->isEnabled()) << "after a finished benchmark it offers the benchmark again";
    EXPECT_FALSE(lastRow()) << "the results show instead of the row";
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
    OverviewPage recalled(inputFor(drive), ColorScheme::dark, actions, second);
    EXPECT_TRUE(recalled.findChild<QWidget*>("lastBenchmark") != nullptr);
    world.log->setSaved({});
    EXPECT_EQ(recalled.findChild<QWidget*>("lastBenchmark"), nullptr);

    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewers, 0);
    model->offer(drive); // the page has gone: nobody is told any more
}

TEST(OverviewPage, InternalCardsLeadToSwapForecastAndReport)
{
    std::vector<OverviewLink> links;
    OverviewActions actions;
    actions.go = [&](OverviewLink link) { links.push_back(link); };
    auto input = inputFor(sampleDrives()[0].drive);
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
        auto input = inputFor(sample.drive);
        input.heroOnly = true;
        OverviewPage page(input, ColorScheme::light, {});
        EXPECT_EQ(page.findChild<QWidget*>("activity"), nullptr) << sample.name;
        EXPECT_EQ(page.findChild<QWidget*>("checks"), nullptr) << sample.name;
        EXPECT_EQ(page.findChild<QWidget*>("writes"), nullptr) << sample.name;
        EXPECT_NE(page.findChild<QWidget*>("hero"), nullptr) << sample.name;
    }
}

namespace {

// Every action, and the blocks the page takes from its host (the readout
// and the volumes card) stood in by plain cards.
OverviewActions withHostBlocks(ColorScheme scheme)
{
    auto actions = everyAction();
    const auto standIn = [scheme](const char* name, int height) {
        return [scheme, name, height](const OverviewInput&, QWidget* parent) -> QWidget* {
            auto* card = new CardSurface(Palette(scheme), 16, parent);
            card->setObjectName(name);
            card->setFixedHeight(height);
            return card;
        };
    };
    actions.readout = standIn("readout", 96);
    actions.volumes = standIn("volumes", 72);
    return actions;
}

// An external drive with two volumes, so that its page has a volumes card.
DriveSummary externalWithVolumes()
{
    auto drive = sampleDrives()[1].drive;
    EXPECT_NE(drive.kind, Kind::internalSSD);
    drive.volumes.clear();
    for (const char* name : {"Work", "Photos"}) {
        DriveSummary::VolumeInfo volume;
        volume.name = name;
        volume.mountPoint = std::string("/Volumes/") + name;
        drive.volumes.push_back(volume);
    }
    return drive;
}

struct Block {
    const char* name;
    int index; // its rank in the entrance
};

// The blocks of a drive's page, top to bottom, with the rank each enters with.
std::vector<Block> blocksOf(const DriveSummary& drive)
{
    if (drive.kind == Kind::internalSSD) {
        return {{"dial", 0}, {"smartMark", 0}, {"hero", 0}, {"readout", 1}, {"activity", 2}, {"writes", 3}, {"tip", 3}};
    }
    return {{"dial", 0},     {"smartMark", 0}, {"hero", 0},   {"readout", 1},
            {"volumes", 2}, {"activity", 2},  {"checks", 3}, {"how", 3}};
}

Enter* entranceOf(QWidget* page, const char* name)
{
    QWidget* block = page->findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(block, nullptr) << name;
    return block ? dynamic_cast<Enter*>(block->graphicsEffect()) : nullptr;
}

std::size_t enteringWidgets(QWidget* page)
{
    std::size_t count = 0;
    for (QWidget* widget : page->findChildren<QWidget*>()) count += dynamic_cast<Enter*>(widget->graphicsEffect()) ? 1 : 0;
    return count;
}

// Moves the animation clock to `seconds` after `start`.
void advanceTo(Support::ManualClock& clock, Support::Duration start, double seconds)
{
    const auto target = start + std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
    ASSERT_GE(target, clock.uptime());
    clock.advance(target - clock.uptime());
}

// A millisecond after the last rank has settled.
const double restSeconds = Enter::endSeconds(3) + 0.001;

// Pixels of two pictures of one size that differ by more than the few levels
// by which large thin text can come out of one glyph cache or another.
int strayPixels(const QImage& a, const QImage& b)
{
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size()) return -1;
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int stray = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        if (std::equal(l, l + left.width(), r)) continue;
        for (int x = 0; x < left.width(); ++x) {
            const int apart = std::max({std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                                        std::abs(qBlue(l[x]) - qBlue(r[x])), std::abs(qAlpha(l[x]) - qAlpha(r[x]))});
            stray += apart > 24 ? 1 : 0;
        }
    }
    return stray;
}

QRect placeIn(QWidget* page, const char* name)
{
    QWidget* widget = page->findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    if (!widget) return {};
    return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
}

} // namespace

// A store screenshot shows the top block and the readout; the cards below
// the readout come back once the mode is off, as in the running application.
TEST(OverviewPage, StoreShotModeStopsAfterTheReadout)
{
    const auto cardsOf = [](const OverviewPage& page) {
        std::vector<std::string> cards;
        for (const char* name : {"activity", "checks", "writes", "volumes"}) {
            if (page.findChild<QWidget*>(name)) cards.emplace_back(name);
        }
        return cards;
    };
    for (const auto& sample : sampleDrives()) {
        const auto input = inputFor(sample.drive);
        {
            const RenderRun::Scoped storeShot(true, true);
            OverviewPage page(input, ColorScheme::dark, withHostBlocks(ColorScheme::dark));
            EXPECT_TRUE(cardsOf(page).empty()) << sample.name;
            EXPECT_NE(page.findChild<QWidget*>("hero"), nullptr) << sample.name;
            EXPECT_NE(page.findChild<QWidget*>("readout"), nullptr) << sample.name;
        }
        OverviewPage page(input, ColorScheme::dark, withHostBlocks(ColorScheme::dark));
        EXPECT_FALSE(cardsOf(page).empty()) << sample.name;
    }
}


// Right after the page comes on screen every block is unseen and 8 pt low;
// each rank starts at its own delay, later ranks later, blocks of one rank
// together; at the end every block is opaque and in its place.
TEST(OverviewPage, BlocksEnterStaggeredByRank)
{
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    for (const DriveSummary& drive : {sampleDrives()[0].drive, externalWithVolumes()}) {
        SCOPED_TRACE(drive.bsdName);
        Frame frame(inputFor(drive), ColorScheme::dark, withHostBlocks(ColorScheme::dark), false);
        const auto shownAt = clock.uptime();
        const auto blocks = blocksOf(drive);
        EXPECT_EQ(enteringWidgets(frame.page), blocks.size()) << "the blocks enter, and nothing inside them on its own";
        for (const auto& block : blocks) {
            Enter* enter = entranceOf(frame.page, block.name);
            ASSERT_NE(enter, nullptr) << block.name;
            EXPECT_EQ(enter->index(), block.index) << block.name;
            EXPECT_EQ(enter->opacity(), 0) << block.name;
            EXPECT_EQ(enter->offset(), Enter::riseOffset) << block.name;
        }
        const auto opacityOf = [&](const Block& block) { return entranceOf(frame.page, block.name)->opacity(); };

        for (int rank = 0; rank <= 3; ++rank) {
            SCOPED_TRACE(rank);
            advanceTo(clock, shownAt, Enter::delaySeconds(rank) - 0.005);
            for (const auto& block : blocks) {
                if (block.index == rank) {
                    EXPECT_EQ(opacityOf(block), 0) << block.name << " waits for its delay";
                } else if (block.index < rank) {
                    EXPECT_GT(opacityOf(block), 0) << block.name << " has started";
                }
            }
            advanceTo(clock, shownAt, Enter::delaySeconds(rank) + 0.005);
            for (const auto& block : blocks) {
                if (block.index == rank) {
                    EXPECT_GT(opacityOf(block), 0) << block.name << " starts after its delay";
                }
            }
        }

        // Midway: the higher a block's rank, the further it is from its place.
        advanceTo(clock, shownAt, Enter::delaySeconds(3) + 0.05);
        for (const auto& upper : blocks) {
            const Enter* enter = entranceOf(frame.page, upper.name);
            EXPECT_GT(enter->opacity(), 0) << upper.name;
            EXPECT_LT(enter->opacity(), 1) << upper.name;
            EXPECT_DOUBLE_EQ(enter->offset(), Enter::riseOffset * (1 - enter->opacity())) << upper.name;
            for (const auto& lower : blocks) {
                if (upper.index < lower.index) {
                    EXPECT_GT(opacityOf(upper), opacityOf(lower)) << upper.name << " above " << lower.name;
                } else if (upper.index == lower.index) {
                    EXPECT_EQ(opacityOf(upper), opacityOf(lower)) << upper.name << " with " << lower.name;
                }
            }
        }

        advanceTo(clock, shownAt, restSeconds);
        for (const auto& block : blocks) {
            EXPECT_EQ(opacityOf(block), 1) << block.name;
            EXPECT_EQ(entranceOf(frame.page, block.name)->offset(), 0) << block.name;
        }
    }
}

// A refresh of the shown drive rebuilds the blocks without playing the
// entrance again, and one that lands while it is under way carries it on
// from where it stands; another drive enters anew. So does the activity
// card rebuilt for a benchmark.
TEST(OverviewPage, TheEntrancePlaysOncePerDrive)
{
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    const auto internal = sampleDrives()[0].drive;
    const auto external = externalWithVolumes();
    Frame frame(inputFor(internal), ColorScheme::light, withHostBlocks(ColorScheme::light), false);
    OverviewPage* page = frame.page;
    auto shownAt = clock.uptime();
    const auto refresh = [&](const DriveSummary& drive) {
        auto input = inputFor(drive);
        input.speed = {input.speed.read + 1e6, input.speed.write}; // the store's next second
        page->setInput(input);
    };
    advanceTo(clock, shownAt, restSeconds);
    refresh(internal);
    EXPECT_EQ(enteringWidgets(page), 0u) << "a refresh after the entrance plays nothing";

    // Another drive.
    refresh(external);
    shownAt = clock.uptime();
    for (const auto& block : blocksOf(external)) {
        Enter* enter = entranceOf(page, block.name);
        ASSERT_NE(enter, nullptr) << block.name;
        EXPECT_EQ(enter->opacity(), 0) << block.name;
    }

    // A refresh midway: the new blocks stand where the old ones stood.
    advanceTo(clock, shownAt, Enter::delaySeconds(2) + 0.015);
    std::map<std::string, double> before;
    for (const auto& block : blocksOf(external)) before[block.name] = entranceOf(page, block.name)->opacity();
    refresh(external);
    for (const auto& block : blocksOf(external)) {
        Enter* enter = entranceOf(page, block.name);
        ASSERT_NE(enter, nullptr) << block.name << " carries the entrance on";
        EXPECT_DOUBLE_EQ(enter->opacity(), before[block.name]) << block.name;
    }
    EXPECT_EQ(entranceOf(page, "checks")->opacity(), 0) << "the last row still waits";

    // The benchmark's invitation rebuilds the activity card midway: it keeps its step too.
    advanceTo(clock, shownAt, Enter::delaySeconds(3) + 0.1);
    const double activity = entranceOf(page, "activity")->opacity();
    ASSERT_GT(activity, 0);
    ASSERT_LT(activity, 1);
    child<StyledButton>(page, "benchmark")->click();
    ASSERT_NE(page->findChild<QWidget*>("benchmarkPanel"), nullptr) << "a new activity card";
    ASSERT_NE(entranceOf(page, "activity"), nullptr);
    EXPECT_DOUBLE_EQ(entranceOf(page, "activity")->opacity(), activity);

    // A refresh once the hero row is in place but the last row is not: only the unsettled blocks carry on.
    advanceTo(clock, shownAt, Enter::endSeconds(0) + 0.005);
    refresh(external);
    for (const auto& block : blocksOf(external)) {
        QWidget* widget = page->findChild<QWidget*>(QString::fromLatin1(block.name));
        ASSERT_NE(widget, nullptr) << block.name;
        auto* enter = dynamic_cast<Enter*>(widget->graphicsEffect());
        if (block.index == 0) {
            EXPECT_EQ(enter, nullptr) << block.name << " is in place and stays so";
        } else {
            ASSERT_NE(enter, nullptr) << block.name;
            EXPECT_GT(enter->opacity(), 0.9) << block.name;
            EXPECT_LT(enter->opacity(), 1) << block.name;
        }
    }

    advanceTo(clock, shownAt, restSeconds);
    for (const auto& block : blocksOf(external)) {
        if (block.index > 0) {
            EXPECT_EQ(entranceOf(page, block.name)->opacity(), 1) << block.name;
        }
    }
    refresh(external);
    EXPECT_EQ(enteringWidgets(page), 0u);

    // A page made for a drive while hidden enters when it comes on screen.
    OverviewPage hidden(inputFor(internal), ColorScheme::dark, withHostBlocks(ColorScheme::dark));
    hidden.setAttribute(Qt::WA_DontShowOnScreen);
    EXPECT_EQ(enteringWidgets(&hidden), 0u);
    advanceTo(clock, shownAt, restSeconds + 5);
    hidden.show();
    EXPECT_EQ(enteringWidgets(&hidden), blocksOf(internal).size());
    EXPECT_EQ(entranceOf(&hidden, "tip")->opacity(), 0);
}

// The entrance only paints: every block sits where the page puts it without
// one, from the first moment to the end. The hero row starts at the page's
// leading edge, the readout follows 28 pt below it and every later block
// 12 pt below the one before.
TEST(OverviewPage, BlocksKeepTheirPlacesThroughTheEntrance)
{
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    for (const DriveSummary& drive : {sampleDrives()[0].drive, externalWithVolumes()}) {
        SCOPED_TRACE(drive.bsdName);
        Frame still(inputFor(drive), ColorScheme::dark, withHostBlocks(ColorScheme::dark));
        Frame entering(inputFor(drive), ColorScheme::dark, withHostBlocks(ColorScheme::dark), false);
        const auto shownAt = clock.uptime();
        EXPECT_EQ(enteringWidgets(still.page), 0u) << "a render run draws every block in place";
        const auto blocks = blocksOf(drive);
        for (const double seconds : {0.0, Enter::delaySeconds(2) + 0.05, restSeconds}) {
            SCOPED_TRACE(seconds);
            advanceTo(clock, shownAt, seconds);
            QApplication::processEvents();
            EXPECT_EQ(entering.page->size(), still.page->size());
            for (const auto& block : blocks) {
                EXPECT_EQ(placeIn(entering.page, block.name), placeIn(still.page, block.name)) << block.name;
            }
        }

        const auto place = [&](const char* name) { return placeIn(entering.page, name); };
        const QRect dial = place("dial"), mark = place("smartMark"), hero = place("hero");
        EXPECT_EQ(std::min(dial.left(), mark.left()), 0) << "the hero row starts at the page's edge";
        EXPECT_EQ(hero.left(), std::max(dial.right(), mark.right()) + 1 + 40);
        const int heroBottom = std::max({dial.bottom(), mark.bottom(), hero.bottom()}) + 1;
        EXPECT_EQ(place("readout").top(), heroBottom + 28);
        // The rest, top to bottom: a block's top lies 12 pt under the bottom of the one above.
        int above = place("readout").bottom() + 1;
        const std::vector<std::vector<const char*>> rows =
            drive.kind == Kind::internalSSD ? std::vector<std::vector<const char*>>{{"activity"}, {"writes", "tip"}}
                                            : std::vector<std::vector<const char*>>{{"volumes"}, {"activity"}, {"checks", "how"}};
        for (const auto& row : rows) {
            int bottom = 0;
            int left = 0;
            for (const char* name : row) {
                const QRect rect = place(name);
                EXPECT_EQ(rect.top(), above + 12) << name;
                EXPECT_EQ(rect.left(), left) << name << " in its row";
                left = rect.right() + 1 + 12;
                bottom = std::max(bottom, rect.bottom() + 1);
            }
            above = bottom;
        }
        EXPECT_LE(above, entering.page->height());
    }
}

// The entrance drawn as a person sees it: nothing at first, the blocks on
// their way midway, and at rest, once the dial has counted up, the very
// picture of a page drawn without an entrance.
TEST(OverviewPage, RendersTheEntranceMidwayAndAtRest)
{
    const QString folder = QDir::current().absoluteFilePath("overview-renders/entrance");
    ASSERT_TRUE(QDir().mkpath(folder));
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    const std::vector<std::tuple<const char*, DriveSummary, ColorScheme>> cases{
        {"internal-lab", sampleDrives()[0].drive, ColorScheme::light},
        {"external-void", externalWithVolumes(), ColorScheme::dark}};
    for (const auto& [name, drive, scheme] : cases) {
        SCOPED_TRACE(name);
        const Palette palette(scheme);
        Frame entering(inputFor(drive), scheme, withHostBlocks(scheme), false);
        const auto shownAt = clock.uptime();
        const QImage first = entering.picture();
        QImage blank(first.size(), first.format());
        blank.setDevicePixelRatio(2);
        blank.fill(palette.window);
        EXPECT_EQ(first, blank) << "nothing shows before the first delay";

        advanceTo(clock, shownAt, Enter::delaySeconds(3) + 0.12);
        const QImage midway = entering.picture();
        EXPECT_NE(midway, blank);
        EXPECT_TRUE(midway.save(folder + "/" + name + "-midway.png"));

        advanceTo(clock, shownAt, restSeconds);
        ASSERT_EQ(enteringWidgets(entering.page), blocksOf(drive).size());
        (void)entering.picture(); // the last frame of the entrance
        QApplication::processEvents();
        EXPECT_EQ(enteringWidgets(entering.page), 0u) << "in place, the blocks shed the entrance";
        // The dial's count-up starts on a timer 0.12 s after the page shows; let it run to its end.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 150) QApplication::processEvents(QEventLoop::AllEvents, 10);
        clock.advance(std::chrono::duration_cast<Support::Duration>(
            std::chrono::duration<double>(Motion::slow.settleSeconds() + 0.001)));
        const QImage atRest = entering.picture();
        EXPECT_TRUE(atRest.save(folder + "/" + name + "-at-rest.png"));
        Frame still(inputFor(drive), scheme, withHostBlocks(scheme));
        EXPECT_EQ(strayPixels(atRest, still.picture()), 0) << "at rest the entrance leaves no trace";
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
        painter.end();
        return image;
    };
    QImage blank(200, 84, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    EXPECT_EQ(paint({}), blank);
    EXPECT_EQ(paint({{100e6, 100e6}}), blank);
    const QImage idle = paint(std::vector<LiveSpeed>(60, LiveSpeed{}));
    EXPECT_NE(idle, blank);
    // Flat at zero: the lines lie 2 pt above the bottom, nothing higher up.
    EXPECT_GT(idle.pixelColor(100, 82).alpha(), 0);
    EXPECT_EQ(idle.pixelColor(100, 40).alpha(), 0);
}

// The dates of the checks card's rows come from the same locale helpers as
// every other text: the locale and zone Pelloran runs in, not Qt's own
// (which knows neither the chosen language nor the zone, and gives seconds
// and "16 Dec" under the C locale).
TEST(ChecksCard, ReadingDatesShowTimeTodayAndDayOtherwise)
{
    // 2026-10-07 14:14:00 UTC.
    const Support::Date now = Support::Date{} + std::chrono::seconds(1'791'382'440);
    struct Case {
        const char* locale;
        const char* zone;
        Support::Date date;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"en_US", "UTC", now - std::chrono::minutes(9), "2:05\u202FPM"},
        {"en_US", "UTC", now - std::chrono::hours(48), "Oct 5"},
        {"en_GB", "UTC", now - std::chrono::hours(48), "5 Oct"},
        {"de_DE", "UTC", now - std::chrono::minutes(9), "14:05"},
        {"de_DE", "UTC", now - std::chrono::hours(48), "5. Okt."},
        // 14:05 UTC is 1:05 of the next day in Sydney, the day of now there too: "today".
        {"en_US", "Australia/Sydney", now - std::chrono::minutes(9), "1:05\u202FAM"},
        // 15 hours earlier is the day before in UTC.
        {"en_US", "UTC", now - std::chrono::hours(15), "Oct 6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readingDateText(c.date, now, TimeStyle{Support::Locale{c.locale}, c.zone}), c.shown)
            << c.locale << " " << c.zone;
    }
    EXPECT_EQ(readingDateText(now, now, TimeStyle{Support::Locale::english(), "Nowhere/City"}), "");

    // The card writes its rows with them, in the locale Pelloran runs in.
    TestSupport::ScopedLocale german("de_DE");
    OverviewInput input = inputFor(sampleDrives().at(1).drive);
    input.now = now;
    Reading older;
    older.driveID = input.drive.id;
    older.date = now - std::chrono::hours(48);
    older.tier = "healthy";
    input.readings = {older};
    std::unique_ptr<QWidget> card(makeChecksCard(input, ColorScheme::dark, nullptr));
    std::vector<std::string> lines;
    for (auto* widget : card->findChildren<QWidget*>()) {
        if (auto* line = dynamic_cast<PlainLine*>(widget)) lines.push_back(line->text().toStdString());
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), readingDateText(now - std::chrono::hours(48), now)), lines.end());
}

TEST(AdvicePopover, RendersTheAdviceOfTheTierInBothThemes)
{
    const QString folder = QDir::current().absoluteFilePath("overview-renders");
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const Palette palette(scheme);
        const QString themeFolder = folder + (scheme == ColorScheme::light ? "/lab" : "/void");
        ASSERT_TRUE(QDir().mkpath(themeFolder));
        for (const Tier tier : {Tier::warning, Tier::failing}) {
            QWidget host;
            QWidget* popover = makeAdvicePopover(tier, palette, &host);
            popover->adjustSize();
            EXPECT_EQ(popover->width(), 280);
            std::vector<std::string> texts;
            for (auto* widget : popover->findChildren<QWidget*>()) {
                if (auto* block = dynamic_cast<TextBlock*>(widget)) texts.push_back(block->text().toStdString());
            }
            const auto advice = OverviewWording::advice(tier);
            EXPECT_EQ(texts, (std::vector<std::string>{advice.title, advice.text}));
            QImage image(popover->size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(palette.window);
            popover->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
            const QString name = tier == Tier::warning ? "advice-warning.png" : "advice-failing.png";
            EXPECT_TRUE(image.save(themeFolder + "/" + name));
        }
    }
}
