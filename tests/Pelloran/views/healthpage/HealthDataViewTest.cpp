#include "Pelloran/views/healthpage/HealthDataView.h"

#include "Pelloran/views/healthpage/HealthPanels.h"
#include "Pelloran/views/kit/PageTabBar.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/share/SharePanel.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/RenderChecks.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/ScreenHead.h"
#include "Platform/defaults/UserDefaults.h"
#include "TestSupport/TestSupport.h"

#include "HealthDataPages.h"
#include "Pelloran/SampleDrives.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace Pelloran;
using namespace PelloranTesting;
using namespace HealthDataPages;
using Kind = DriveSummary::Kind;
using Tab = HealthDataTab;
using Status = DriveInsight::Indicator::Status;

namespace {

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

// The head's Share button is drawn whole with its glow and focus ring, in a
// layout of either direction: nothing that holds it, the page included, cuts
// what it draws past its edges.
TEST(HealthDataView, TheShareButtonIsDrawnWholeWithItsGlow)
{
    RenderRun::Scoped renderRun(true);
    for (const auto& [locale, direction] : {std::pair{"en_US", Qt::LeftToRight}, std::pair{"ar_EG", Qt::RightToLeft}}) {
        SCOPED_TRACE(locale);
        TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection layout(direction);
        Pages pages;
        const DriveSummary shown = withEverything(Kind::thunderbolt);
        pages.services.shareControl = [](const DriveSummary& drive, QWidget* host) -> QWidget* {
            const auto item = [drive] { return ShareItem::diskHealth(drive, {}, ColorScheme::light, Support::Date{}); };
            return new ShareControl(item, text("Share Disk Health…"), ColorScheme::light, ShareActions::host(), host);
        };
        auto page = pages.open(shown);
        QWidget frame;
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        auto* column = new QVBoxLayout(&frame);
        column->setContentsMargins(32, 32, 32, 32);
        column->addWidget(page.get());
        frame.resize(pageWidth + 64, column->totalHeightForWidth(pageWidth + 64));
        frame.show();
        QApplication::processEvents();
        ASSERT_NE(page->findChild<StyledButton*>(), nullptr);
        RenderChecks::expectWhole(*page, locale);
        page->setParent(nullptr);
    }
}
