#include "Pelloran/views/kit/RollingText.h"

#include "Support/Clock.h"

#include <gtest/gtest.h>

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
