#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/scenes/NotificationPrimer.h"
#include "Pelloran/state/shell/Notifier.h"
#include "Platform/notifications/RecordingNotifications.h"
#include "Support/Clock.h"

#include <QtGui/QImage>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>

#include <gtest/gtest.h>

using namespace Pelloran;

TEST(NotificationPrimer, SitsTopRightOrBelowThePlugInCard)
{
    // A 1440 × 875 visible frame starting 25 pt below the screen's top (y downwards).
    const QRect visible(0, 25, 1440, 875);
    const QSize panel(380, 170);
    EXPECT_EQ(NotificationPrimer::placement(visible, panel, std::nullopt), QRect(1446 - 380, 11, 380, 170))
        << "the card 14 pt from the right edge and 6 pt below the top, inside 20 pt of margin";
    // A plug-in panel whose bottom edge is 300 pt below the top: the primer goes 4 pt under its card.
    const QRect arrival(1000, 100, 380, 200);
    EXPECT_EQ(NotificationPrimer::placement(visible, panel, arrival).top(), 300 - 16);
    // A plug-in panel higher than the primer's own place changes nothing.
    EXPECT_EQ(NotificationPrimer::placement(visible, panel, QRect(1000, -100, 380, 100)).top(), 11);
}

TEST(NotificationPrimer, WithoutAScreenNothingShowsAndTheNotifierDoesNotWait)
{
    std::optional<QRect> screen;
    NotificationPrimer primer({[&] { return screen; }, [] { return std::optional<QRect>(); },
                               [] { return ColorScheme::dark; }, {}});
    Platform::UserDefaults defaults(std::nullopt);
    Platform::RecordingNotifications notifications(Platform::NotificationAuthorization::notDetermined);
    Support::ManualClock clock;
    Notifier notifier(defaults, notifications, clock, &primer, [] { return std::string("id"); });
    notifier.post({"hot.disk4", "Backup is running hot", "It's at 72 °C.", 6});
    EXPECT_FALSE(primer.isVisible());
    EXPECT_FALSE(notifier.primerShowing());

    screen = QRect(0, 25, 1440, 875);
    notifier.post({"hot.disk4", "Backup is running hot", "It's at 72 °C.", 6});
    EXPECT_TRUE(primer.isVisible());
    EXPECT_TRUE(notifier.primerShowing());
    const QRect shownAt = primer.panel()->geometry();
    int calls = 0;
    EXPECT_TRUE(primer.show([&] { ++calls; }, [&] { ++calls; })) << "a second showing keeps the card on screen";
    EXPECT_EQ(primer.panel()->geometry(), shownAt);
    EXPECT_EQ(calls, 0);
}

// The panel is as wide as its card and as tall as the card's wrapped text
// needs at that width: the card stands in its place at the top right and no
// line of it is cut off. With less motion asked for it is simply there.
TEST(NotificationPrimer, ThePanelFitsItsCardAtTheCardsWidth)
{
    for (const bool reduced : {false, true}) {
        ScopedReducedMotion motion(reduced);
        const QRect visible(0, 25, 1440, 875);
        NotificationPrimer primer({[&] { return std::optional<QRect>(visible); }, [] { return std::optional<QRect>(); },
                                   [] { return ColorScheme::dark; }, {}});
        ASSERT_TRUE(primer.show({}, {}));
        QCoreApplication::processEvents();
        QWidget* panel = primer.panel();
        ASSERT_NE(panel, nullptr);
        const int width = NotificationPrimer::cardWidth + 2 * NotificationPrimer::margin;
        QWidget* card = panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).value(0);
        ASSERT_NE(card, nullptr);
        const int needed = card->layout()->totalHeightForWidth(width);
        // Where the panel ends up once it has slid in.
        const QRect target = NotificationPrimer::placement(visible, QSize(width, needed), std::nullopt);
        EXPECT_EQ(panel->size(), QSize(width, needed)) << "reduced motion " << reduced;
        if (reduced) {
            EXPECT_EQ(panel->geometry(), target) << "in place at once";
        }
        EXPECT_EQ(card->width(), width);
        EXPECT_EQ(target.right(), visible.right() + NotificationPrimer::margin - 14) << "its card 14 pt from the edge";
        // Every block of text has the height its lines need at the card's width.
        int blocks = 0;
        for (auto* widget : card->findChildren<QWidget*>()) {
            auto* text = dynamic_cast<TextBlock*>(widget);
            if (!text) continue;
            ++blocks;
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
        }
        EXPECT_EQ(blocks, 2) << "the question and its explanation";
    }
}

TEST(NotificationPrimer, NoticeTextsAndTheSettingsLink)
{
    EXPECT_EQ(NotificationPrimer::noticeTitle(true), "Pelloran can't notify you yet");
    EXPECT_EQ(NotificationPrimer::noticeTitle(false), "Notifications are off for Pelloran");
    EXPECT_EQ(NotificationPrimer::noticeBody(true),
              "macOS hasn't been asked. Allow notifications to hear when a drive gets worse, is safe to unplug, or "
              "is almost full.");
    EXPECT_EQ(NotificationPrimer::noticeButton(true), "Allow notifications");
    EXPECT_EQ(NotificationPrimer::noticeButton(false), "Open Notification Settings");
    EXPECT_EQ(NotificationPrimer::settingsURL(""),
              "x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=com.tamsel.pelloran");
}

namespace {

// The colour of the card's surface in a plain spot near its bottom left corner.
QColor surfaceColor(NotificationPrimer& primer)
{
    QCoreApplication::processEvents();
    const QImage picture = primer.panel()->grab().toImage();
    const int ratio = static_cast<int>(picture.devicePixelRatio());
    return picture.pixelColor(20 * ratio, picture.height() - 8 * ratio);
}

} // namespace

// Without a compositor the transparent room for the card's shadow shows
// black over whatever lies below: the card comes plain, in a window shaped
// to its rounded outline and opaque inside it, with its own edge where the
// shadowed card's edge stands.
TEST(NotificationPrimer, WithoutACompositorTheCardIsPlainAndShapedToItself)
{
    ScopedReducedMotion motion(true);
    const QRect visible(0, 25, 1440, 875);
    bool translucent = false;
    NotificationPrimer primer({[&] { return std::optional<QRect>(visible); }, [] { return std::optional<QRect>(); },
                               [] { return ColorScheme::light; }, [&] { return translucent; }});
    ASSERT_TRUE(primer.show({}, {}));
    QWidget* panel = primer.panel();
    EXPECT_FALSE(panel->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(panel->width(), NotificationPrimer::cardWidth) << "no room around the card";
    EXPECT_EQ(panel->geometry().right(), visible.right() - 14);
    EXPECT_EQ(panel->geometry().top(), visible.top() + 6);
    EXPECT_FALSE(panel->mask().contains(QPoint(0, 0))) << "a rounded corner is cut away";
    EXPECT_TRUE(panel->mask().contains(panel->rect().center()));
    EXPECT_EQ(surfaceColor(primer), Palette(ColorScheme::light).raised) << "opaque: nothing shows through";

    // A compositor started since: the next showing has its shadow again.
    primer.hide();
    translucent = true;
    ASSERT_TRUE(primer.show({}, {}));
    EXPECT_TRUE(primer.panel()->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(primer.panel()->width(), NotificationPrimer::cardWidth + 2 * NotificationPrimer::margin);
}

// The card is drawn in the application's colours when they change while it
// is up (the person picks Dark in Settings, or the desktop turns dark), as
// the window is, and keeps its place and its answers.
TEST(NotificationPrimer, FollowsTheApplicationsColoursWhileItIsUp)
{
    ScopedReducedMotion motion(true);
    const QRect visible(0, 25, 1440, 875);
    ColorScheme scheme = ColorScheme::light;
    NotificationPrimer primer({[&] { return std::optional<QRect>(visible); }, [] { return std::optional<QRect>(); },
                               [&] { return scheme; }, [] { return false; }});
    int allowed = 0;
    ASSERT_TRUE(primer.show([&] { ++allowed; }, {}));
    const QRect placed = primer.panel()->geometry();
    EXPECT_EQ(surfaceColor(primer), Palette(ColorScheme::light).raised);

    scheme = ColorScheme::dark;
    primer.schemeChanged();
    EXPECT_EQ(surfaceColor(primer), Palette(ColorScheme::dark).raised) << "dark like the window";
    EXPECT_EQ(primer.panel()->geometry().topRight(), placed.topRight());
    EXPECT_TRUE(primer.isVisible());

    for (auto* widget : primer.panel()->findChildren<QAbstractButton*>()) {
        if (widget->isVisible() && dynamic_cast<StyledButton*>(widget) &&
            static_cast<StyledButton*>(widget)->content().title == QStringLiteral("Allow notifications")) {
            widget->click();
        }
    }
    EXPECT_EQ(allowed, 1) << "the redrawn card still answers";
}
