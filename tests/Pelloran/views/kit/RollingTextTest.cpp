#include "Pelloran/views/kit/RollingText.h"

#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Support/Clock.h"

#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace Pelloran;
using namespace std::chrono_literals;

TEST(RollingText, OnlyCharactersWhosePlaceChangedRoll)
{
    struct Case {
        const char* from;
        const char* to;
        std::vector<bool> rolling;
    };
    const Case cases[] = {
        {"Run 1 of 3", "Run 2 of 3", {false, false, false, false, true, false, false, false, false, false}},
        // Figures line up from the end: a new leading figure shifts nothing that stays.
        {"98", "102", {true, true, true}},
        {"1,250", "1,251", {false, false, false, false, true}},
        {"950", "1,050", {true, true, true, false, false}},
        {"102", "98", {true, true}},
        {"", "7", {true}},
        {"7", "", {}},
        {"same", "same", {false, false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RollingText::rollingCharacters(QString::fromUtf8(c.from), QString::fromUtf8(c.to)), c.rolling)
            << c.from << " -> " << c.to;
    }
}

TEST(RollingText, RollsUpWhenTheValueGrowsDownWhenItFallsAndNotAtAllWhenToldNot)
{
    Support::ManualClock clock;
    const ScopedAnimationClock animations(clock);
    int repaints = 0;
    RollingText text(true, [&repaints] { ++repaints; });

    // The first text is shown as it is.
    text.show("120", 120, true);
    EXPECT_FALSE(text.isRolling());
    EXPECT_EQ(text.text(), "120");

    text.show("480", 480.4, true);
    EXPECT_TRUE(text.isRolling());
    EXPECT_EQ(text.direction(), 1);
    EXPECT_EQ(text.leavingText(), "120");

    // A change while one rolls rolls from the text last asked for.
    text.show("97", 97, true);
    EXPECT_TRUE(text.isRolling());
    EXPECT_EQ(text.direction(), -1);
    EXPECT_EQ(text.leavingText(), "480");

    clock.advance(2s);
    EXPECT_FALSE(text.isRolling());
    EXPECT_EQ(text.text(), "97");

    // The same key and text again change nothing; with reduced motion a change is at once.
    text.show("97", 97, true);
    EXPECT_FALSE(text.isRolling());
    text.show("1,200", 1200, false);
    EXPECT_FALSE(text.isRolling());
    EXPECT_EQ(text.text(), "1,200");
    EXPECT_EQ(text.leavingText(), "1,200");
}

namespace {

// Paints one rolling text, as the views that hold one do.
class RollingLine : public QWidget {
public:
    explicit RollingLine(RollingText& text) : text_(text) { resize(320, 60); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        text_.paint(painter, QPointF(10, 40));
    }

private:
    RollingText& text_;
};

} // namespace

TEST(RollingText, AWordThatJoinsOrTakesMarksRollsWholeNeverLetterByLetter)
{
    struct Case {
        const char* from;
        const char* to;
        bool byCharacter; // figures and Latin letters roll place by place
    };
    const Case cases[] = {
        {"Run 1 of 3", "Run 2 of 3", true},
        {"\u0627\u0644\u062c\u0648\u0644\u0629 \u0661 \u0645\u0646 \u0663",
         "\u0627\u0644\u062c\u0648\u0644\u0629 \u0662 \u0645\u0646 \u0663", false}, // Arabic letters join
        {"\u0930\u0928 \u0967", "\u0930\u0928 \u0968", true}, // Devanagari letters alone shape as they are
        {"\u091f\u0947\u0938\u094d\u091f \u0967", "\u091f\u0947\u0938\u094d\u091f \u0968", false}, // marks
    };
    for (const Case& c : cases) {
        Support::ManualClock clock;
        const ScopedAnimationClock animations(clock);
        RollingText text(false, [] {});
        text.show(QString::fromUtf8(c.from), 1, true);
        text.show(QString::fromUtf8(c.to), 2, true);
        clock.advance(std::chrono::milliseconds(60));
        ASSERT_TRUE(text.isRolling()) << c.to;
        RollingLine line(text);
        const auto runs = TextFitAudit::drawn(line);
        // A letter drawn apart from its word: alone when it joins, or a mark cut from its letter.
        const auto cutFromItsWord = [](const TextFitAudit::Drawn& run) {
            const bool joins = run.text.size() == 1 && run.text[0].joiningType() == QChar::Joining_Dual;
            return joins || (!run.text.isEmpty() && run.text[0].isMark());
        };
        const auto cut = std::count_if(runs.begin(), runs.end(), cutFromItsWord);
        if (c.byCharacter) {
            EXPECT_GE(runs.size(), 4U) << "rolled place by place: " << c.to;
        } else {
            EXPECT_EQ(cut, 0) << c.to;
        }
    }
}
