#include "Pelloran/views/forecastpage/ForecastChart.h"
#include "Pelloran/views/forecastpage/ForecastPage.h"
#include "Pelloran/views/forecastpage/WhatIf.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/programs/snapshots/TextRunRecorder.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/RenderChecks.h"
#include "Support/Clock.h"
#include "TestSupport/TestSupport.h"
#include "Pelloran/rules/trends/TrendSamples.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

using namespace Pelloran;
using namespace TrendSamples;
using Confidence = DriveKit::LifeForecast::Confidence;

namespace {

std::shared_ptr<const DriveKit::Calendar> calendar() { return std::make_shared<const DriveKit::ZonedCalendar>(utc); }

DriveSummary drive(std::optional<DriveKit::LifeForecast> forecast, std::optional<std::int64_t> lifeUsed, Tier tier = Tier::healthy)
{
    DriveSummary summary;
    summary.id = "S4EWNX0R123456";
    summary.bsdName = "disk0";
    summary.name = "Macintosh HD";
    summary.kind = DriveSummary::Kind::internalSSD;
    summary.tier = tier;
    summary.lifeUsed = lifeUsed;
    if (lifeUsed) summary.lifeLeft = 100 - *lifeUsed;
    summary.forecast = forecast;
    return summary;
}

struct Fixture {
    Support::ManualClock clock{now};
};

} // namespace

TEST(ForecastPage, ADriveWithoutAForecast)
{
    const TestSupport::ScopedLocale american("en_US");
    RenderRun::Scoped renderRun(true);
    Fixture fixture;
    struct Case {
        const char* name;
        DriveSummary drive;
        std::string headline;
    };
    const std::vector<Case> cases{
        {"no wear, limited", drive(std::nullopt, std::nullopt, Tier::limited), "Not available"},
        {"past its endurance", drive(std::nullopt, 100), "Past its rated endurance"},
        {"not yet", drive(std::nullopt, 12), "Not enough data yet"},
    };
    for (const auto& c : cases) {
        ForecastPage page(ForecastInput{c.drive, {R(daysAgo(1))}, now}, ColorScheme::dark, calendar(), fixture.clock);
        EXPECT_EQ(page.shownHeadline(), c.headline) << c.name;
        EXPECT_EQ(page.figures().label, "At your current usage") << c.name;
        EXPECT_EQ(page.basis().confidenceLine, "Low confidence · 1 reading") << c.name;
        EXPECT_EQ(page.whatIf(), nullptr) << c.name << ": no what-if without a forecast";
        EXPECT_EQ(page.chart()->content().high, 0) << c.name << ": no fan";
    }
}

// The headline starts at the leading edge of its card: at the right in a
// right-to-left layout, whatever its first letter.
TEST(ForecastPage, TheHeadlineStartsAtTheLeadingEdge)
{
    RenderRun::Scoped renderRun(true);
    Fixture fixture;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const RenderChecks::ScopedLayoutDirection scoped(direction);
        ForecastPage page(ForecastInput{drive(std::nullopt, 12), {R(daysAgo(1))}, now}, ColorScheme::light, calendar(), fixture.clock);
        page.resize(900, page.heightForWidth(900) > 0 ? page.heightForWidth(900) : 900);
        page.show();
        QApplication::processEvents();
        QWidget* headline = nullptr;
        for (auto* widget : page.findChildren<QWidget*>()) {
            if (widget->accessibleName().toStdString() == page.shownHeadline()) headline = widget;
        }
        ASSERT_NE(headline, nullptr) << direction;
        QImage image(headline->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        headline->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const auto ink = RenderChecks::inkSpan(image);
        ASSERT_GE(ink.right, 0) << direction;
        ASSERT_LT(ink.right - ink.left, image.width() / 2) << "the line is shorter than its box";
        if (direction == Qt::RightToLeft) EXPECT_GT(ink.right, image.width() - 12) << direction;
        else EXPECT_LT(ink.left, 12) << direction;
    }
}

// A headline whose figures stand beside letters the light sans face lacks
// ("14〜20年以上", "14–20+ साल") is set in one weight: those letters come from
// a face of regular weight alone, and light figures beside them would read
// as two weights.
TEST(ForecastPage, AHeadlineWithLettersOfAnotherFaceIsSetInOneWeight)
{
    RenderRun::Scoped renderRun(true);
    Fixture fixture;
    for (const char* locale : {"ja_JP", "hi_IN", "th_TH", "en_US"}) {
        const TestSupport::ScopedLocale language(locale);
        ForecastPage page(ForecastInput{drive(DriveKit::LifeForecast{14, 30, Confidence::medium, false}, 3), {}, now},
                          ColorScheme::dark, calendar(), fixture.clock);
        page.resize(900, 900);
        page.show();
        QApplication::processEvents();
        for (const auto& fault : TextFitAudit::check(page)) {
            EXPECT_NE(fault.kind, TextFitAudit::Fault::Kind::mixedWeights) << locale << ": " << fault.describe();
        }
    }
}

TEST(ForecastPage, WhatIfMovesTheLabelHeadlineFanAndGain)
{
    const TestSupport::ScopedLocale american("en_US");
    RenderRun::Scoped renderRun(true);
    Fixture fixture;
    ForecastPage page(ForecastInput{drive(DriveKit::LifeForecast{4, 6, Confidence::medium, false}, 12), {}, now},
                      ColorScheme::light, calendar(), fixture.clock);
    ASSERT_NE(page.whatIf(), nullptr);
    EXPECT_EQ(page.shownHeadline(), "4–6 years");
    EXPECT_EQ(page.whatIf()->gainText(), "Today’s pace");
    EXPECT_EQ(page.whatIf()->sentence(), "You keep writing like you do today.");

    page.setWriteLess(0.6);
    EXPECT_EQ(page.figures().label, "If you write 60% less");
    EXPECT_EQ(page.shownHeadline(), "10–15 years");
    EXPECT_DOUBLE_EQ(page.chart()->content().low, 10);
    EXPECT_DOUBLE_EQ(page.chart()->content().high, 15);
    EXPECT_DOUBLE_EQ(page.whatIf()->gain(), 7.5); // 1.5 × the middle of 4–6
    EXPECT_EQ(page.whatIf()->thumbLabel(), "60%");

    page.setWriteLess(0.004);
    EXPECT_EQ(page.figures().label, "At your current usage");

    // New readings keep the share.
    page.setWriteLess(0.2);
    page.setInput(ForecastInput{page.drive(), {R(daysAgo(2)), R(hoursAgo(1))}, now});
    EXPECT_DOUBLE_EQ(page.writeLess(), 0.2);
    EXPECT_EQ(page.whatIf()->thumbLabel(), "20%");
    EXPECT_EQ(page.basis().readingCount, 2);
}

TEST(WhatIf, DragKeysAndEnds)
{
    const TestSupport::ScopedLocale american("en_US");
    RenderRun::Scoped renderRun(true);
    double value = 0;
    WhatIf slider(0, 0, Palette(ColorScheme::dark));
    slider.onChange([&](double written) {
        value = written;
        slider.setValue(written, written * 10);
    });
    slider.resize(400, slider.sizeHint().height());
    slider.show();
    QCoreApplication::processEvents();
    const double width = slider.track()->width();
    EXPECT_DOUBLE_EQ(slider.thumbX(), -1); // centred on the leading edge

    slider.dragTo(width / 4);
    EXPECT_NEAR(value, 0.15, 1e-12);
    EXPECT_EQ(slider.thumbLabel(), "15%");
    slider.dragTo(width * 3);
    EXPECT_NEAR(value, 0.6, 1e-12);
    EXPECT_DOUBLE_EQ(slider.thumbX(), width - 1); // on the trailing edge

    // Right at 60 % and left at 0 leave the value and are still handled.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(slider.track(), &right);
    EXPECT_TRUE(right.isAccepted());
    EXPECT_NEAR(value, 0.6, 1e-12);
    slider.dragTo(-50);
    EXPECT_EQ(value, 0);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(slider.track(), &left);
    EXPECT_TRUE(left.isAccepted());
    EXPECT_EQ(value, 0);
    EXPECT_EQ(slider.gainText(), "Today’s pace");
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(slider.track(), &again);
    EXPECT_NEAR(value, 0.05, 1e-12);
    EXPECT_EQ(slider.gainText(), "+6 months");
}

// In a right-to-left layout the slider mirrors whole: the track lights from
// the right and its thumb starts there, the thumb's percent stands over it,
// the ticks run from 0 % at the right, a drag is measured from the right
// edge, and the key on the leading side (the right arrow) lowers the value.
TEST(WhatIf, MirrorsDrawingDragAndKeysRightToLeft)
{
    const TestSupport::ScopedLocale arabic("ar_EG");
    RenderRun::Scoped renderRun(true);
    struct Slider {
        double value = 0.35;
        std::unique_ptr<WhatIf> view;
    };
    const auto make = [](Slider& slider, Qt::LayoutDirection direction) {
        slider.view = std::make_unique<WhatIf>(slider.value, 1, Palette(ColorScheme::dark));
        slider.view->setLayoutDirection(direction);
        slider.view->onChange([&slider](double written) {
            slider.value = written;
            slider.view->setValue(written, 1);
        });
        slider.view->resize(400, slider.view->sizeHint().height());
        slider.view->show();
        QCoreApplication::processEvents();
    };
    Slider leftToRight, rightToLeft;
    make(leftToRight, Qt::LeftToRight);
    make(rightToLeft, Qt::RightToLeft);
    const RenderChecks::ScopedLayoutDirection arabicLayout(Qt::RightToLeft);
    QWidget& track = *rightToLeft.view->track();
    const double width = track.width();

    // The track, seen in a mirror.
    const auto drawn = [](QWidget& part) {
        QImage image(part.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        part.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage mirrored = drawn(*leftToRight.view->track()).mirrored(true, false);
    const QImage shown = drawn(track);
    ASSERT_EQ(shown.size(), mirrored.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor a = shown.pixelColor(x, y);
            const QColor b = mirrored.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 6) ++differing;
        }
    }
    EXPECT_EQ(differing, 0) << "the track at 35 %, seen in a mirror";
    EXPECT_DOUBLE_EQ(rightToLeft.view->thumbX(), width - leftToRight.view->thumbX() - 2);
    // The thumb's percent ("٣٥٪") over the thumb; the ticks' 20, 40 and 60 % from the right.
    const QRect trackArea = track.geometry();
    double label = 0;
    int labelGlyphs = 0;
    for (const auto& glyph : RenderChecks::drawnGlyphs(*rightToLeft.view)) {
        if (glyph.centre.y() > trackArea.top() || glyph.centre.y() < trackArea.top() - 20) continue;
        if (glyph.character != QChar(0x0663) && glyph.character != QChar(0x0665)) continue;
        label += glyph.centre.x();
        ++labelGlyphs;
    }
    ASSERT_EQ(labelGlyphs, 2);
    EXPECT_NEAR(label / labelGlyphs, trackArea.left() + rightToLeft.view->thumbX() + 1, 8) << "over the thumb";
    auto* ticks = rightToLeft.view->findChild<QWidget*>("ticks");
    EXPECT_NE(ticks, nullptr);
    const auto tickAt = [&](QChar digit) {
        for (const auto& glyph : ticks ? RenderChecks::drawnGlyphs(*ticks) : std::vector<RenderChecks::DrawnGlyph>{}) {
            if (glyph.character == digit) return glyph.centre.x();
        }
        return std::nan("");
    };
    EXPECT_GT(tickAt(QChar(0x0662)), tickAt(QChar(0x0664))) << "20 % right of 40 %";
    EXPECT_GT(tickAt(QChar(0x0664)), tickAt(QChar(0x0666))) << "40 % right of 60 %";

    // A press a quarter of the way from the right edge is 15 %.
    const auto press = [&](double x) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(x, 11), track.mapToGlobal(QPointF(x, 11)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&track, &event);
    };
    press(width * 3 / 4);
    EXPECT_NEAR(rightToLeft.value, 0.15, 1e-12);
    const auto key = [&](Qt::Key which) {
        QKeyEvent event(QEvent::KeyPress, which, Qt::NoModifier);
        QApplication::sendEvent(&track, &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(key(Qt::Key_Right));
    EXPECT_NEAR(rightToLeft.value, 0.10, 1e-12) << "the right arrow, on the leading side, lowers";
    EXPECT_TRUE(key(Qt::Key_Left));
    EXPECT_NEAR(rightToLeft.value, 0.15, 1e-12) << "the left arrow raises";
    // Past the left end is 60 %; past the right end 0, the thumb centred on the right edge.
    press(-50);
    EXPECT_NEAR(rightToLeft.value, 0.6, 1e-12);
    EXPECT_TRUE(key(Qt::Key_Left));
    EXPECT_NEAR(rightToLeft.value, 0.6, 1e-12);
    press(width + 50);
    EXPECT_EQ(rightToLeft.value, 0);
    EXPECT_DOUBLE_EQ(rightToLeft.view->thumbX(), width - 1);
}

TEST(ForecastChart, ValuesThatAreNotNumbersNeverReachTheDrawing)
{
    const Palette palette(ColorScheme::dark);
    const auto draw = [&](const ForecastChart::Content& content) {
        QImage image(QSize(808, 250) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ForecastChart::paint(painter, QSizeF(808, 250), content, 2026.5, palette);
        return image;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<ForecastHistory::Point> history{{2025.2, 3}, {2025.9, 4}, {2026.5, 5}};
    std::vector<ForecastHistory::Point> spoiled = history;
    spoiled.insert(spoiled.begin() + 1, {nan, 50});
    spoiled.insert(spoiled.begin() + 2, {2026.0, infinity});
    // Points that are not numbers are skipped: the rest draws as without them.
    EXPECT_EQ(draw({5, 3, 4, spoiled}), draw({5, 3, 4, history}));
    // A forecast end that is not a number draws no fan.
    EXPECT_EQ(draw({5, nan, nan, history}), draw({5, 0, 0, history}));
    EXPECT_NE(draw({5, 3, 4, history}), draw({5, 0, 0, history}));
    // An endless one draws the fan cut at the plot's edge, like a very long one.
    EXPECT_EQ(draw({5, infinity, infinity, history}), draw({5, 1e9, 1e9, history}));
}

// The label of the 100 % line stands above it, clear of it, in every
// language: its ink (capitals, and the Arabic letters and marks that reach
// below their line) ends above the dashed line and starts inside the chart.
TEST(ForecastChart, TheRatedEnduranceLabelStandsClearOfItsLine)
{
    RenderRun::Scoped renderRun(true);
    Fixture fixture;
    for (const char* locale : {"en_US", "de_DE", "es_ES", "fr_FR", "ja_JP", "ko_KR", "zh_Hans", "hi_IN", "th_TH", "ar_EG"}) {
        SCOPED_TRACE(locale);
        TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection layout(std::string(locale) == "ar_EG" ? Qt::RightToLeft : Qt::LeftToRight);
        ForecastChart chart({12, 0, 0, std::nullopt}, Palette(ColorScheme::light), calendar(), fixture.clock);
        chart.resize(808, chart.height());
        QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        chart.render(&image);
        // The dashed line's top: the first row with ink at the chart's right
        // end, where nothing else is drawn near the top.
        int lineTop = -1;
        for (int y = 0; y < image.height() / 2 && lineTop < 0; ++y) {
            for (int x = image.width() - 40; x < image.width() - 12; ++x) {
                if (qGray(image.pixel(x, y)) < 200) {
                    lineTop = y;
                    break;
                }
            }
        }
        ASSERT_GE(lineTop, 0) << "the 100 % line is drawn";
        // The label's ink, of every run it is drawn in (a face of another script draws some of its letters).
        const QString rated = QString::fromStdString(text("RATED ENDURANCE"));
        QRectF ink;
        for (const auto& run : Pelloran::TextRuns::recorded(chart)) {
            QString shown = run.text;
            shown.remove(QRegularExpression(QStringLiteral("[\u200E\u200F\u2066-\u2069]")));
            if (!shown.trimmed().isEmpty() && rated.contains(shown.trimmed())) ink |= run.ink;
        }
        ASSERT_FALSE(ink.isEmpty()) << rated.toStdString();
        EXPECT_LE(ink.bottom(), lineTop - 1) << "the label's foot above the line";
        EXPECT_GE(ink.top(), 0) << "the label inside the chart";
    }
}
