#include "Pelloran/views/kit/PaintCache.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace Pelloran;

namespace {

// A target at device pixel ratio 2, as the application and its render runs paint.
QImage target()
{
    QImage image(QSize(120, 80) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    return image;
}

// A picture with soft edges and a gradient, which a resampled or misplaced copy would change.
void drawPicture(QPainter& painter, const QSizeF& size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0.5, 0.5), size - QSizeF(1, 1)), 9, 9);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, QColor(20, 90, 200, 180));
    fill.setColorAt(1, QColor(250, 120, 10, 230));
    painter.fillPath(shape, fill);
}

// Where each call of the drawing went: true for the painter's own device, false for a kept picture.
struct Recorder {
    std::vector<bool> intoTarget;
    QSizeF size{100, 60};

    void paint(PaintCache& cache, QImage& image)
    {
        QPainter painter(&image);
        painter.translate(10, 10);
        cache.paint(painter, size, [&](QPainter& into) {
            intoTarget.push_back(into.device() == &image);
            drawPicture(into, size);
        });
    }
};

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

} // namespace

TEST(PaintCache, DrawsStraightUntilPaintedAgainThenLaysTheKeptPictureOver)
{
    PaintCache cache;
    Recorder recorder;
    QImage image = target();
    // A picture painted once (a page shown, a render run) holds no image of its own.
    recorder.paint(cache, image);
    EXPECT_EQ(recorder.intoTarget, std::vector<bool>{true});
    EXPECT_FALSE(cache.isKept());
    // Painted again, something moves over it: drawn once more into its own pixels, then only copied.
    for (int frame = 0; frame < 3; ++frame) recorder.paint(cache, image);
    EXPECT_EQ(recorder.intoTarget, (std::vector<bool>{true, false}));
    EXPECT_TRUE(cache.isKept());

    // A changed picture, or a new size, starts over: drawn straight, kept when painted again.
    struct Change {
        const char* name;
        std::function<void(PaintCache&, Recorder&)> apply;
    };
    const Change changes[] = {
        {"invalidated", [](PaintCache& kept, Recorder&) { kept.invalidate(); }},
        {"resized", [](PaintCache&, Recorder& drawn) { drawn.size = QSizeF(90, 50); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(cache, recorder);
        recorder.intoTarget.clear();
        recorder.paint(cache, image);
        EXPECT_FALSE(cache.isKept());
        recorder.paint(cache, image);
        recorder.paint(cache, image);
        EXPECT_EQ(recorder.intoTarget, (std::vector<bool>{true, false}));
        EXPECT_TRUE(cache.isKept());
    }
}

TEST(PaintCache, TheKeptPictureLooksAsTheOneDrawnStraight)
{
    const QSizeF size(100, 60);
    QImage straight = target();
    {
        QPainter painter(&straight);
        painter.translate(10, 10);
        drawPicture(painter, size);
    }
    PaintCache cache;
    QImage first = target();
    QImage laidOver = target();
    for (QImage* image : {&first, &laidOver, &laidOver}) {
        *image = target();
        QPainter painter(image);
        painter.translate(10, 10);
        cache.paint(painter, size, [&](QPainter& into) { drawPicture(into, size); });
    }
    ASSERT_TRUE(cache.isKept());
    ASSERT_EQ(first.size(), straight.size());
    ASSERT_EQ(laidOver.size(), straight.size());
    // Blending the soft edges in two steps may round one unit apart; a misplaced or resampled copy differs by far more.
    EXPECT_LE(largestDifference(first, straight), 1);
    EXPECT_LE(largestDifference(laidOver, straight), 1);
}

TEST(PaintCache, APainterOffWholePixelsAlwaysGetsItDrawnStraight)
{
    PaintCache cache;
    QImage image = target();
    int intoOthers = 0;
    for (int frame = 0; frame < 3; ++frame) {
        QPainter painter(&image);
        painter.translate(10.25, 10);
        cache.paint(painter, QSizeF(100, 60), [&](QPainter& into) {
            if (into.device() != &image) ++intoOthers;
            drawPicture(into, QSizeF(100, 60));
        });
    }
    EXPECT_EQ(intoOthers, 0);
    EXPECT_FALSE(cache.isKept());
}
