#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/RAIDLabelText.h"
#include "Pelloran/views/kit/Shapes.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

using namespace Pelloran;

namespace {

// What a colour looks like laid over an opaque background.
QColor over(const QColor& top, const QColor& background)
{
    const double alpha = top.alphaF();
    const auto mix = [alpha](int a, int b) { return static_cast<int>(std::lround(a * alpha + b * (1 - alpha))); };
    return QColor(mix(top.red(), background.red()), mix(top.green(), background.green()),
                  mix(top.blue(), background.blue()));
}

void expectNear(const QColor& actual, const QColor& expected, int tolerance, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(actual.red(), expected.red(), tolerance);
    EXPECT_NEAR(actual.green(), expected.green(), tolerance);
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance);
}

} // namespace

TEST(ContinuousRoundedRect, StaysInsideItsRectangle)
{
    for (double radius : {0.0, 8.0, 16.0, 200.0}) {
        const QRectF rect(10, 20, 120, 60);
        const QPainterPath path = continuousRoundedRect(rect, radius);
        EXPECT_NEAR(path.boundingRect().left(), rect.left(), 1e-9) << radius;
        EXPECT_NEAR(path.boundingRect().right(), rect.right(), 1e-9) << radius;
        EXPECT_NEAR(path.boundingRect().top(), rect.top(), 1e-9) << radius;
        EXPECT_NEAR(path.boundingRect().bottom(), rect.bottom(), 1e-9) << radius;
        EXPECT_TRUE(path.contains(rect.center()));
        // The corner point is cut off unless the radius is 0.
        EXPECT_EQ(path.contains(rect.topLeft() + QPointF(0.5, 0.5)), radius == 0) << radius;
    }
    EXPECT_TRUE(continuousRoundedRect(QRectF(0, 0, 0, 10), 4).isEmpty());
    // Inset for a border: the same shape half a line in, radius reduced alike.
    EXPECT_EQ(insetContinuousRoundedRect(QRectF(0, 0, 100, 50), 16, 0.5).boundingRect(), QRectF(0.5, 0.5, 99, 49));
}

TEST(CardSurface, BorderFadesFromTheTopLeadingCornerAndStaysInside)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const Palette palette(scheme);
        const QColor background = scheme == ColorScheme::dark ? QColor(0, 0, 0) : QColor(255, 0, 255);
        QImage image(220, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        const QRectF card(10, 10, 200, 100);
        {
            QPainter painter(&image);
            paintCardFill(painter, card, palette, 0);
            paintCardBorder(painter, card, palette, 0);
        }
        const QColor filled = over(palette.panel, background);
        // Nothing reaches past the card's frame.
        expectNear(image.pixelColor(9, 50), background, 0, "left of the card");
        expectNear(image.pixelColor(210, 50), background, 0, "right of the card");
        expectNear(image.pixelColor(100, 110), background, 0, "below the card");
        // The inside is the panel colour.
        expectNear(image.pixelColor(110, 60), filled, 1, "inside");
        // The border's top-leading pixel shows edgeHi; from the middle of the diagonal on, edgeLo.
        expectNear(image.pixelColor(12, 10), over(palette.edgeHi, filled), 3, "top-leading corner");
        expectNear(image.pixelColor(209, 109), over(palette.edgeLo, filled), 2, "bottom-trailing corner");
        expectNear(image.pixelColor(209, 30), over(palette.edgeLo, filled), 2, "right edge past the middle");
    }
}

TEST(CardSurface, ChildrenLieBetweenFillAndBorder)
{
    CardSurface card(Palette(ColorScheme::light));
    auto* early = new QWidget(&card);
    auto* late = new QWidget(&card);
    const auto children = card.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 3);
    // Stacking follows the order of children: the border is drawn last, over both.
    EXPECT_NE(children.back(), early);
    EXPECT_NE(children.back(), late);
    EXPECT_TRUE(children.back()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(RAIDLabelText, StatusOnlyWhenTheSetIsNotOnline)
{
    for (const char* online : {"online", "Online", "ONLINE"}) {
        const auto label = raidLabelText("Raid2TB", "Mirror", online, std::nullopt);
        EXPECT_EQ(label.title, "Raid2TB · Mirror");
        EXPECT_EQ(label.status, std::nullopt) << online;
    }
    // Without member facts the set's own words are shown as they are.
    EXPECT_EQ(raidLabelText("Raid2TB", "Mirror", "degraded", std::nullopt).status, "· degraded");
    // With them, the localised level and status.
    DriveKit::RAIDInfo facts;
    facts.setName = "Raid2TB";
    facts.level = "stripe";
    facts.status = "degraded";
    const auto label = raidLabelText("Raid2TB", "stripe", "degraded", facts);
    EXPECT_EQ(label.title, "Raid2TB · Stripe");
    EXPECT_EQ(label.status, "· Degraded");
    EXPECT_EQ(raidLabelText("Raid2TB", "stripe", " online", facts).status, "· " + facts.statusLabel());
}
