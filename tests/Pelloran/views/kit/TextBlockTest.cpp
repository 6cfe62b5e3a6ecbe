#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/TextBlock.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "TestSupport/TestSupport.h"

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

// A block held at the size it hints (a card's title beside a stretch) draws
// its text on one line in every language: the width it asks for is the
// width its line takes as it is laid out (an Arabic word's joined letters
// take more than the sum of their advances).
TEST(TextBlock, AtTheWidthItAsksForItsTextTakesOneLine)
{
    for (const char* locale : {"en_US", "de_DE", "es_ES", "fr_FR", "ja_JP", "ko_KR", "zh_Hans", "hi_IN", "th_TH", "ar_EG"}) {
        TestSupport::ScopedLocale language(locale);
        for (const char* key : {"Volumes", "Activity", "Checks"}) {
            const QString title = QString::fromStdString(text(key));
            for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                for (const auto weight : {FontWeight::regular, FontWeight::semibold}) {
                    TextBlock block(title, Fonts::system(13, weight), Qt::black, 0);
                    block.setLayoutDirection(direction);
                    const int width = block.sizeHint().width();
                    EXPECT_EQ(block.shownLines(width).size(), 1)
                        << locale << " " << title.toStdString() << " in direction " << direction << " at " << width;
                }
            }
        }
    }
}

// A block measured once answers again for what it shows now: a new text, a
// cap on its lines or a change of direction gives the height of the lines
// drawn, never one measured before.
TEST(TextBlock, ItsHeightFollowsItsTextItsLinesAndItsDirection)
{
    const QFont font = Fonts::system(13, FontWeight::regular);
    const int line = static_cast<int>(std::ceil(QFontMetricsF(font).height()));
    TextBlock block(QStringLiteral("Short"), font, Qt::black, 0);
    EXPECT_EQ(block.heightForWidth(120), line);
    block.setText(QStringLiteral("A sentence long enough to wrap onto several lines at this width"));
    const int wrapped = block.heightForWidth(120);
    EXPECT_GT(wrapped, 2 * line) << "the new text's lines";
    block.setMaximumLines(2);
    EXPECT_EQ(block.heightForWidth(120), 2 * line) << "two lines at most";
    block.setMaximumLines(0);
    EXPECT_EQ(block.heightForWidth(120), wrapped);

    // An Arabic word's marks reach past its line in either direction; the
    // block measured in one direction measures again in the other.
    TextBlock arabic(QString::fromUtf8("أُجري الاختبار قبل ثوانٍ"), font, Qt::black, 0);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft, Qt::LeftToRight}) {
        arabic.setLayoutDirection(direction);
        EXPECT_EQ(arabic.heightForWidth(400), static_cast<int>(std::ceil(arabic.heightForWidthF(400)))) << direction;
        EXPECT_EQ(arabic.shownLines(400).size(), 1) << direction;
    }
}
