#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/TextBlock.h"

#include <gtest/gtest.h>

using namespace Pelloran;

// A block is as tall as the ink of its first and last lines: the marks of
// an Arabic word (a damma over a hamza, a kasratan under its letter) reach
// past the line its face sets, and they are drawn whole, not cut at the
// block's edge, in a layout of either direction.
TEST(TextBlock, MarksAboveAndBelowItsLinesAreDrawnWhole)
{
    const struct {
        const char* words;
        double points;
    } cases[] = {
        {"أُجري الاختبار قبل ثوانٍ", 13},
        {"ثوانٍ", 13},
        {"أُجري", 12},
        {"A line of Latin letters", 13},
    };
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const auto& each : cases) {
            TextBlock block(QString::fromUtf8(each.words), Fonts::system(each.points, FontWeight::regular), Qt::white, 0);
            block.setLayoutDirection(direction);
            block.resize(400, block.heightForWidth(400));
            block.setAttribute(Qt::WA_DontShowOnScreen);
            block.show();
            for (const auto& fault : TextFitAudit::check(block)) {
                ADD_FAILURE() << each.words << " in direction " << direction << ": " << fault.describe();
            }
        }
    }
    // Latin text takes no more than its lines.
    TextBlock latin(QStringLiteral("A line of Latin letters"), Fonts::system(13, FontWeight::regular), Qt::white, 0);
    EXPECT_EQ(latin.heightForWidth(400), static_cast<int>(std::ceil(QFontMetricsF(Fonts::system(13, FontWeight::regular)).height())));
}
