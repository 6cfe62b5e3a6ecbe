/*
 * Checks when a widget reload is let through and what text decides that the drives have changed.
 * The gate keeps the signature and time of its last granted reload; a call passes if the signature
 * differs or 900 s have gone by. The time is passed in, so the tests step through hours without
 * waiting. The signature functions are also called directly, to show that different lists give
 * different text.
 */
#include "Pelloran/state/store/WidgetReloadGate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace Pelloran;
using namespace std::chrono_literals;

namespace {

// Gives a value to each field that the signature tests change or spell out, so a test can alter
// one field and know that nothing else differs.
DriveSummary summary(const std::string& id)
{
    DriveSummary drive;
    drive.id = id;
    drive.bsdName = id;
    drive.name = "Drive " + id;
    drive.kind = DriveSummary::Kind::usb;
    drive.tier = Tier::healthy;
    drive.score = 90;
    drive.lifeLeft = 97;
    drive.link = "USB 10 Gb/s";
    return drive;
}

const Support::Date start = Support::dateFromUnixSeconds(1'773'144'000);

} // namespace

// One gate is used throughout, so the order of the calls matters: each granted reload moves the
// mark that the next call is measured from.
TEST(WidgetReloadGate, ReloadsFirstThenEveryFifteenMinutesForTheSameDrives)
{
    WidgetReloadGate gate;
    const std::vector<DriveSummary> drives{summary("a"), summary("b")};
    EXPECT_TRUE(gate.shouldReload(drives, start));
    EXPECT_EQ(gate.lastSignature, WidgetReloadGate::signature(drives));
    EXPECT_EQ(gate.lastReload, start);
    EXPECT_FALSE(gate.shouldReload(drives, start + 899s));
    EXPECT_EQ(gate.lastReload, start) << "a refused reload changes nothing";
    EXPECT_TRUE(gate.shouldReload(drives, start + 900s));
    // 1799 s is 899 s after the reload granted at 900 s.
    EXPECT_FALSE(gate.shouldReload(drives, start + 1799s)) << "the 900 s start again from the last reload";
    EXPECT_TRUE(gate.shouldReload(drives, start + 1800s));

    // A clock set back waits until it is 900 s past the last reload again…
    EXPECT_FALSE(gate.shouldReload(drives, start - 1h));
    // …but a change still reloads at once.
    EXPECT_TRUE(gate.shouldReload({summary("a")}, start - 1h));
}

TEST(WidgetReloadGate, AChangeOfWhatTheWidgetShowsReloadsAtOnce)
{
    const std::vector<std::pair<const char*, std::function<void(std::vector<DriveSummary>&)>>> changes{
        {"score", [](auto& d) { d[0].score = 89; }},
        {"score becomes known", [](auto& d) { d[0].score.reset(); }},
        {"life left", [](auto& d) { d[1].lifeLeft.reset(); }},
        {"tier", [](auto& d) { d[0].tier = Tier::watch; }},
        {"name", [](auto& d) { d[1].name = "Renamed"; }},
        {"id", [](auto& d) { d[1].id = "c"; }},
        {"kind", [](auto& d) { d[0].kind = DriveSummary::Kind::thunderbolt; }},
        {"link", [](auto& d) { d[0].link = "USB 5 Gb/s"; }},
        {"no link", [](auto& d) { d[0].link.reset(); }},
        {"order", [](auto& d) { std::swap(d[0], d[1]); }},
        {"number", [](auto& d) { d.pop_back(); }},
    };
    for (const auto& [name, change] : changes) {
        // A new gate for each case, so that no earlier case's signature or time decides the
        // result.
        WidgetReloadGate gate;
        std::vector<DriveSummary> drives{summary("a"), summary("b")};
        ASSERT_TRUE(gate.shouldReload(drives, start));
        change(drives);
        // 10 s is far short of 900 s, so only the changed signature can let this through.
        EXPECT_TRUE(gate.shouldReload(drives, start + 10s)) << name;
    }
    // What the signature does not cover waits for the 900 s.
    WidgetReloadGate gate;
    std::vector<DriveSummary> drives{summary("a")};
    ASSERT_TRUE(gate.shouldReload(drives, start));
    drives[0].temperatureC = 61;
    drives[0].space = FreeSpace{1, 2};
    EXPECT_FALSE(gate.shouldReload(drives, start + 10s));
    EXPECT_TRUE(gate.shouldReload(drives, start + 900s));
}

TEST(WidgetReloadGate, NoTextCanMakeTwoDifferentListsSignTheSame)
{
    DriveSummary plain = summary("a");
    plain.score.reset();
    plain.link.reset();
    // Texts carry their length before a colon, as in 7 for "Drive a"; a missing score or link is a
    // bare dash.
    EXPECT_EQ(WidgetReloadGate::driveSignature(plain), "1:a|7:Drive a|healthy|-|97|usb|-");

    // Names and links that hold the separators, or a dash, cannot pass for other fields or drives.
    DriveSummary x = summary("x");
    DriveSummary y = summary("y");
    DriveSummary joined = summary("x");
    // This name spells out the rest of x and the start of y. Only its length tells them apart: 54
    // here, where x's own name has 7.
    joined.name = "Drive x|healthy|90|97|usb|11:USB 10 Gb/s;1:y|7:Drive y";
    EXPECT_NE(WidgetReloadGate::signature({x, y}), WidgetReloadGate::signature({joined}));

    DriveSummary dash = summary("d");
    // A link that is a dash signs as "1:-", a missing one as "-".
    dash.link = "-";
    DriveSummary none = summary("d");
    none.link.reset();
    EXPECT_NE(WidgetReloadGate::driveSignature(dash), WidgetReloadGate::driveSignature(none));

    DriveSummary pipeName = summary("p");
    // Without lengths both would read "p|A|B"; with them they begin "1:p|3:A|B" and "3:p|A|1:B".
    pipeName.name = "A|B";
    DriveSummary pipeID = summary("p|A");
    pipeID.name = "B";
    EXPECT_NE(WidgetReloadGate::driveSignature(pipeName), WidgetReloadGate::driveSignature(pipeID));
    EXPECT_EQ(WidgetReloadGate::signature({}), "");
}
