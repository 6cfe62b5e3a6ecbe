// The About page and its promise icons: the version line's fallbacks, the
// support link, the host's wording, the icons' geometry, and pictures of the
// page in both themes (menubar-renders/ beside the test program).
#include "Pelloran/views/about/AboutPage.h"
#include "Pelloran/views/about/PromiseIcon.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/window/PlainText.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/rules/model/CommonWording.h"
#include "TestSupport/TestSupport.h"
#include "Pelloran/RenderChecks.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Pelloran;

namespace {

bool shows(const AboutPage& page, const std::string& text)
{
    const auto texts = page.shownTexts();
    return std::any_of(texts.begin(), texts.end(), [&](const QString& shown) { return shown.toStdString() == text; });
}

} // namespace

TEST(AboutPage, TheVersionLineAndItsFallbacks)
{
    struct Case {
        const char* name;
        nlohmann::json info;
        const char* line;
    };
    const std::vector<Case> cases{
        {"both keys", {{"CFBundleShortVersionString", "1.0"}, {"CFBundleVersion", "10"}}, "VERSION 1.0 (10)"},
        {"no keys", nlohmann::json::object(), "VERSION 1.0.0 (1)"},
        {"a build that is a number", {{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", 12}}, "VERSION 2.1 (1)"},
        {"no table at all", nullptr, "VERSION 1.0.0 (1)"},
    };
    for (const Case& c : cases) EXPECT_EQ(AboutPage::versionLine(c.info).toStdString(), c.line) << c.name;
}

TEST(AboutPage, ItsTextsItsLinkAndTheHostsWording)
{
    std::vector<QUrl> opened;
    AboutPage::Services services;
    services.openURL = [&](const QUrl& link) { opened.push_back(link); };
    {
        AboutPage page(ColorScheme::light, services);
        EXPECT_TRUE(shows(page, "Pelloran"));
        EXPECT_TRUE(shows(page, "Your drive’s doctor. Plug a drive in and Pelloran tells you whether it’s healthy."));
        EXPECT_TRUE(shows(page, "Stays on your Mac"));
        EXPECT_TRUE(shows(page, "HOW IT READS YOUR DRIVES"));
        EXPECT_TRUE(shows(page, "Writes by app"));
        EXPECT_EQ(page.promiseCards().size(), 3u);
        ASSERT_TRUE(page.supportButton());
        EXPECT_EQ(page.supportButton()->toolTip(), plainToolTip(QStringLiteral("Email Pelloran's support")));
        page.supportButton()->click();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].toString().toStdString(), std::string("mailto:") + AboutPage::supportAddress)
            << "a new message to support, with no subject";
    }
    {
        TestSupport::ScopedWording host(Support::Wording::host);
        AboutPage page(ColorScheme::dark, services);
        EXPECT_TRUE(shows(page, "Stays on this computer"));
        EXPECT_TRUE(shows(page, "No account, no tracking, nothing sent anywhere. Readings are kept in Pelloran’s own folder "
                                "on this computer."));
        for (const QString& text : page.shownTexts()) {
            EXPECT_FALSE(text.contains(QStringLiteral("Mac"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("macOS"))) << text.toStdString();
        }
        // The first way of reading names what this computer reads through
        // the helper: NVMe drives and the SATA disks inside it.
        EXPECT_TRUE(shows(page, "NVMe and internal SATA"));
        EXPECT_TRUE(shows(page, "The kernel’s NVMe admin commands and ATA SMART commands, live, through Pelloran’s SMART "
                                "helper"));
        EXPECT_FALSE(shows(page, "Internal and Thunderbolt NVMe"));
    }
    EXPECT_DOUBLE_EQ(AboutPage::iconGlowOpacity(ColorScheme::dark), 0.45);
    EXPECT_DOUBLE_EQ(AboutPage::iconGlowOpacity(ColorScheme::light), 0.25);
}

TEST(AboutPage, PromiseCardsAreAsTallAsTheTallest)
{
    AboutPage page(ColorScheme::light, {});
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    page.resize(page.sizeHint());
    QCoreApplication::processEvents();
    const auto cards = page.promiseCards();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0]->height(), cards[1]->height());
    EXPECT_EQ(cards[1]->height(), cards[2]->height());
    EXPECT_EQ(cards[0]->y(), cards[2]->y());
}

TEST(PromiseIcon, ScalesByTheWidthAlone)
{
    using Kind = PromiseIcon::Kind;
    // The eye's pupil: a circle of radius 3.2 around (12, 12) on the 24-unit grid.
    const QRectF at24 = PromiseIcon::path(Kind::eye, 24).boundingRect();
    EXPECT_NEAR(at24.left(), 2, 0.01);
    EXPECT_NEAR(at24.right(), 22, 0.01);
    const QRectF at28 = PromiseIcon::path(Kind::eye, 28).boundingRect();
    EXPECT_NEAR(at28.left(), 2 * 28.0 / 24, 0.01);
    EXPECT_NEAR(at28.right(), 22 * 28.0 / 24, 0.01);
    // The laptop's base runs from 1.5 to 22.5, at y 19.5; the hand's palm reaches y 21.5.
    const QRectF local = PromiseIcon::path(Kind::local, 24).boundingRect();
    EXPECT_NEAR(local.left(), 1.5, 0.01);
    EXPECT_NEAR(local.right(), 22.5, 0.01);
    EXPECT_NEAR(local.bottom(), 19.5, 0.01);
    const QRectF hand = PromiseIcon::path(Kind::hand, 24).boundingRect();
    EXPECT_NEAR(hand.bottom(), 21.5, 0.01);
    EXPECT_NEAR(hand.top(), 3.5, 0.01) << "the second finger's tip: an arc of 1.5 over (11.5, 5)";
    // A canvas wider than tall scales by its width: at 96 × 48 a unit is 4
    // points, so the first finger's line (x 7, y 7.5 to 13.5) stands at x 28.
    QImage wide(96, 48, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::transparent);
    {
        QPainter painter(&wide);
        PromiseIcon::paint(painter, Kind::hand, QSizeF(96, 48));
    }
    EXPECT_GT(wide.pixelColor(28, 40).alpha(), 128);
    EXPECT_EQ(wide.pixelColor(14, 20).alpha(), 0) << "where a scale by the height would put it";
}

namespace {

// Where a text of the page is drawn: the widget that shows it, in the page's coordinates.
const QWidget* shownBy(const AboutPage& page, const QString& text)
{
    for (const QWidget* child : page.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&page)) continue;
        if (const auto* block = dynamic_cast<const TextBlock*>(child)) {
            if (block->text() == text) return child;
        } else if (child->accessibleName() == text) {
            return child;
        }
    }
    return nullptr;
}

// Whether a point of the area is drawn in the colour (where a letter's stroke covers it whole).
bool inked(const QImage& image, const QRect& area, const QColor& colour)
{
    for (int y = area.top() * 2; y < (area.bottom() + 1) * 2; ++y) {
        for (int x = area.left() * 2; x < (area.right() + 1) * 2; ++x) {
            const QColor point = image.pixelColor(x, y);
            if (std::abs(point.red() - colour.red()) <= 6 && std::abs(point.green() - colour.green()) <= 6 &&
                std::abs(point.blue() - colour.blue()) <= 6) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// The page as the window frames it, in both themes: every text it shows, at
// its full size and in its theme's colour, and nothing cut off.
TEST(AboutPage, RenderedInBothThemes)
{
    RenderRun::Scoped renderRun(true);
    const auto folder = std::filesystem::current_path() / "menubar-renders";
    std::filesystem::create_directories(folder);
    using Role = QColor Palette::*;
    // Every text of the page, each with the colour it is drawn in.
    const std::vector<std::pair<std::string, Role>> texts{
        {"Pelloran", &Palette::ink},
        {"VERSION 1.0.0 (1)", &Palette::ink3},
        {"Your drive’s doctor. Plug a drive in and Pelloran tells you whether it’s healthy.", &Palette::ink2},
        {"Reads only", &Palette::ink},
        {"Pelloran only reads the health data the drives it checks already keep. It never writes to them, except a "
         "benchmark you start yourself, which deletes its test file. Its own small files stay in its folder.",
         &Palette::ink2},
        {"Stays on your Mac", &Palette::ink},
        {"No account, no tracking, nothing sent anywhere. Readings are kept in Pelloran’s own folder on this Mac.",
         &Palette::ink2},
        {"Hands off", &Palette::ink},
        {"It never takes over your startup disk, a RAID set, or a drive you’re working from, and never forces an eject.",
         &Palette::ink2},
        {"HOW IT READS YOUR DRIVES", &Palette::ink3},
        {"Internal and Thunderbolt NVMe", &Palette::ink},
        {"Apple’s NVMe SMART interface, live, inside the App Sandbox", &Palette::ink2},
        {"USB drives", &Palette::ink},
        {CommonWording::usbReadingText(true), &Palette::ink2},
        {"Writes by app", &Palette::ink},
        {"Each app’s write count, the one Activity Monitor shows, read by Pelloran’s helper every 30 seconds. It stays "
         "on this Mac.",
         &Palette::ink2},
        {"Health score", &Palette::ink},
        {"Life left, capped by spare capacity, minus errors", &Palette::ink2},
        {"Questions, or a drive Pelloran reads wrong?", &Palette::ink2},
        {AboutPage::supportAddress, &Palette::violet},
        {"© 2026 Tamsel. All rights reserved.", &Palette::ink3},
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const std::string theme = scheme == ColorScheme::dark ? "dark" : "light";
        const Palette palette(scheme);
        AboutPage page(scheme, {});
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.show();
        page.resize(page.sizeHint());
        QCoreApplication::processEvents();
        // On the window's colour with the page's margins around it, as the window frames it.
        QImage image((page.size() + QSize(80, 70)) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(palette.window);
        {
            QPainter painter(&image);
            page.render(&painter, QPoint(40, 30), QRegion(), QWidget::DrawChildren);
        }
        EXPECT_TRUE(image.save(QString::fromStdString((folder / ("about-" + theme + ".png")).string())));

        RenderChecks::expectWhole(page, "about-" + theme);
        for (const auto& [text, role] : texts) {
            const QWidget* words = shownBy(page, QString::fromStdString(text));
            if (!words) {
                ADD_FAILURE() << theme << ": not shown: " << text;
                continue;
            }
            const QRect area(words->mapTo(&page, QPoint(40, 30)), words->size());
            // A line given less room than it asks ends in "…"; a wrapped text is checked whole above.
            if (!words->hasHeightForWidth()) {
                EXPECT_GE(words->width(), words->sizeHint().width()) << theme << ": cut short: " << text;
                EXPECT_GE(words->height(), words->sizeHint().height()) << theme << ": cut short: " << text;
            }
            EXPECT_TRUE(inked(image, area, palette.*role)) << theme << ": not drawn in its colour: " << text;
        }
    }
}
