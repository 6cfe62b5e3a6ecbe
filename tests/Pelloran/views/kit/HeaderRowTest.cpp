#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/HeaderRow.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"

#include <gtest/gtest.h>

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
