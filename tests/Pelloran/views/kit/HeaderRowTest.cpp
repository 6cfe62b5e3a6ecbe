#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/HeaderRow.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <string>

using namespace Pelloran;

// A heading row holds its two texts whole in every script: Thai, Devanagari
// and Arabic are drawn by taller faces than Inter and JetBrains Mono, so a
// row sized from its fonts alone cuts their tops and tails off. A new
// right-hand text in such a script makes the row fit again.
TEST(HeaderRow, HoldsItsTextsWholeInEveryScript)
{
    struct Look {
        const char* name;
        QFont title;
        QFont trailing;
        std::optional<double> tabular;
    };
    const Look looks[] = {
        {"caption over a figure", Fonts::mono(), Fonts::system(22, FontWeight::light), -0.44},
        {"heading and range", Fonts::system(13, FontWeight::semibold), Fonts::system(12, FontWeight::regular), std::nullopt},
    };
    struct Texts {
        const char* script;
        const char* title;
        const char* trailing;
    };
    const Texts texts[] = {
        {"Latin", "WHAT IF YOU WROTE LESS?", "Today’s pace"},
        {"Thai", "ถ้าเขียนน้อยลงจะเป็นอย่างไร", "อัตราปัจจุบัน"},
        {"Devanagari", "अगर आप कम लिखें तो?", "आज की रफ़्तार"},
        {"Arabic", "ماذا لو قلّت الكتابة؟", "الوتيرة الحالية"},
        {"Japanese", "書き込みを減らしたら？", "現在のペース"},
    };
    const auto describe = [](const std::vector<TextFitAudit::Fault>& faults) {
        std::string text;
        for (const auto& fault : faults) text += "\n  " + fault.describe();
        return text;
    };
    for (const Look& look : looks) {
        for (const Texts& words : texts) {
            const std::string name = std::string(look.name) + ", " + words.script;
            HeaderRow row({QString::fromUtf8(words.title), look.title, Qt::black, std::nullopt},
                          {QStringLiteral("+6 months"), look.trailing, Qt::black, look.tabular});
            row.resize(560, row.height());
            const auto before = TextFitAudit::check(row);
            EXPECT_TRUE(before.empty()) << name << describe(before);

            row.setTrailing(QString::fromUtf8(words.trailing));
            row.resize(560, row.height());
            EXPECT_EQ(row.trailing(), QString::fromUtf8(words.trailing)) << name;
            const auto after = TextFitAudit::check(row);
            EXPECT_TRUE(after.empty()) << name << ": after the right-hand text changed" << describe(after);
        }
    }
}

// The title stands at the leading edge and the second text at the trailing
// one: in a right-to-left layout the title is at the right.
TEST(HeaderRow, MirrorsInARightToLeftLayout)
{
    struct Case {
        Qt::LayoutDirection direction;
        std::optional<double> tabular;
        bool titleAtRight;
    };
    const Case cases[] = {
        {Qt::LeftToRight, std::nullopt, false},
        {Qt::RightToLeft, std::nullopt, true},
        {Qt::RightToLeft, -0.44, true},
    };
    for (const Case& item : cases) {
        HeaderRow row({QString::fromUtf8("درجة الحرارة"), Fonts::system(13, FontWeight::semibold), Qt::red, std::nullopt},
                      {QStringLiteral("30 days"), Fonts::system(12, FontWeight::regular), Qt::blue, item.tabular});
        row.setLayoutDirection(item.direction);
        row.resize(560, row.height());
        QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        row.render(&image);
        // The middle of each text's ink, told apart by colour.
        double red = 0, redCount = 0, blue = 0, blueCount = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.red() > 200 && pixel.blue() < 120 && pixel.green() < 120) red += x, ++redCount;
                if (pixel.blue() > 200 && pixel.red() < 120 && pixel.green() < 120) blue += x, ++blueCount;
            }
        }
        ASSERT_GT(redCount, 0) << item.direction;
        ASSERT_GT(blueCount, 0) << item.direction;
        EXPECT_EQ(red / redCount > blue / blueCount, item.titleAtRight) << item.direction;
        // Each text keeps to its own half.
        EXPECT_EQ(red / redCount > 280, item.titleAtRight) << item.direction;
    }
}
