#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/Overhang.h"
#include "Pelloran/views/window/Enter.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/ScrollIfLive.h"
#include "Pelloran/views/window/WindowOnScreen.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace Pelloran;

using TestSupport::seconds;

namespace {

// Qt's complaints about painting, for as long as it lives.
class PaintWarnings {
public:
    PaintWarnings() { previous_ = qInstallMessageHandler(&PaintWarnings::record); }
    ~PaintWarnings() { qInstallMessageHandler(previous_); }
    PaintWarnings(const PaintWarnings&) = delete;
    PaintWarnings& operator=(const PaintWarnings&) = delete;

    static std::vector<std::string>& seen()
    {
        static std::vector<std::string> messages;
        return messages;
    }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (message.contains("Paint", Qt::CaseInsensitive)) seen().push_back(message.toStdString());
    }

    QtMessageHandler previous_;
};

} // namespace

TEST(Enter, PartsEnterOneAfterAnotherUpToTheNinth)
{
    const std::vector<std::pair<int, double>> cases{{0, 0.16}, {3, 0.25}, {8, 0.40}, {12, 0.40}, {-1, 0.16}};
    for (const auto& [index, seconds] : cases) EXPECT_NEAR(Enter::delaySeconds(index), seconds, 1e-9) << index;

    RenderRun::Scoped renderRun(true);
    QWidget part;
    auto* enter = new Enter(part, 2);
    EXPECT_TRUE(enter->shown()) << "a render run draws parts in place";
    EXPECT_EQ(enter->opacity(), 1);
}

// A part holding a widget that draws through an effect of its own (as a
// button's glow does) is pictured whole while it enters and in place, as the
// window is when a page leaves; in place the entrance takes itself off.
TEST(Enter, APartWithItsOwnEffectsIsPicturedWholeAndShedsTheEntranceInPlace)
{
    RenderRun::Scoped live(false);
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    PaintWarnings::seen().clear();
    const PaintWarnings warnings;

    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(120, 80);
    auto* part = new QWidget(&window);
    part->setGeometry(0, 0, 120, 40);
    auto* mark = new QWidget(part);
    mark->setGeometry(20, 10, 40, 20);
    new Overhang(mark, nullptr, [](QPainter& painter, const QRectF& rect) { painter.fillRect(rect, Qt::red); });
    auto* enter = new Enter(*part, 0);
    EXPECT_FALSE(enter->shown()) << "it waits for the part to show";
    window.show();
    const auto shownAt = clock.uptime();
    ASSERT_TRUE(enter->shown());

    const auto markColour = [&] {
        const QImage picture = window.grab().toImage();
        const double ratio = picture.devicePixelRatio();
        return picture.pixelColor(static_cast<int>(40 * ratio), static_cast<int>(20 * ratio));
    };
    EXPECT_NE(markColour(), QColor(Qt::red)) << "nothing shows before the delay";

    clock.advance(seconds(Enter::delaySeconds(0) + 0.15));
    const double opacity = enter->opacity();
    ASSERT_GT(opacity, 0.2);
    ASSERT_LT(opacity, 0.98);
    const QColor midway = markColour();
    EXPECT_GT(midway.red(), midway.green() + 40) << "the mark shows, faded";
    EXPECT_NE(midway, QColor(Qt::red));

    clock.advance(seconds(Enter::endSeconds(0)) - (clock.uptime() - shownAt) + seconds(0.001));
    EXPECT_EQ(enter->opacity(), 1);
    EXPECT_EQ(enter->offset(), 0);
    EXPECT_EQ(markColour(), QColor(Qt::red)) << "in place the mark is drawn whole";
    QCoreApplication::processEvents();
    EXPECT_EQ(part->graphicsEffect(), nullptr) << "in place the part sheds the entrance";
    EXPECT_EQ(markColour(), QColor(Qt::red));
    EXPECT_EQ(PaintWarnings::seen(), std::vector<std::string>{});

    // A part built again in place of an entering one carries its entrance on.
    const std::vector<std::pair<double, double>> cases{
        {0.0, 0.0}, {Enter::delaySeconds(3), 0.0}, {0.5, Motion::smooth.progress(0.5 - Enter::delaySeconds(3))}, {10, 1}};
    for (const auto& [since, expected] : cases) {
        QWidget again;
        const auto* carried = new Enter(again, 3, clock.uptime() - seconds(since)); // owned by the widget
        EXPECT_NEAR(carried->opacity(), expected, 1e-9) << since;
        EXPECT_NEAR(carried->offset(), Enter::riseOffset * (1 - expected), 1e-9) << since;
    }
}

TEST(WindowOnScreen, ReportsChangesLaterAndOnlyChanges)
{
    QWidget outside;
    EXPECT_TRUE(windowOnScreen(outside)) << "no root above: seen";

    RenderRun::Scoped live(false);
    QWidget window;
    window.resize(300, 200);
    QWidget child(&window);
    auto* root = new WindowOnScreenRoot(window);
    std::vector<bool> reports;
    QObject::connect(root, &WindowOnScreenRoot::onScreenChanged, [&](bool seen) { reports.push_back(seen); });
    EXPECT_TRUE(windowOnScreen(child)) << "seen until the first report arrives";

    QCoreApplication::processEvents();
    EXPECT_FALSE(windowOnScreen(child)) << "a window never shown is not seen";
    EXPECT_EQ(reports, std::vector<bool>{false});

    window.show();
    root->check();
    EXPECT_FALSE(windowOnScreen(child)) << "the report comes on a later turn";
    // The window is exposed on one turn and the report lands on the next.
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_TRUE(WindowOnScreenRoot::visibleNow(window));
    EXPECT_TRUE(windowOnScreen(child));
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));

    const auto count = reports.size();
    root->check();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), count) << "the same state is not reported twice";

    window.hide();
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_FALSE(windowOnScreen(child));
    EXPECT_EQ(reports, (std::vector<bool>{false, true, false}));
}

// On screen a page scrolls, and the scroller must not paint over the window's
// background behind the page: a render run has no scroller and never showed it.
TEST(ScrollIfLive, APageOnScreenLetsTheWindowBackgroundThrough)
{
    for (const bool rendering : {false, true}) {
        RenderRun::Scoped renderRun(rendering);
        QWidget window;
        window.resize(300, 200);
        auto* content = new QWidget;
        content->setMinimumSize(300, 400);
        QWidget* page = scrollIfLive(content, ColorScheme::dark, &window);
        page->setGeometry(0, 0, 300, 200);
        window.show();
        QCoreApplication::processEvents();

        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            page->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        EXPECT_EQ(qAlpha(image.pixel(150, 100)), 0) << (rendering ? "render run" : "on screen");
    }
}

// A page taller than the window scrolls up and down only, with a slim
// indicator in the theme over a clear track: no sideways bar, nothing light
// painted across the dark page.
TEST(ScrollIfLive, ScrollsUpAndDownOnlyWithAnIndicatorInTheTheme)
{
    QWidget window;
    window.resize(888, 400);
    auto* content = new QWidget;
    content->setFixedSize(888, 1200);
    auto* scroller = qobject_cast<QScrollArea*>(scrollIfLive(content, ColorScheme::dark, &window));
    ASSERT_NE(scroller, nullptr);
    scroller->setGeometry(0, 0, 888, 400);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible()) << "the page is as wide as its area";

    QScrollBar* bar = scroller->verticalScrollBar();
    EXPECT_LE(bar->width(), 10);
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The track below the indicator (which starts at the top) lets the page through.
    EXPECT_EQ(qAlpha(image.pixel(bar->width() / 2, bar->height() - 8)), 0);

    styleScroller(*scroller, ColorScheme::light);
    EXPECT_EQ(bar->styleSheet(), scrollerStyleSheet(ColorScheme::light)) << "it follows the theme";
    EXPECT_NE(scrollerStyleSheet(ColorScheme::light), scrollerStyleSheet(ColorScheme::dark));
}
