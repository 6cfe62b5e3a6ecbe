#include "Pelloran/views/healthpage/HealthDataView.h"

#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/LimitedSummary.h"
#include "Pelloran/views/healthpage/PaintedText.h"

#include "Pelloran/views/healthpage/HealthPanels.h"
#include "Pelloran/views/healthpage/ReadoutView.h"
#include "Pelloran/views/kit/PageTabBar.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/ScreenHead.h"
#include "Platform/defaults/UserDefaults.h"
#include "Pelloran/RenderChecks.h"
#include "TestSupport/TestSupport.h"

#include "Pelloran/SampleDrives.h"
#include "DriveKit/smart/nvme/NVMeHealth.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

using namespace Pelloran;
using namespace PelloranTesting;
using Kind = DriveSummary::Kind;
using Tab = HealthDataTab;
using Status = DriveInsight::Indicator::Status;

namespace {

constexpr int pageWidth = 808;

DriveSummary drive(Kind kind, Tier tier = Tier::healthy)
{
    DriveSummary summary;
    summary.id = "S1";
    summary.bsdName = "disk4";
    summary.name = "Backup";
    summary.kind = kind;
    summary.tier = tier;
    summary.insight.general = {DriveSummary::Field{"Model", "Example SSD", "", "Model"}};
    return summary;
}

DriveSummary withEverything(Kind kind)
{
    auto full = drive(kind);
    DriveInsight::Indicator row;
    row.label = "Life left";
    row.value = "97%";
    row.health = 97;
    row.status = Status::ok;
    full.insight.indicators = {row};
    full.healthLog = {DriveSummary::Field{"Critical warning", "0x00", "", "Critical warning"}};
    return full;
}

struct Pages {
    Platform::UserDefaults defaults{std::nullopt};
    HealthDataServices services;

    Pages() { services.defaults = &defaults; }

    std::unique_ptr<HealthDataView> open(const DriveSummary& shown, std::optional<Tab> tab = std::nullopt)
    {
        auto page = std::make_unique<HealthDataView>(shown, tab, ColorScheme::dark, services);
        page->setFixedWidth(pageWidth);
        return page;
    }
    std::optional<std::string> saved() const { return defaults.string(healthDataTabKey); }
};

// The page on the window's colour with a margin, drawn as a render run draws it.
QImage picture(HealthDataView& page, ColorScheme scheme)
{
    QWidget frame;
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    auto* column = new QVBoxLayout(&frame);
    column->setContentsMargins(32, 32, 32, 32);
    page.setParent(&frame);
    column->addWidget(&page);
    frame.show();
    QApplication::processEvents();
    const int width = pageWidth + 64;
    frame.resize(width, column->totalHeightForWidth(width));
    QApplication::processEvents();
    QImage image(frame.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Palette(scheme).window);
    frame.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    page.setParent(nullptr);
    return image;
}

std::vector<std::string> texts(QWidget* root)
{
    std::vector<std::string> found;
    for (auto* widget : root->findChildren<QWidget*>()) {
        if (auto* block = dynamic_cast<TextBlock*>(widget)) found.push_back(block->text().toStdString());
        if (auto* label = qobject_cast<QLabel*>(widget)) found.push_back(label->text().toStdString());
    }
    return found;
}

} // namespace

TEST(HealthDataView, OpensOnTheSavedTabWhenTheDriveHasIt)
{
    Pages pages;
    pages.defaults.set(healthDataTabKey, "log");
    // Without a health log the page opens on Summary and leaves the saved tab alone.
    auto bare = pages.open(drive(Kind::other));
    EXPECT_EQ(bare->shownTab(), Tab::summary);
    EXPECT_EQ(bare->tabBar(), nullptr) << "one tab: no tab bar";
    EXPECT_EQ(pages.saved(), "log");
    // A page made afterwards for a drive with a log opens on it.
    auto full = pages.open(withEverything(Kind::thunderbolt));
    EXPECT_EQ(full->shownTab(), Tab::log);
    ASSERT_NE(full->tabBar(), nullptr);
    EXPECT_EQ(full->tabBar()->selection(), Tab::log);
    EXPECT_NE(full->content()->findChild<HealthLogPanel*>(), nullptr);

    for (const char* stored : {"", "Log", "diagnostics"}) {
        pages.defaults.set(healthDataTabKey, stored);
        EXPECT_EQ(pages.open(withEverything(Kind::thunderbolt))->shownTab(), Tab::summary) << stored;
    }
    pages.defaults.remove(healthDataTabKey);
    EXPECT_EQ(pages.open(withEverything(Kind::thunderbolt))->shownTab(), Tab::summary);
    // A tab given is taken as it is.
    EXPECT_EQ(pages.open(withEverything(Kind::thunderbolt), Tab::indicators)->shownTab(), Tab::indicators);
}

TEST(HealthDataView, ChoosingATabKeepsIt)
{
    Pages pages;
    auto page = pages.open(withEverything(Kind::thunderbolt));
    for (const Tab tab : {Tab::indicators, Tab::log, Tab::summary}) {
        page->selectTab(tab);
        EXPECT_EQ(page->shownTab(), tab);
        EXPECT_EQ(pages.saved(), std::string(rawValue(tab)));
        EXPECT_EQ(page->content()->objectName().toStdString(), std::string(rawValue(tab)));
    }
    EXPECT_NE(page->content()->findChild<HealthPanel*>("driveInformation"), nullptr);
    EXPECT_NE(page->content()->findChild<HealthPanel*>("problemsPanel"), nullptr) << "the drive has an indicator";
}

TEST(HealthDataView, FollowsANewerValueOfTheDrive)
{
    Pages pages;
    auto shown = withEverything(Kind::thunderbolt);
    auto page = pages.open(shown);
    page->selectTab(Tab::indicators);
    // The indicators go: the page falls back to Summary, the saved tab stays.
    shown.insight.indicators.clear();
    page->setDrive(shown);
    EXPECT_EQ(page->shownTab(), Tab::summary);
    EXPECT_EQ(page->wantedTab(), Tab::summary);
    EXPECT_EQ(pages.saved(), "indicators");
    EXPECT_EQ(page->availableTabs(), (std::vector<Tab>{Tab::summary, Tab::log}));
    EXPECT_EQ(page->content()->findChild<HealthPanel*>("problemsPanel"), nullptr);
    // The log's title follows the tier; the subtitle the name and tier.
    shown.tier = Tier::limited;
    shown.name = "Renamed";
    page->setDrive(shown);
    ASSERT_NE(page->tabBar(), nullptr);
    auto* head = page->findChild<ScreenHead*>("head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->subBlock()->text().toStdString(), "What Pelloran can see for Renamed.");
}

TEST(HealthDataView, DiagnosticsTakeTheCardsTheirFeaturesBuild)
{
    Pages pages;
    auto usb = withEverything(Kind::usb);
    usb.liveUSBHealth = true;
    // Without a card to show there is no Diagnostics tab.
    EXPECT_EQ(pages.open(usb)->availableTabs(), (std::vector<Tab>{Tab::summary, Tab::indicators, Tab::log}));

    std::vector<std::string> built;
    pages.services.selfTestCard = [&built](const DriveSummary& shown, QWidget* parent) {
        built.push_back("self-test " + shown.id);
        return new QWidget(parent);
    };
    pages.services.surfaceScanCard = [&built](const DriveSummary& shown, QWidget* parent) {
        built.push_back("scan " + shown.id);
        return new QWidget(parent);
    };
    auto page = pages.open(usb);
    EXPECT_EQ(page->availableTabs().back(), Tab::tests);
    page->selectTab(Tab::tests);
    EXPECT_EQ(built, (std::vector<std::string>{"self-test S1"})) << "no surface scan without the USB hand-over";
    EXPECT_NE(page->content()->findChild<QWidget*>("selfTestCard"), nullptr);

    built.clear();
    pages.services.usbHandOverOffered = [](const DriveSummary&) { return true; };
    auto scanned = pages.open(usb, Tab::tests);
    EXPECT_EQ(built, (std::vector<std::string>{"self-test S1", "scan S1"}));
    EXPECT_NE(scanned->content()->findChild<QWidget*>("surfaceScanCard"), nullptr);

    // A RAID member read live has the self-test alone.
    built.clear();
    usb.isRAIDMember = true;
    pages.open(usb, Tab::tests);
    EXPECT_EQ(built, (std::vector<std::string>{"self-test S1"}));
}

// A scan that runs, or whose result is kept, keeps its card however the page
// is reached (left and opened again, the window opened anew, the tray's
// row): the drive taken for its scan is away from the reads, so the
// hand-over's switch no longer speaks for it.
TEST(HealthDataView, APageBuiltAgainMidScanKeepsTheScanCard)
{
    const struct {
        const char* name;
        bool offered;
        bool held;
        bool raidMember;
        bool card;
    } cases[] = {
        {"mid-scan, the drive away", false, true, false, true},
        {"mid-scan, the switch on", true, true, false, true},
        {"no scan, the switch off", false, false, false, false},
        {"a RAID member is never scanned alone", false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pages pages;
        pages.services.usbHandOverOffered = [&c](const DriveSummary&) { return c.offered; };
        pages.services.scanHeld = [&c](const DriveSummary&) { return c.held; };
        pages.services.surfaceScanCard = [](const DriveSummary&, QWidget* parent) { return new QWidget(parent); };
        auto usb = withEverything(Kind::usb);
        usb.isRAIDMember = c.raidMember;
        auto page = pages.open(usb, Tab::tests);
        const auto tabs = page->availableTabs();
        EXPECT_EQ(std::find(tabs.begin(), tabs.end(), Tab::tests) != tabs.end(), c.card);
        EXPECT_EQ(page->content()->findChild<QWidget*>("surfaceScanCard") != nullptr, c.card);
    }
}

// A newer value of the drive that leaves what the shown tab shows as it was
// leaves the tab standing: a running scan's globe keeps turning. The
// Diagnostics cards are given the value and follow it themselves.
TEST(HealthDataView, ANewerValueThatChangesNothingShownLeavesTheTabStanding)
{
    Pages pages;
    pages.services.usbHandOverOffered = [](const DriveSummary&) { return true; };
    int built = 0;
    std::vector<std::string> followed;
    pages.services.selfTestCard = [&built](const DriveSummary&, QWidget* parent) {
        ++built;
        return new QWidget(parent);
    };
    pages.services.surfaceScanCard = [&built](const DriveSummary&, QWidget* parent) {
        ++built;
        return new QWidget(parent);
    };
    pages.services.followCard = [&followed](QWidget* card, const DriveSummary& shown) {
        followed.push_back(card->objectName().toStdString() + " " + std::to_string(shown.temperatureC.value_or(0)));
    };
    auto usb = withEverything(Kind::usb);
    usb.liveUSBHealth = true;
    auto page = pages.open(usb, Tab::tests);
    ASSERT_EQ(built, 2);
    QWidget* diagnostics = page->content();
    usb.temperatureC = 41; // a refresh or a tick of the system figures
    page->setDrive(usb);
    EXPECT_EQ(page->content(), diagnostics) << "Diagnostics was built again";
    EXPECT_EQ(built, 2);
    EXPECT_EQ(followed, (std::vector<std::string>{"selfTestCard 41", "surfaceScanCard 41"}));
    // The self-test card goes (the drive is no longer read live): built again.
    usb.liveUSBHealth = false;
    page->setDrive(usb);
    EXPECT_NE(page->content(), diagnostics);
    EXPECT_EQ(built, 3);

    // Summary, Indicators and the log stand until what they draw changes.
    const struct {
        Tab tab;
        std::function<void(DriveSummary&)> unshown;
        std::function<void(DriveSummary&)> shown;
    } cases[] = {
        {Tab::summary, [](DriveSummary& d) { d.temperatureC = 50; },
         [](DriveSummary& d) { d.insight.general.front().value = "Other SSD"; }},
        {Tab::indicators, [](DriveSummary& d) { d.insight.general.front().value = "Other SSD"; },
         [](DriveSummary& d) { d.insight.indicators.front().value = "96%"; }},
        {Tab::log, [](DriveSummary& d) { d.powerOnHours = 1201; },
         [](DriveSummary& d) { d.healthLog.front().value = "0x01"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.tab)));
        auto shown = withEverything(Kind::thunderbolt);
        auto tabPage = pages.open(shown, c.tab);
        QWidget* before = tabPage->content();
        c.unshown(shown);
        tabPage->setDrive(shown);
        EXPECT_EQ(tabPage->content(), before);
        c.shown(shown);
        tabPage->setDrive(shown);
        EXPECT_NE(tabPage->content(), before);
    }
}

TEST(HealthDataView, ShowRequestsOpenTheDiagnostics)
{
    Pages pages;
    pages.services.selfTestCard = [](const DriveSummary&, QWidget* parent) { return new QWidget(parent); };
    auto usb = withEverything(Kind::usb);
    usb.liveUSBHealth = true;
    auto page = pages.open(usb);
    pages.defaults.set(healthDataTabKey, "log");
    page->showDiagnostics();
    EXPECT_EQ(page->shownTab(), Tab::tests);
    EXPECT_EQ(pages.saved(), "log") << "a request does not choose for the user";
    // A drive without diagnostics shows its summary.
    auto plain = pages.open(withEverything(Kind::thunderbolt), Tab::log);
    plain->showDiagnostics();
    EXPECT_EQ(plain->shownTab(), Tab::summary);
}

TEST(HealthDataView, SpareThresholdNoteUnderTheInternalSSDsLog)
{
    Pages pages;
    const auto note = [&](Kind kind, Tier tier) {
        auto shown = withEverything(kind);
        shown.tier = tier;
        auto page = pages.open(shown, Tab::log);
        return page->content()->findChild<TextBlock*>("spareThresholdNote") != nullptr;
    };
    EXPECT_TRUE(note(Kind::internalSSD, Tier::healthy));
    EXPECT_TRUE(note(Kind::internalSSD, Tier::limited)) << "the kind alone decides";
    EXPECT_FALSE(note(Kind::thunderbolt, Tier::healthy));
}

TEST(HealthPanels, ShowTheDrivesValuesVerbatim)
{
    const ColorScheme scheme = ColorScheme::light;
    auto shown = drive(Kind::thunderbolt);
    shown.insight.general.clear();
    for (int i = 0; i < 5; ++i) {
        shown.insight.general.push_back(DriveSummary::Field{"Label " + std::to_string(i), "<b>value " + std::to_string(i) + "</b>", "", std::nullopt});
    }
    std::unique_ptr<HealthPanel> panel(makeDriveInformationPanel(shown, scheme));
    auto* left = panel->findChild<QWidget*>("left");
    auto* right = panel->findChild<QWidget*>("right");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->findChildren<QLabel*>().size(), 3);
    EXPECT_EQ(right->findChildren<QLabel*>().size(), 2);
    for (auto* value : panel->findChildren<QLabel*>()) {
        EXPECT_EQ(value->textFormat(), Qt::PlainText) << "a drive's text is never markup";
        EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse) << "values can be selected and copied";
    }

    DriveInsight insight;
    DriveInsight::Indicator failing;
    failing.label = "Media errors";
    failing.status = Status::failing;
    insight.indicators = {failing, failing};
    insight.warningTempMinutes = 12;
    insight.criticalTempMinutes = 3;
    ProblemsBody problems(insight, scheme);
    EXPECT_EQ(problems.countColor(0), signal(Tier::failing, scheme).color());
    EXPECT_EQ(problems.countColor(3), Palette(scheme).ink);
    EXPECT_EQ(problems.minutesColor(), signal(Tier::watch, scheme).color());

    IndicatorRowView row(failing, ColorScheme::dark);
    EXPECT_EQ(row.statusColor(), signal(Tier::failing, ColorScheme::dark).color());
    EXPECT_EQ(row.hotColor(), signal(Tier::failing, ColorScheme::dark).color());
    DriveInsight::Indicator info;
    info.label = "Temperature";
    IndicatorRowView calm(info, ColorScheme::dark);
    EXPECT_EQ(calm.statusColor(), Palette(ColorScheme::dark).ink3);
    EXPECT_EQ(calm.hotColor(), std::nullopt);

    std::vector<DriveSummary::Field> log(100, DriveSummary::Field{"Field", "1", "", std::nullopt});
    HealthLogPanel table(log, scheme);
    ASSERT_EQ(table.rows().size(), 100u);
    EXPECT_EQ(table.rows().front()->number(), "01");
    EXPECT_EQ(table.rows().back()->number(), "100");
}

// The Counters tab of a drive the system reads little of, and the readout
// cells read from it: a count is written as the locale writes every figure,
// its digits and grouping, never as plain ASCII digits.
TEST(HealthDataView, CountersReadInTheLocalesFigures)
{
    struct Case {
        const char* locale;
        std::string readErrors;
        std::string writeErrors;
    };
    const Case cases[] = {
        {"en_US", "1,234,567", "0"},
        {"de_DE", "1.234.567", "0"},
        {"ar_EG", "\u0661\u066c\u0662\u0663\u0664\u066c\u0665\u0666\u0667", "\u0660"},
    };
    // As a picture is drawn: the cards in place at once, without their entrance.
    RenderRun::Scoped renderRun(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const TestSupport::ScopedLocale language(c.locale);
        ErrorCounters counters;
        counters.readErrors = 1'234'567;
        counters.writeErrors = 0;
        auto shown = drive(Kind::usb, Tier::limited);
        shown.healthLog = errorCounterRows(counters);
        Pages pages;
        auto page = pages.open(shown, Tab::log);
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        QApplication::processEvents();
        page->resize(pageWidth, std::max(600, page->heightForWidth(pageWidth)));
        QApplication::processEvents();
        std::vector<std::string> drawn;
        for (const auto& run : TextFitAudit::drawn(*page)) drawn.push_back(run.text.trimmed().toStdString());
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), c.readErrors), drawn.end()) << ::testing::PrintToString(drawn);
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), c.writeErrors), drawn.end()) << ::testing::PrintToString(drawn);
        EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "1234567"), drawn.end()) << "never plain digits";

        // The readout reads its error cells from the same rows.
        ReadoutView readout(shown, Readout::Facts{}, ColorScheme::dark);
        std::map<std::string, std::string> cells;
        for (auto* cell : readout.cellViews()) cells[cell->cell().key] = cell->cell().value;
        EXPECT_EQ(cells["readErrors"], c.readErrors);
        EXPECT_EQ(cells["writeErrors"], c.writeErrors);
    }
}

// The drive's volumes on the Summary card are a list in the language: its
// words and marks join them, not a Latin comma.
TEST(HealthPanels, TheVolumeListJoinsAsTheLanguageJoinsAList)
{
    struct Case {
        const char* locale;
        const char* volumes;
    };
    const Case cases[] = {
        {"en_US", "Macintosh HD, Macintosh HD - Data, Work"},
        {"de_DE", "Macintosh HD, Macintosh HD - Data und Work"},
        {"ja_JP", "Macintosh HD\u3001Macintosh HD - Data\u3001Work"},
        // Each name a run of its own, so "و" stays with the name it joins.
        {"ar_EG", "\u2068Macintosh HD\u2069 \u0648\u2068Macintosh HD - Data\u2069 \u0648\u2068Work\u2069"},
    };
    for (const Case& c : cases) {
        const TestSupport::ScopedLocale language(c.locale);
        DriveKit::Drive disk;
        disk.bsdName = "disk0";
        disk.sizeBytes = 1'000'000'000'000;
        for (const char* name : {"Macintosh HD", "Macintosh HD - Data", "Work"}) {
            disk.volumes.push_back(DriveKit::Volume{"disk0s1", std::string(name), std::string("/"), std::string("apfs"), {}});
        }
        auto shown = drive(Kind::internalSSD);
        shown.insight.general = DriveInsight::generalRows(disk, "APPLE SSD", std::nullopt, std::nullopt, std::nullopt,
                                                          std::nullopt, "NVMe", std::nullopt);
        std::unique_ptr<HealthPanel> panel(makeDriveInformationPanel(shown, ColorScheme::light));
        std::vector<std::string> values;
        for (auto* value : panel->findChildren<QLabel*>("value")) values.push_back(value->text().toStdString());
        EXPECT_NE(std::find(values.begin(), values.end(), c.volumes), values.end()) << c.locale << ": " << ::testing::PrintToString(values);
    }
}

// A value of a language written without spaces wraps between any two
// letters, but never leaves one alone on its last line, at any width.
TEST(HealthPanels, AValueNeverLeavesOneLetterAloneOnItsLastLine)
{
    const TestSupport::ScopedLocale language("ja_JP");
    auto shown = drive(Kind::internalSSD);
    const char* volumes = "\u30b7\u30b9\u30c6\u30e0\u30c7\u30a3\u30b9\u30af\u3001\u30b7\u30b9\u30c6\u30e0\u30c7"
                          "\u30a3\u30b9\u30af - \u30c7\u30fc\u30bf"; // システムディスク、システムディスク - データ
    shown.insight.general = {DriveSummary::Field{"Volumes", volumes, "", std::nullopt}};
    std::unique_ptr<HealthPanel> panel(makeDriveInformationPanel(shown, ColorScheme::light));
    std::vector<int> lone;
    for (int width = 260; width <= 520; width += 2) {
        panel->resize(width, panel->heightForWidth(width));
        panel->show();
        QApplication::processEvents();
        for (const auto& fault : TextFitAudit::check(*panel)) {
            if (fault.kind == TextFitAudit::Fault::Kind::loneLetter) lone.push_back(width);
        }
    }
    EXPECT_TRUE(lone.empty()) << "one letter alone at widths " << ::testing::PrintToString(lone);
    const auto values = panel->findChildren<QLabel*>("value");
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values.front()->text().remove(QChar(0x2060)), QString::fromUtf8(volumes)) << "shown as it is";
}

// In a right-to-left layout every value starts at the right edge of its
// column, whatever its first letter: a bridge's Latin name as much as an
// Arabic word.
TEST(HealthPanels, ValuesStartAtTheLeadingEdgeWhateverTheirScript)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const RenderChecks::ScopedLayoutDirection scoped(direction);
        auto shown = drive(Kind::usb);
        shown.insight.general = {DriveSummary::Field{"Bridge", "USB to ATA/ATAPI Bridge", "", std::nullopt},
                                 DriveSummary::Field{"Kind", "\u062e\u0627\u0631\u062c\u064a", "", std::nullopt},
                                 DriveSummary::Field{"Capacity", "1 TB (\u0661\u066c\u0660\u0660\u0660 \u0628\u0627\u064a\u062a)", "",
                                                     std::nullopt}};
        std::unique_ptr<HealthPanel> panel(makeDriveInformationPanel(shown, ColorScheme::light));
        // Each value as the panel lays it out: as wide as its column, wider than its text.
        panel->resize(900, panel->heightForWidth(900));
        panel->show();
        QApplication::processEvents();
        const auto values = panel->findChildren<QLabel*>("value");
        ASSERT_EQ(values.size(), 3) << direction;
        const auto rendered = [](QLabel& value) {
            QImage image(value.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            value.render(&image);
            return image;
        };
        for (auto* value : values) {
            ASSERT_GT(value->width(), 250) << value->text().toStdString();
            const QImage image = rendered(*value);
            const auto ink = RenderChecks::inkSpan(image);
            ASSERT_GE(ink.right, 0) << value->text().toStdString();
            if (direction == Qt::RightToLeft) EXPECT_GT(ink.right, image.width() - 8) << value->text().toStdString();
            else EXPECT_LT(ink.left, 8) << value->text().toStdString();
            // A value reads as a paragraph of the layout's direction: drawn
            // as it is when a right-to-left mark opens it, "1 TB" at the right.
            if (direction == Qt::RightToLeft) {
                value->setText(QChar(0x200F) + value->text());
                EXPECT_EQ(rendered(*value), image) << value->text().toStdString();
            }
        }
    }
}

// In Arabic a log row that gives a raw count with its meaning reads as every
// figure with its unit does: the raw count first, at the right, then its
// interpretation in brackets to its left, "GB" after its own figure.
TEST(HealthPanels, ARawCountReadsBeforeItsInterpretationInArabic)
{
    TestSupport::ScopedLocale arabic("ar_EG");
    const RenderChecks::ScopedLayoutDirection rightToLeft(Qt::RightToLeft);
    DriveKit::NVMeHealth health;
    health.dataUnitsRead = 4'400; // "٤٤٠٠ (٢٫٣ GB)": no digit in both figures
    std::vector<DriveSummary::Field> log;
    for (const auto& detail : health.details()) {
        if (detail.key == "Data units read") log.push_back(DriveSummary::Field{detail.label, detail.value, "", detail.key});
    }
    ASSERT_EQ(log.size(), 1U);
    HealthLogPanel table(log, ColorScheme::light);
    table.resize(pageWidth, table.heightForWidth(pageWidth));
    table.show();
    QApplication::processEvents();
    LogRowView& row = *table.rows().front();
    // The value's glyphs: what the row draws in its value column, at its trailing side.
    const auto place = [&](const QString& piece) {
        double left = std::numeric_limits<double>::infinity();
        double right = -left;
        for (const auto& glyph : RenderChecks::drawnGlyphs(row)) {
            if (glyph.centre.x() > row.width() / 2.0 || !piece.contains(glyph.character)) continue;
            left = std::min(left, glyph.centre.x());
            right = std::max(right, glyph.centre.x());
        }
        return std::pair{left, right};
    };
    const auto raw = place(QString::fromUtf8("\u0664\u0660"));
    const auto size = place(QString::fromUtf8("\u0662\u0663"));
    const auto unit = place(QStringLiteral("GB"));
    ASSERT_TRUE(std::isfinite(raw.first) && std::isfinite(size.first) && std::isfinite(unit.first))
        << row.field().value;
    EXPECT_GT(raw.first, size.second) << "the raw count before its interpretation: " << row.field().value;
    EXPECT_GT(size.first, unit.second) << "the size before its unit: " << row.field().value;
}

// Every tab of every sample drive in both themes, into healthdata-renders/ for people to look at.
TEST(HealthDataView, RendersEveryTabOfTheSampleDrivesInBothThemes)
{
    RenderRun::Scoped renderRun(true);
    const QString folder = QDir::current().absoluteFilePath("healthdata-renders");
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString themeFolder = folder + (scheme == ColorScheme::light ? "/lab" : "/void");
        ASSERT_TRUE(QDir().mkpath(themeFolder));
        for (const auto& sample : sampleDrives()) {
            std::optional<TestSupport::ScopedWording> wording;
            if (sample.host) wording.emplace(Support::Wording::host);
            Platform::UserDefaults defaults(std::nullopt);
            HealthDataServices services;
            services.defaults = &defaults;
            const auto tabs = HealthDataView(sample.drive, std::nullopt, scheme, services).availableTabs();
            for (const Tab tab : tabs) {
                HealthDataView page(sample.drive, tab, scheme, services);
                page.setFixedWidth(pageWidth);
                const QImage image = picture(page, scheme);
                ASSERT_FALSE(image.isNull()) << sample.name;
                EXPECT_EQ(page.shownTab(), tab) << sample.name;
                EXPECT_EQ(page.content()->objectName().toStdString(), std::string(rawValue(tab))) << sample.name;
                // Every text reaches the screen as the model words it.
                if (tab == Tab::summary) {
                    for (const auto& row : sample.drive.insight.general) {
                        const auto shown = texts(&page);
                        EXPECT_NE(std::find(shown.begin(), shown.end(), row.value), shown.end()) << sample.name << " " << row.value;
                    }
                }
                const QString name = QString::fromStdString(sample.name + "-" + std::string(rawValue(tab)) + ".png");
                EXPECT_TRUE(image.save(themeFolder + "/" + name)) << sample.name;
            }
        }
    }
    // What the sample drives offer, so the renders above cover every kind of tab.
    const auto& samples = sampleDrives();
    EXPECT_EQ(samples.size(), 6u);
    EXPECT_EQ(samples.back().drive.tier, Tier::limited) << "this computer's own disk has no health data";
    EXPECT_TRUE(samples.back().drive.insight.indicators.empty());
}

// The Problems card's column headers, in languages whose words run longer than
// English: at every width the card may have, each header keeps its own column,
// apart from the next, and reads whole (wrapped by words, never cut with "…").
TEST(HealthPanels, ProblemsHeadersKeepTheirColumnsAndReadWhole)
{
    DriveInsight insight;
    DriveInsight::Indicator watched;
    watched.label = "Media errors";
    watched.status = Status::watch;
    insight.indicators = {watched};
    insight.warningTempMinutes = 12;
    for (const char* locale : {"es_ES", "fr_FR", "de_DE", "en_US"}) {
        TestSupport::ScopedLocale language(locale);
        ProblemsBody body(insight, ColorScheme::dark);
        std::vector<QString> headers;
        for (const auto& cell : body.content().cells) headers.push_back(PaintedText::caption(cell.label));
        headers.push_back(PaintedText::caption(text("Time above warning temperature")));
        for (const int width : {body.minimumSizeHint().width(), 560, 720}) {
            SCOPED_TRACE(std::string(locale) + " at " + std::to_string(width));
            body.resize(width, body.heightForWidth(width));
            const auto drawn = TextFitAudit::drawn(body);
            QString read;
            for (const auto& run : drawn) {
                EXPECT_FALSE(run.text.contains(QChar(0x2026))) << run.text.toStdString();
                read += run.text.trimmed() + QLatin1Char(' ');
            }
            // A header wrapped after a hyphen ("AU-" / "DESSUS") still reads whole: compare without the spaces between runs.
            const auto unspaced = [](QString text) { return text.remove(QLatin1Char(' ')); };
            for (const QString& header : headers) {
                EXPECT_TRUE(unspaced(read).contains(unspaced(header))) << header.toStdString() << " in " << read.toStdString();
            }
            // Headers side by side on one line stand apart (the figures under them are drawn digit by digit).
            std::vector<TextFitAudit::Drawn> words;
            for (const auto& run : drawn) {
                if (std::none_of(run.text.begin(), run.text.end(), [](QChar c) { return c.isDigit(); })) words.push_back(run);
            }
            for (std::size_t one = 0; one < words.size(); ++one) {
                for (std::size_t other = one + 1; other < words.size(); ++other) {
                    const QRectF& a = words[one].rect;
                    const QRectF& b = words[other].rect;
                    const double shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
                    const double apart = std::max(b.left() - a.right(), a.left() - b.right());
                    if (shared > std::min(a.height(), b.height()) / 2) {
                        EXPECT_GE(apart, 8) << words[one].text.toStdString() << " | " << words[other].text.toStdString();
                    }
                }
            }
            for (const auto& fault : TextFitAudit::check(body)) ADD_FAILURE() << fault.describe();
        }
    }
}
