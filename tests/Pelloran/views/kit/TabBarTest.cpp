#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/PageTabBar.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/Symbols.h"
#include "Pelloran/views/kit/TabBarGeometry.h"

#include "Pelloran/KeyboardChecks.h"
#include "Pelloran/RenderChecks.h"
#include "Support/Clock.h"
#include "Support/Logger.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QAbstractButton>

using namespace Pelloran;
namespace Geometry = TabBarGeometry;

TEST(TabBarGeometry, TabsPackFromTheLeadingEdge)
{
    const auto spans = Geometry::tabSpans({40, 60.5, 30});
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0], (Geometry::Span{0, 60}));
    EXPECT_EQ(spans[1], (Geometry::Span{62, 80.5}));
    EXPECT_EQ(spans[2], (Geometry::Span{144.5, 50}));
    EXPECT_TRUE(Geometry::tabSpans({}).empty());

    // The whole padded tab takes clicks; the gaps between tabs do not.
    EXPECT_EQ(Geometry::tabAt(spans, 0), 0u);
    EXPECT_EQ(Geometry::tabAt(spans, 59.9), 0u);
    EXPECT_EQ(Geometry::tabAt(spans, 61), std::nullopt);
    EXPECT_EQ(Geometry::tabAt(spans, 150), 2u);
    EXPECT_EQ(Geometry::tabAt(spans, 500), std::nullopt);
}

TEST(TabBarGeometry, UnderlineFollowsTheSelection)
{
    const auto spans = Geometry::tabSpans({40, 60});
    EXPECT_EQ(Geometry::underline(spans, 1), spans[1]);
    EXPECT_EQ(Geometry::underline(spans, std::nullopt), std::nullopt);
    EXPECT_EQ(Geometry::underline(spans, 2), std::nullopt); // names no tab
    EXPECT_EQ(Geometry::between(spans[0], spans[1], 0), spans[0]);
    EXPECT_EQ(Geometry::between(spans[0], spans[1], 1), spans[1]);
    EXPECT_EQ(Geometry::between(spans[0], spans[1], 0.5), (Geometry::Span{31, 70}));
}

TEST(TabBarGeometry, ForegroundBySelectionAndHover)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const Palette palette(scheme);
        EXPECT_EQ(Geometry::tabForeground(palette, 1, 0), palette.ink);
        EXPECT_EQ(Geometry::tabForeground(palette, 1, 1), palette.ink);
        EXPECT_EQ(Geometry::tabForeground(palette, 0, 0), palette.ink3);
        EXPECT_EQ(Geometry::tabForeground(palette, 0, 1), palette.ink2);
        // Half way through a move of the selection, half way from ink3 to ink.
        EXPECT_EQ(Geometry::tabForeground(palette, 0.5, 0), mixed(palette.ink3, palette.ink, 0.5));
    }
}

TEST(TabBarGeometry, SelectionPassesFromTheOldTabToTheNewOne)
{
    struct Case {
        std::size_t index;
        std::optional<std::size_t> previous, current;
        double t, amount;
    };
    const Case cases[] = {
        {1, 0, 1, 0, 0},   {1, 0, 1, 0.25, 0.25}, {1, 0, 1, 1, 1},          // the new tab rises
        {0, 0, 1, 0.25, 0.75}, {0, 0, 1, 1, 0},                              // the old one falls
        {2, 0, 1, 0.5, 0},                                                   // the others stay out
        {1, std::nullopt, 1, 0.5, 0.5}, {0, 0, std::nullopt, 0.5, 0.5},     // from or to no tab
        {1, 1, 1, 0.3, 1},                                                   // the same tab stays selected
    };
    for (const Case& item : cases) {
        EXPECT_DOUBLE_EQ(Geometry::selectedAmount(item.index, item.previous, item.current, item.t), item.amount)
            << item.index << " at " << item.t;
    }
    EXPECT_DOUBLE_EQ(Geometry::blendedWidth(40, 44, 0), 40);
    EXPECT_DOUBLE_EQ(Geometry::blendedWidth(40, 44, 0.25), 41);
    EXPECT_DOUBLE_EQ(Geometry::blendedWidth(40, 44, 1), 44);
}

TEST(TabBarGeometry, FocusRingStaysInsideTheTabAndClearOfTheUnderline)
{
    const auto ring = Geometry::focusRing(80);
    const double half = Geometry::focusRingLine / 2;
    EXPECT_DOUBLE_EQ(ring.x - half, 2);
    EXPECT_DOUBLE_EQ(ring.y - half, 2);
    EXPECT_DOUBLE_EQ(ring.x + ring.width + half, 78);
    // The line ends 1 pt above the underline, which takes the tab's last 2 pt.
    EXPECT_DOUBLE_EQ(ring.y + ring.height + half, Geometry::tabHeight - Geometry::underlineHeight - 1);
    EXPECT_DOUBLE_EQ(Geometry::focusRing(1).width, 0);
}

namespace {

enum class Pane { general, checking, data };

std::vector<PageTabItem<Pane>> panes()
{
    return {{Pane::general, QStringLiteral("General"), "gearshape"},
            {Pane::checking, QStringLiteral("Checking"), "waveform.path.ecg"},
            {Pane::data, QStringLiteral("Data"), "chart.bar.xaxis"}};
}

} // namespace

TEST(PageTabBar, AClickWritesTheSelectionAndSlidesTheUnderline)
{
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    PageTabBar<Pane> bar(panes(), Pane::general, Palette(ColorScheme::light), QStringLiteral("Settings"));
    bar.resize(600, 34);
    EXPECT_EQ(bar.accessibleName(), QStringLiteral("Settings tabs"));
    std::vector<Pane> written;
    bar.onSelect([&written](const Pane& pane) { written.push_back(pane); });

    const auto first = bar.underlineSpan();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, bar.spans()[0]);
    auto* data = qobject_cast<QAbstractButton*>(bar.tabButton(2));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->accessibleName(), QStringLiteral("Data"));
    data->click();
    EXPECT_EQ(written, std::vector<Pane>{Pane::data});
    EXPECT_EQ(bar.selection(), Pane::data);
    EXPECT_TRUE(data->isChecked());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(bar.tabButton(0))->isChecked());
    // The underline starts its slide from where it stood under the old tab.
    EXPECT_EQ(bar.underlineSpan(), first);

    // Clicking the chosen tab writes the same value again.
    data->click();
    EXPECT_EQ(written, (std::vector<Pane>{Pane::data, Pane::data}));

    // A change made by the caller moves the underline at once.
    bar.setSelection(Pane::checking);
    EXPECT_EQ(bar.underlineSpan(), bar.spans()[1]);
    EXPECT_EQ(written.size(), 2u);
}

TEST(PageTabBar, ColoursAndTitleWeightsMoveWithTheUnderline)
{
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    const Palette palette(ColorScheme::dark);
    PageTabBar<Pane> bar(panes(), Pane::general, palette, QStringLiteral("Settings"));
    bar.resize(600, 34);
    const auto wideAsSelected = bar.spans()[2].width; // Data, regular
    EXPECT_EQ(bar.tabForeground(0), palette.ink);
    EXPECT_EQ(bar.tabForeground(2), palette.ink3);

    qobject_cast<QAbstractButton*>(bar.tabButton(2))->click();
    // At the click everything still stands as it was.
    EXPECT_DOUBLE_EQ(bar.selectedAmount(0), 1);
    EXPECT_DOUBLE_EQ(bar.selectedAmount(2), 0);
    EXPECT_EQ(bar.tabForeground(0), palette.ink);

    // Part way, the two tabs trade colour (and title weight) as the underline slides.
    clock.advance(std::chrono::milliseconds(60));
    const double gaining = bar.selectedAmount(2);
    EXPECT_GT(gaining, 0.05);
    EXPECT_LT(gaining, 0.95);
    EXPECT_DOUBLE_EQ(bar.selectedAmount(0), 1 - gaining);
    EXPECT_EQ(bar.tabForeground(2), mixed(palette.ink3, palette.ink, gaining));
    EXPECT_EQ(bar.tabForeground(1), palette.ink3); // the tab between takes no part
    const auto underline = bar.underlineSpan();
    ASSERT_TRUE(underline);
    EXPECT_GT(underline->x, bar.spans()[0].x);
    EXPECT_LT(underline->x, bar.spans()[2].x);
    // The title widens towards its medium weight along the way.
    EXPECT_GT(bar.spans()[2].width, wideAsSelected);

    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(bar.tabForeground(2), palette.ink);
    EXPECT_EQ(bar.tabForeground(0), palette.ink3);
    EXPECT_EQ(bar.underlineSpan(), bar.spans()[2]);

    // A change made by the caller switches colours at once.
    bar.setSelection(Pane::checking);
    EXPECT_EQ(bar.tabForeground(1), palette.ink);
    EXPECT_EQ(bar.tabForeground(2), palette.ink3);
}

// The tabs are reached with Tab and show their ring; the arrows move the
// focus along the bar's tabs, the right arrow towards the tab on its right
// (the next one left to right, the one before right to left), and stop at
// the bar's ends: no arrow takes the focus out of the bar to the controls
// around it (the window's footer). Space picks the focused tab.
TEST(PageTabBar, TabsTakeTheKeyboardFocusArrowsStayInTheBarAndSpaceSelects)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        const RenderChecks::ScopedLayoutDirection layout(direction);
        QWidget window;
        window.resize(700, 160);
        auto* before = new StyledButton(QStringLiteral("Before"), ButtonStyle::secondary, false, ColorScheme::light, &window);
        before->move(20, 10);
        auto* bar = new PageTabBar<Pane>(panes(), Pane::general, Palette(ColorScheme::light), QStringLiteral("Settings"),
                                         &window);
        bar->setGeometry(20, 60, 600, 34);
        auto* after = new StyledButton(QStringLiteral("Settings"), ButtonStyle::ghost, false, ColorScheme::light, &window);
        after->move(20, 120);
        std::vector<Pane> written;
        bar->onSelect([&written](const Pane& pane) { written.push_back(pane); });
        const std::size_t count = bar->tabCount();
        ASSERT_GE(count, 3u);
        const auto tabAt = [&](std::size_t index) { return bar->tabButton(index); };

        KeyboardChecks::showActive(window);
        ASSERT_TRUE(KeyboardChecks::tabTo(*tabAt(0)));
        EXPECT_EQ(tabAt(1)->focusPolicy(), Qt::TabFocus);
        const auto ring = KeyboardChecks::ringOfFocused(*tabAt(0));
        EXPECT_TRUE(ring.whole()) << ring.describe();

        // From the first tab the arrow away from the bar's start walks to its last tab and stays there.
        const Qt::Key towardsLast = direction == Qt::LeftToRight ? Qt::Key_Right : Qt::Key_Left;
        const Qt::Key towardsFirst = direction == Qt::LeftToRight ? Qt::Key_Left : Qt::Key_Right;
        for (std::size_t step = 1; step < count + 2; ++step) {
            EXPECT_EQ(KeyboardChecks::press(towardsLast), tabAt(std::min(step, count - 1))) << "step " << step;
        }
        for (std::size_t step = 1; step < count + 2; ++step) {
            QWidget* focused = KeyboardChecks::press(towardsFirst);
            EXPECT_EQ(focused, tabAt(step < count ? count - 1 - step : 0)) << "step " << step;
        }
        // On screen each arrow moves the focus the way it points.
        ASSERT_EQ(QApplication::focusWidget(), tabAt(0));
        const auto x = [&window](const QWidget* tab) { return tab->mapTo(&window, QPoint(0, 0)).x(); };
        ASSERT_EQ(KeyboardChecks::press(towardsLast), tabAt(1));
        if (direction == Qt::LeftToRight) {
            EXPECT_GT(x(tabAt(1)), x(tabAt(0))) << "the right arrow went left";
        } else {
            EXPECT_LT(x(tabAt(1)), x(tabAt(0))) << "the left arrow went right";
        }
        EXPECT_TRUE(KeyboardChecks::ringOfFocused(*tabAt(1)).whole());

        KeyboardChecks::press(Qt::Key_Space);
        EXPECT_EQ(written, std::vector<Pane>{Pane::checking});
        EXPECT_NE(QApplication::focusWidget(), after);
    }
}

TEST(PageTabBar, TabsAndUnderlineStartAtTheRightInARightToLeftLayout)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        PageTabBar<Pane> bar(panes(), Pane::general, Palette(ColorScheme::light), QStringLiteral("Settings"));
        bar.setLayoutDirection(direction);
        bar.resize(600, 34);
        bar.show(); // a hidden widget gets its resize only when shown
        const bool rightToLeft = direction == Qt::RightToLeft;
        const QRect first = bar.tabButton(0)->geometry();
        const QRect second = bar.tabButton(1)->geometry();
        // The first tab at the leading edge, the next one after it.
        EXPECT_EQ(rightToLeft ? first.right() + 1 : first.left(), rightToLeft ? 600 : 0) << direction;
        EXPECT_EQ(rightToLeft ? second.right() < first.left() : second.left() > first.right(), true) << direction;

        // The underline is painted under the selected (first) tab.
        QImage image(bar.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor underFirst = image.pixelColor(first.center().x() * 2, 65);
        const QColor underSecond = image.pixelColor(second.center().x() * 2, 65);
        EXPECT_GT(underFirst.blue(), underFirst.green() + 60) << direction; // violet
        EXPECT_LT(underSecond.blue(), underSecond.green() + 60) << direction;
    }
}

TEST(PageTabBar, NoSelectionAndNoTabs)
{
    PageTabBar<Pane> none(panes(), std::nullopt, Palette(ColorScheme::dark), QStringLiteral("Health data"));
    EXPECT_EQ(none.underlineSpan(), std::nullopt);
    EXPECT_EQ(none.selectedIndex(), std::nullopt);
    EXPECT_EQ(none.accessibleName(), QStringLiteral("Health data tabs"));

    PageTabBar<Pane> empty({}, Pane::general, Palette(ColorScheme::dark), QStringLiteral("Settings"));
    EXPECT_EQ(empty.tabCount(), 0u);
    EXPECT_EQ(empty.underlineSpan(), std::nullopt);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 34));
    EXPECT_EQ(empty.tabButton(0), nullptr);
}

TEST(Symbols, EveryNameDrawsAndUnknownNamesAreLoggedOnce)
{
    for (const char* name : {"exclamationmark.triangle", "info.circle", "gearshape", "waveform.path.ecg", "bell",
                             "bell.badge", "bell.slash", "externaldrive", "chart.bar.xaxis", "water.waves", "chart.bar"}) {
        EXPECT_TRUE(Symbols::exists(name)) << name;
    }
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    Support::ScopedMemoryLog log;
    {
        QPainter painter(&image);
        Symbols::paint(painter, "no.such.symbol", QRectF(0, 0, 32, 32), Qt::black);
        Symbols::paint(painter, "no.such.symbol", QRectF(0, 0, 32, 32), Qt::black);
    }
    EXPECT_EQ(log.sink().records().size(), 1u);
    EXPECT_TRUE(log.sink().contains("no.such.symbol"));
    EXPECT_EQ(image.pixelColor(16, 16).alpha(), 0);
    {
        QPainter painter(&image);
        Symbols::paint(painter, "info.circle", QRectF(0, 0, 32, 32), Qt::black);
    }
    EXPECT_GT(image.pixelColor(16, 20).alpha(), 0); // the stem of the i
}
