#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/TextBlock.h"

#include <QtGui/QFontMetricsF>

#include <gtest/gtest.h>

using namespace Pelloran;

// A Japanese or Chinese paragraph may break between any two letters, but its
// last line never holds one letter alone: at the width that would leave it
// so, the line before gives it a second one. Other texts break as they would.
TEST(LineBreaks, NoLetterOfJapaneseOrChineseStandsAloneOnTheLastLine)
{
    struct Case {
        const char* name;
        QString text;
        QString firstLine; // what would fit on the first line at the width chosen
        QString lastLine;  // the last line as shown
    };
    const std::vector<Case> cases{
        {"a katakana word", QStringLiteral("\u5B89\u5168\u3067\u306A\u3044\u30B7\u30E3\u30C3\u30C8\u30C0\u30A6\u30F3"),
         QStringLiteral("\u5B89\u5168\u3067\u306A\u3044\u30B7\u30E3\u30C3\u30C8\u30C0\u30A6"), QStringLiteral("\u30A6\u30F3")},
        {"a word and its full stop", QStringLiteral("\u30B7\u30E3\u30C3\u30C8\u30C0\u30A6\u30F3\u3002"),
         QStringLiteral("\u30B7\u30E3\u30C3\u30C8\u30C0\u30A6"), QStringLiteral("\u30A6\u30F3\u3002")},
        {"Chinese", QStringLiteral("\u78C1\u76D8\u5DF2\u7ECF\u5FEB\u6EE1\u4E86"), QStringLiteral("\u78C1\u76D8\u5DF2\u7ECF\u5FEB\u6EE1"),
         QStringLiteral("\u6EE1\u4E86")},
        {"two letters left already", QStringLiteral("\u30B7\u30E3\u30C3\u30C8\u30C0\u30A6\u30F3"),
         QStringLiteral("\u30B7\u30E3\u30C3\u30C8\u30C0"), QStringLiteral("\u30A6\u30F3")},
        {"English breaks between words", QStringLiteral("Unsafe shutdowns a"), QStringLiteral("Unsafe shutdowns"),
         QStringLiteral("a")},
    };
    const QFont font = Fonts::system(13, FontWeight::regular);
    for (const auto& each : cases) {
        const double width = QFontMetricsF(font).horizontalAdvance(each.firstLine) + 0.5;
        TextBlock block(each.text, font, Qt::black);
        const QStringList lines = block.shownLines(width);
        ASSERT_FALSE(lines.isEmpty()) << each.name;
        EXPECT_EQ(lines.back(), each.lastLine) << each.name << ": " << lines.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), QString(each.text).remove(QLatin1Char(' '))) << each.name;
    }
}

// A figure stays on the line of the word it counts or measures: at the width
// that would end a line with the figure, the figure goes down with its word.
// A break between two words elsewhere in the line stays where it falls.
TEST(LineBreaks, AFigureStaysWithTheWordItCounts)
{
    struct Case {
        const char* name;
        QString text;
        QString firstLine; // what a break between any two words would leave on the first line
        QString lastLine;  // the last line as shown
    };
    const std::vector<Case> cases{
        {"a count of errors", QStringLiteral("Carte SD \u00B7 infos limit\u00E9es \u00B7 1 erreur"),
         QStringLiteral("Carte SD \u00B7 infos limit\u00E9es \u00B7 1"), QStringLiteral("1 erreur")},
        {"an open range of years", QStringLiteral("noch 14\u2060\u2013\u206020+ Jahre"),
         QStringLiteral("noch 14\u2060\u2013\u206020+"), QStringLiteral("14\u2060\u2013\u206020+ Jahre")},
        {"an Arabic count", QString::fromUtf8("معلومات محدودة · ٣ أخطاء"), QString::fromUtf8("معلومات محدودة · ٣"),
         QString::fromUtf8("٣ أخطاء")},
        {"words without a figure", QStringLiteral("Carte SD \u00B7 infos limit\u00E9es"),
         QStringLiteral("Carte SD \u00B7 infos"), QStringLiteral("limit\u00E9es")},
    };
    const QFont font = Fonts::system(11.5, FontWeight::regular);
    for (const auto& each : cases) {
        // Wide enough for either line, too narrow for both.
        const QFontMetricsF metrics(font);
        const double width = std::max(metrics.horizontalAdvance(each.firstLine), metrics.horizontalAdvance(each.lastLine)) + 0.5;
        TextBlock block(each.text, font, Qt::black);
        const QStringList lines = block.shownLines(width);
        ASSERT_FALSE(lines.isEmpty()) << each.name;
        EXPECT_EQ(lines.back(), each.lastLine) << each.name << ": " << lines.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(lines.join(QStringLiteral(" ")), each.text) << each.name << ": drawn as written";
    }
}

// In a script written without spaces the figure stays with its unit or the
// word it counts too: at the width that would end a line with "20", the
// figure goes down to "年"; the lines read the text as written.
TEST(LineBreaks, AJapaneseFigureStaysWithItsUnit)
{
    const QString text = QStringLiteral("\u73FE\u5728\u306E\u4F7F\u7528\u72B6\u6CC1\u3067\u6B8B\u308A20\u5E74\u8D85\u3067\u3059\u3002");
    const QString figureLast = QStringLiteral("\u73FE\u5728\u306E\u4F7F\u7528\u72B6\u6CC1\u3067\u6B8B\u308A20");
    const QFont font = Fonts::system(15, FontWeight::regular);
    TextBlock block(text, font, Qt::black);
    const QStringList lines = block.shownLines(QFontMetricsF(font).horizontalAdvance(figureLast) + 0.5);
    ASSERT_GE(lines.size(), 2);
    for (qsizetype index = 0; index + 1 < lines.size(); ++index) {
        EXPECT_FALSE(lines[index].back().isDigit()) << lines.join(QStringLiteral(" | ")).toStdString();
    }
    EXPECT_EQ(lines.join(QString()), text);
}
