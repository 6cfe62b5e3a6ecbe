/*
 * Checks how a film plan is read from JSON and what its timing gives. Decoding either fills in
 * defaults or refuses the plan with an error that names the faulty part. The clock turns a frame
 * number into scan time by adding up rates over the frames, and the schedule turns a time into the
 * share of the scan that is done. Both take loosely written key lists, which they sort and filter
 * themselves, so much of the arithmetic here starts from keys that are out of order or of the
 * wrong length.
 */
#include "Pelloran/rules/scanfilmmodel/ScanFilmClock.h"
#include "Pelloran/rules/scanfilmmodel/ScanFilmPlan.h"

#include <gtest/gtest.h>

using namespace Pelloran;

namespace {

// A refused plan is reported as a failure and replaced by an empty one, so the calling test runs
// on without asking a failed result for its value.
ScanFilmPlan decoded(const std::string& text)
{
    auto plan = ScanFilmPlan::decodeText(text);
    EXPECT_TRUE(plan.ok()) << text << ": " << (plan.ok() ? "" : plan.error());
    return plan.ok() ? plan.value() : ScanFilmPlan{};
}

} // namespace

TEST(ScanFilmPlan, OnlyFramesGivesTheDefaults)
{
    const ScanFilmPlan plan = decoded(R"({"frames": 12})");
    EXPECT_EQ(plan.frames, 12);
    EXPECT_EQ(plan.fps, 60);
    EXPECT_EQ(plan.size, 330);
    EXPECT_EQ(plan.seed, 1u);
    EXPECT_TRUE(plan.dark);
    // A single key, rate 1 from time 0: scan time runs as fast as film time.
    EXPECT_EQ(plan.clock, (std::vector<std::vector<double>>{{0, 1}}));
    EXPECT_TRUE(plan.turnsWhenDone);
    EXPECT_FALSE(plan.flyIn);
    EXPECT_FALSE(plan.flyOut);
    EXPECT_TRUE(plan.takes.empty());
    EXPECT_TRUE(plan.tooltips.empty());
    EXPECT_FALSE(plan.panel);
    const ScanFilmClock clock(plan.clock, plan.frames, plan.fps);
    // Frame 30 lies past the plan's 12 frames, where the clock runs on at its last rate, so f / 60
    // still holds.
    for (std::int64_t f : {0, 1, 7, 12, 30}) EXPECT_NEAR(clock.time(f), static_cast<double>(f) / 60, 1e-12) << f;
    // The plan names no scan, and a schedule without keys gives share 0 at any of these times.
    const ScanFilmSchedule schedule(plan.scan);
    for (double t : {-1.0, 0.0, 3.0, 100.0}) EXPECT_EQ(schedule.share(t), 0) << t;
    EXPECT_EQ(decoded(R"({"frames": 12, "fps": null, "takes": null})"), plan) << "null reads as absent";
}

TEST(ScanFilmPlan, TakesReadWithTheirRules)
{
    // Small slips are mended rather than refused: a canvas or center that does not hold two
    // numbers counts as absent, and a step of 0 or -3 becomes 1. Kind and scale fall back to globe
    // and 2 when they are not given.
    const ScanFilmPlan plan = decoded(R"({"frames": 10, "takes": [
        {"name": "a", "from": 0, "to": 5, "canvas": [390, 844, 1], "step": 0},
        {"name": "b", "kind": "card", "from": 2, "to": 9, "canvas": [640, 360], "center": [320, 180],
         "scale": 1, "flyIn": true, "flyOut": true, "step": -3},
        {"name": "c", "from": 0, "to": 1, "center": [1], "step": 4}]})");
    ASSERT_EQ(plan.takes.size(), 3u);
    EXPECT_EQ(plan.takes[0].kind, ScanFilmPlan::Take::Kind::globe);
    EXPECT_FALSE(plan.takes[0].canvas) << "a canvas of three numbers counts as absent";
    EXPECT_EQ(plan.takes[0].step, 1);
    EXPECT_EQ(plan.takes[0].scale, 2);
    EXPECT_EQ(plan.takes[1].kind, ScanFilmPlan::Take::Kind::card);
    EXPECT_EQ(plan.takes[1].canvas, (std::vector<double>{640, 360}));
    EXPECT_EQ(plan.takes[1].center, (std::vector<double>{320, 180}));
    EXPECT_TRUE(plan.takes[1].flyIn && plan.takes[1].flyOut);
    EXPECT_EQ(plan.takes[1].step, 1);
    EXPECT_FALSE(plan.takes[2].center);
    EXPECT_EQ(plan.takes[2].step, 4);
    // Without a canvas of its own, a take gets a square with the plan's size, here the default
    // 330, as its side.
    EXPECT_EQ(plan.canvasOf(plan.takes[0]), (std::pair<double, double>{330, 330}));
}

// Plans that do not decode, or that ask for numbers out of range, are
// refused with an error naming what is wrong; nothing is rendered.
TEST(ScanFilmPlan, RefusedPlans)
{
    struct Case {
        const char* text;
        const char* named;
    };
    // The second text must occur in the error, so a plan refused for some other reason still fails
    // the test. 1e400 is too large for a double and fails in the JSON reader, before the fps range
    // is looked at. A canvas of 8000 at scale 4 makes 32000 pixels, over the limit of 16384,
    // although neither number is refused by itself.
    const std::vector<Case> cases{
        {R"(not json)", "JSON"},
        {R"([1, 2])", "object"},
        {R"({})", "frames"},
        {R"({"frames": "12"})", "frames"},
        {R"({"frames": 1.5})", "frames"},
        {R"({"frames": 3, "clock": [[0, "x"]]})", "clock"},
        {R"({"frames": 3, "clock": [1, 2]})", "clock"},
        {R"({"frames": 3, "dark": 1})", "dark"},
        {R"({"frames": 3, "seed": -1})", "seed"},
        {R"({"frames": 3, "takes": [{"name": "a", "from": 0}]})", "to"},
        {R"({"frames": 3, "takes": [{"name": "a", "kind": "movie", "from": 0, "to": 1}]})", "movie"},
        {R"({"frames": 3, "flyIn": {"start": 0, "end": 1, "seed": 2}})", "bend"},
        {R"({"frames": 3, "flyOut": {"clipStart": 0, "speed": 1, "seed": 2}})", "falcons"},
        {R"({"frames": 3, "flyOut": {"clipStart": 0, "speed": 1, "seed": 2, "falcons": {"a": ["x"]}}})", "falcons"},
        {R"({"frames": 3, "tooltips": [1.5]})", "tooltips"},
        // Out of range.
        {R"({"frames": -1})", "frames"},
        {R"({"frames": 100001})", "frames"},
        {R"({"frames": 3, "fps": 0})", "fps"},
        {R"({"frames": 3, "fps": -30})", "fps"},
        {R"({"frames": 3, "fps": 241})", "fps"},
        {R"({"frames": 3, "fps": 1e400})", "JSON"},
        {R"({"frames": 3, "clock": [[0, 1], [2, 1e9]]})", "clock"},
        {R"({"frames": 3, "size": 0})", "size"},
        {R"({"frames": 3, "size": 5000})", "size"},
        {R"({"frames": 3, "takes": [{"name": "a", "from": 0, "to": 1, "scale": 0}]})", "scale"},
        {R"({"frames": 3, "takes": [{"name": "a", "from": 0, "to": 1, "scale": 9}]})", "scale"},
        {R"({"frames": 3, "takes": [{"name": "a", "from": 0, "to": 1, "canvas": [-5, 10]}]})", "canvas"},
        {R"({"frames": 3, "takes": [{"name": "a", "from": 0, "to": 1, "canvas": [8000, 10], "scale": 4}]})", "16384"},
        {R"({"frames": 3, "flyOut": {"clipStart": 0, "speed": 0, "seed": 2, "falcons": {}}})", "speed"},
        // A take's name is the folder its frames go to: one name inside the film's folder.
        {R"({"frames": 3, "takes": [{"name": "../x", "from": 0, "to": 1}]})", "folder name"},
        {R"({"frames": 3, "takes": [{"name": "/tmp/x", "from": 0, "to": 1}]})", "folder name"},
        {R"({"frames": 3, "takes": [{"name": "a/b", "from": 0, "to": 1}]})", "folder name"},
        {R"({"frames": 3, "takes": [{"name": "", "from": 0, "to": 1}]})", "folder name"},
        {R"({"frames": 3, "takes": [{"name": ".", "from": 0, "to": 1}]})", "folder name"},
        {R"({"frames": 3, "takes": [{"name": "..", "from": 0, "to": 1}]})", "folder name"},
        // A NUL ends the name where the system reads it: "..\0" would be "..".
        {R"({"frames": 3, "takes": [{"name": "..\u0000", "from": 0, "to": 1}]})", "folder name"},
        {R"({"frames": 3, "takes": [{"name": "a\u0000b", "from": 0, "to": 1}]})", "folder name"},
        {R"({"frames": 3, "takes": [{"name": "ok", "from": 0, "to": 1}, {"name": "x/..", "from": 0, "to": 1}]})",
         "takes[1]"},
        // Nor a name the film writes itself, nor one an earlier take has: the
        // frames would land among the film's own files or another take's.
        {R"({"frames": 3, "takes": [{"name": "dock", "from": 0, "to": 1}]})", "the film's own"},
        {R"({"frames": 3, "takes": [{"name": "panel", "from": 0, "to": 1}]})", "the film's own"},
        {R"({"frames": 3, "takes": [{"name": "tooltip", "from": 0, "to": 1}]})", "the film's own"},
        {R"({"frames": 3, "takes": [{"name": "frames.json", "from": 0, "to": 1}]})", "the film's own"},
        {R"({"frames": 3, "takes": [{"name": "a", "from": 0, "to": 1}, {"name": "a", "kind": "card", "from": 1, "to": 2}]})",
         "takes[1]: \"name\": \"a\" is an earlier take's"},
    };
    for (const Case& c : cases) {
        const auto plan = ScanFilmPlan::decodeText(std::string(c.text));
        // Stops the test here, since a plan that decoded has no error for the next line to search.
        ASSERT_FALSE(plan.ok()) << c.text;
        EXPECT_NE(plan.error().find(c.named), std::string::npos) << c.text << " → " << plan.error();
    }
    // The edges themselves are plans.
    for (const char* text : {R"({"frames": 0, "fps": 240})", R"({"frames": 100000, "size": 2048, "fps": 0.5})",
                             R"({"frames": 1, "takes": [{"name": "a", "from": 0, "to": 1, "scale": 8}]})",
                             R"({"frames": 1, "takes": [{"name": "..a b.", "from": 0, "to": 1}]})",
                             R"({"frames": 1, "takes": [{"name": "Dock", "from": 0, "to": 1}, {"name": "docks", "from": 0, "to": 1},
                                 {"name": "frames", "from": 0, "to": 1}]})"}) {
        // These sit on the limits that the cases above just pass, such as 100000 frames, 240 fps
        // and scale 8. Reserved names are compared whole and with their case, so "Dock", "docks"
        // and "frames" are allowed, and so are dots and blanks inside a longer name.
        EXPECT_TRUE(ScanFilmPlan::decodeText(std::string(text)).ok()) << text;
    }
}

TEST(ScanFilmPlan, CalmAndStrikes)
{
    // A calm span includes its start and excludes its end: 2 is calm and 4 is not. The strikes are
    // out of order on purpose; they need not be sorted.
    const ScanFilmPlan plan = decoded(R"({"frames": 200, "calm": [[2, 4], [5], [7, 8, 9]], "strikes": [1.0, 0]})");
    EXPECT_TRUE(plan.isCalm(2));
    EXPECT_TRUE(plan.isCalm(3.99));
    EXPECT_FALSE(plan.isCalm(4));
    EXPECT_FALSE(plan.isCalm(1.99));
    EXPECT_FALSE(plan.isCalm(5)) << "lists of another length never match";
    EXPECT_FALSE(plan.isCalm(7.5));
    // At 60 fps frame 60 is at 1.0 s. The strike there counts for that frame and for neither
    // neighbour, so it is not drawn twice.
    EXPECT_EQ(plan.strikesInFrame(60), 1) << "a strike exactly on a frame's time is that frame's";
    EXPECT_EQ(plan.strikesInFrame(61), 0);
    EXPECT_EQ(plan.strikesInFrame(0), 1);
    EXPECT_EQ(plan.strikesInFrame(59), 0);
}

TEST(ScanFilmClock, RatesEaseAlongASmoothstep)
{
    // The keys are given latest first and are sorted by time.
    const ScanFilmClock clock({{10, 3}, {0, 1}}, 0, 60);
    EXPECT_DOUBLE_EQ(clock.rate(5), 2);
    // A quarter of the way along, the smoothstep 3u² - 2u³ is 0.1875 - 0.03125 = 0.15625, and 1 +
    // 2 × 0.15625 = 1.3125. A straight line would give 1.5.
    EXPECT_DOUBLE_EQ(clock.rate(2.5), 1.3125);
    // Outside the keys the rate does not go on changing: it stays at 3 after the last and at 1
    // before the first.
    EXPECT_DOUBLE_EQ(clock.rate(20), 3);
    EXPECT_DOUBLE_EQ(clock.rate(-1), 1);
    EXPECT_EQ(clock.table(), std::vector<double>{0}) << "no frames: the table is [0]";
    EXPECT_EQ(clock.time(0), 0);
    // With no frames in the table, frame 5 is already past its end and is timed at the last rate,
    // 3, not at the rate the keys give there. Frames before 0 use the first rate.
    EXPECT_DOUBLE_EQ(clock.time(5), 5.0 / 60 * 3);
    EXPECT_DOUBLE_EQ(clock.time(-1), -1.0 / 60);

    const ScanFilmClock framed({{0, 1}, {10, 3}}, 600, 60);
    // One entry more than there are frames: the time at the start, then the time after each frame.
    ASSERT_EQ(framed.table().size(), 601u);
    double sum = 0;
    // The rate is taken in the middle of a frame and multiplied by the frame's length. The sum is
    // built in frame order so that its rounding matches the table's.
    for (int f = 0; f < 600; ++f) sum += framed.rate((f + 0.5) / 60) / 60;
    EXPECT_DOUBLE_EQ(framed.time(600), sum);
    EXPECT_DOUBLE_EQ(framed.time(660), sum + 60.0 / 60 * 3) << "past the end at the last rate";

    // An empty key list acts as the single key of rate 1 at time 0.
    EXPECT_EQ(ScanFilmClock({}, 5, 60).table(), ScanFilmClock({{0, 1}}, 5, 60).table());
    // Keys that do not hold exactly two numbers are dropped, which leaves one. Its rate of -2
    // counts as 0, so scan time stands still instead of running backwards.
    const ScanFilmClock negative({{0, -2}, {1}, {2, 3, 4}}, 3, 10);
    EXPECT_EQ(negative.keys().size(), 1u);
    EXPECT_EQ(negative.time(3), 0) << "a negative rate reads as 0";
}

TEST(ScanFilmSchedule, SharesClampAndNeverFall)
{
    // Sorted by time, with the one-number key dropped, the shares are 0, 0.6, 0.4 and 1.2. The 0.4
    // is raised to the 0.6 before it, and 1.2 is cut to 1.
    const ScanFilmSchedule schedule({{10, 1.2}, {0, 0}, {8, 0.4}, {5, 0.6}, {3}});
    ASSERT_EQ(schedule.keys().size(), 4u);
    std::vector<double> shares;
    for (const auto& key : schedule.keys()) shares.push_back(key.share);
    EXPECT_EQ(shares, (std::vector<double>{0, 0.6, 0.6, 1}));
    // 2.5 is halfway from 0 to 5, so the share is half of 0.6. In the same way 9 is halfway
    // between 8 and 10 and gives 0.8, the middle of 0.6 and 1.
    EXPECT_DOUBLE_EQ(schedule.share(2.5), 0.3);
    EXPECT_DOUBLE_EQ(schedule.share(20), 1);
    EXPECT_DOUBLE_EQ(schedule.share(-3), 0);
    EXPECT_DOUBLE_EQ(schedule.share(9), 0.8);
}
