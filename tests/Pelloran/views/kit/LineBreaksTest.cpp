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
