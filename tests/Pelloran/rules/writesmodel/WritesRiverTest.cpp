/*
 * Checks the river of the day's writes from the raw history to the text and colours on the page.
 * Small helpers build a one-slot history or a ready-made stream. The first tests turn histories
 * into ranked streams, the layout tests place such streams in a rectangle and ask which band, slot
 * or label lies at a point, and the page model tests derive colours, rates and texts from them. A
 * day is cut into ten-minute slots counted from midnight, and the newest slot is still in
 * progress. Tests that need a fixed day share one Berlin midnight, so slot numbers can be read as
 * clock times.
 */
#include "Pelloran/rules/writesmodel/WritesPageModel.h"
#include "Pelloran/rules/writesmodel/WritesRiver.h"
#include "Pelloran/rules/writesmodel/WritesRiverLayout.h"

#include "Support/Locale.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace Pelloran;
using namespace std::chrono_literals;
using DriveKit::WriteHistory;
using DriveKit::WriteOwner;
using Kind = WritesRiver::Kind;

namespace {

// Berlin is one hour ahead of UTC in December, so 23:00 on the 13th in UTC is 00:00 on the 14th
// there.
const Support::Date berlinMidnight = *Support::parseIsoDate("2026-12-13T23:00:00Z"); // Berlin

const DriveKit::ZonedCalendar& berlinCalendar()
{
    // Made once on first use and kept for the whole run, so the returned reference stays valid.
    static const auto calendar = *DriveKit::ZonedCalendar::named("Europe/Berlin");
    return calendar;
}

// Texts are compared character for character, so the locale is fixed: it gives the 24-hour "14:30"
// and the percent sign without a space.
const Support::Locale english{"en_GB"};

// One slot at 00:00 with each owner's bytes.
WriteHistory historyOf(const std::vector<std::pair<std::string, std::uint64_t>>& bytes)
{
    WriteHistory::Bucket bucket{berlinMidnight, {}};
    // Assigned, not added: if a key is listed twice, the later count stands.
    for (const auto& [key, count] : bytes) bucket.bytes[key] = count;
    return WriteHistory({bucket}, {});
}

std::vector<std::string> namesOf(const WritesRiver& river)
{
    std::vector<std::string> names;
    for (const auto& stream : river.streams) names.push_back(stream.name);
    return names;
}

// A stream as the layout wants it: the total is the sum of the slots, while name and share stay
// empty and zero. A test that reads the share has to set it itself.
WritesRiver::Stream stream(Kind kind, std::vector<std::uint64_t> slots)
{
    WritesRiver::Stream made{std::move(kind), "", std::move(slots), 0, 0};
    // The argument was moved from in the line above, so the sum runs over the stream's own slots.
    for (const auto bytes : made.slots) made.total += bytes;
    return made;
}

Kind tool(const std::string& name) { return Kind::of(WriteOwner::tool("/usr/bin/" + name)); }

} // namespace

// Ranking goes by bytes, then by key. The eight biggest writers keep their own streams, the system
// keeps one even when it ranks lower, and what remains is summed into "Other apps", which comes
// last whatever its size.
TEST(WritesRiver, RanksTheWritersKeepsTheSystemAndFoldsTheRest)
{
    WriteOwnerNames names;
    // One hour into the day gives six slots, 00:00 to 00:50, of which only the first has bytes.
    const auto now = berlinMidnight + 1h;
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::uint64_t>> bytes;
        std::vector<std::string> streams;
    };
    // In the last case the system ranks eleventh with 20 bytes and still gets a stream, while the
    // bigger web pages, with 30, are folded. The tool that wrote 0 bytes must not show up by name.
    const std::vector<Case> cases{
        {"nothing today", {}, {}},
        {"ties by key: app, system, tool, web",
         {{"web", 5}, {"tool:/usr/bin/b", 5}, {"system", 5}, {"app:/Applications/Z.app", 5}, {"tool:/usr/bin/a", 5}},
         {"Z", "macOS and system", "a", "b", "Web pages"}},
        {"nine, the smallest the system: no fold",
         {{"tool:/t/1", 90}, {"tool:/t/2", 80}, {"tool:/t/3", 70}, {"tool:/t/4", 60}, {"tool:/t/5", 50},
          {"tool:/t/6", 40}, {"tool:/t/7", 30}, {"tool:/t/8", 20}, {"system", 10}},
         {"1", "2", "3", "4", "5", "6", "7", "8", "macOS and system"}},
        {"twelve, web pages tenth: folded",
         {{"tool:/t/1", 120}, {"tool:/t/2", 110}, {"tool:/t/3", 100}, {"tool:/t/4", 90}, {"tool:/t/5", 80},
          {"tool:/t/6", 70}, {"tool:/t/7", 60}, {"tool:/t/8", 50}, {"tool:/t/9", 40}, {"web", 30},
          {"system", 20}, {"tool:/t/0", 0}, {"tool:/t/a", 10}},
         {"1", "2", "3", "4", "5", "6", "7", "8", "macOS and system", "Other apps"}},
    };
    for (const auto& test : cases) {
        const auto river = WritesRiver::make(historyOf(test.bytes), now, berlinCalendar(), names);
        EXPECT_EQ(namesOf(river), test.streams) << test.what;
        // The shares must add up to the whole, folded streams included. An empty day has no
        // streams, so its sum is 0.
        double shares = 0;
        for (const auto& made : river.streams) shares += made.share;
        EXPECT_NEAR(shares, river.streams.empty() ? 0.0 : 1.0, 1e-12) << test.what;
    }
    // Folding must lose no bytes: the eight tools make 680, the system 20 and the fold 40 + 30 +
    // 10 = 80, together 780.
    const auto folded = WritesRiver::make(historyOf(cases[3].bytes), now, berlinCalendar(), names);
    EXPECT_EQ(folded.streams.back().kind, Kind::others());
    EXPECT_EQ(folded.streams.back().total, 80u) << "tools 9 and a, and the web pages";
    EXPECT_EQ(folded.streams.back().slots, (std::vector<std::uint64_t>{80, 0, 0, 0, 0, 0}));
    EXPECT_EQ(folded.total, 780u);
    EXPECT_EQ(folded.day, berlinMidnight);
    // Now equals midnight here, so the streams still exist but their slot lists are empty. Code
    // that reads a first or last slot has to allow for that.
    EXPECT_TRUE(WritesRiver::make(historyOf(cases[3].bytes), berlinMidnight, berlinCalendar(), names).streams.front().slots.empty())
        << "at the very start of the day no slot has begun";
}

TEST(WritesRiver, NamesSharesPeaksAndTexts)
{
    // Counts the lookups, which shows whether a name is remembered. It is checked before other
    // paths are asked for, since each new application may add a lookup.
    int asked = 0;
    WriteOwnerNames names([&](const std::string& path) -> std::optional<std::string> {
        ++asked;
        if (path == "/usr/lib/firefox-esr") return "Firefox";
        return std::nullopt;
    });
    EXPECT_EQ(names(WriteOwner::app("/usr/lib/firefox-esr")), "Firefox");
    EXPECT_EQ(names(WriteOwner::app("/usr/lib/firefox-esr")), "Firefox");
    EXPECT_EQ(asked, 1) << "asked once per application";
    // The lookup has no answer for this path, so the name comes from its last part, with the
    // ".app" ending dropped in either case.
    EXPECT_EQ(names(WriteOwner::app("/Applications/Xcode.APP")), "Xcode");
    EXPECT_EQ(names(WriteOwner::app("/opt/zoom")), "zoom");
    EXPECT_EQ(names(WriteOwner::tool("/usr/bin/rsync")), "rsync");

    // The edges of rounding: a share above zero but under half a percent reads "<1%" rather than
    // "0%", and halves round up, so 12.5% becomes 13%.
    const std::vector<std::pair<double, std::string>> shares{
        {0, "0%"}, {0.0049, "<1%"}, {0.005, "1%"}, {0.125, "13%"}, {1, "100%"}};
    for (const auto& [share, expected] : shares) EXPECT_EQ(WritesRiver::shareText(share, english), expected) << share;

    // Slots 1 and 2 tie at 5 and the earlier one wins. Without a single byte there is no peak,
    // which is different from a peak at slot 0.
    EXPECT_EQ(stream(tool("a"), {0, 5, 5, 2}).peakSlot(), 1u);
    EXPECT_EQ(stream(tool("a"), {0, 0}).peakSlot(), std::nullopt);
    EXPECT_EQ(stream(tool("a"), {}).peakSlot(), std::nullopt);

    // Below 1000 bytes a second, or when the rate is not a number, a dash stands in for the
    // figure. 1499.5 gives 2 KB because it counts as 1500 first; rounding 1.4995 directly would
    // give 1.
    EXPECT_EQ(writesRateText(999, english), "\u2013");
    EXPECT_EQ(writesRateText(std::nan(""), english), "\u2013");
    EXPECT_EQ(writesRateText(1499.5, english), "2\u00A0KB/s");
    // Counts beyond the signed 64-bit range read like the largest signed value instead of turning
    // negative.
    EXPECT_EQ(writesByteText(UINT64_MAX, english), writesByteText(INT64_MAX, english));

    WritesRiver river;
    river.day = berlinMidnight;
    river.timeZone = "Europe/Berlin";
    // Slot 87 starts 87 × 10 = 870 minutes after midnight, which is 14:30 in the river's own time
    // zone.
    EXPECT_EQ(river.clockTime(river.slotStart(87), english), "14:30");
}

// The shown range starts at the full hour of the first write and ends at the last complete slot.
// It spans at least 18 slots, or three hours, unless midnight cuts it short.
TEST(WritesRiverLayout, ShowsTheDayFromTheHourOfItsFirstWrite)
{
    struct Case {
        const char* what;
        std::size_t slots;      // slots of the day so far, the one in progress included
        std::size_t firstWrite; // first slot with bytes
        std::size_t first, last;
    };
    // At 16:05 slot 96 is in progress, so 95 is the last shown, and the first write in slot 80
    // goes back to 78, which is 13:00. At 14:05 the last is 83, and starting at 78 would leave
    // only six slots, so the range starts at 83 - 17 = 66.
    const std::vector<Case> cases{
        {"since 13:25, now 16:05", 97, 80, 78, 95},
        {"since 13:25, now 14:05", 85, 80, 66, 83},
        {"since midnight, now 00:45", 5, 0, 0, 3},
    };
    for (const auto& test : cases) {
        std::vector<std::uint64_t> slots(test.slots, 0);
        for (std::size_t i = test.firstWrite; i < slots.size(); ++i) slots[i] = 1;
        WritesRiver river;
        river.streams.push_back(stream(tool("a"), slots));
        const WritesRiverLayout layout(river, {0, 0, 100, 100});
        EXPECT_EQ(layout.first(), test.first) << test.what;
        EXPECT_EQ(layout.last(), test.last) << test.what;
        // Positions left or right of the rectangle are held to the first or last shown slot, so
        // the caller needn't check them.
        EXPECT_EQ(layout.slot(-50), test.first) << test.what;
        EXPECT_EQ(layout.slot(0), test.first) << test.what;
        EXPECT_EQ(layout.slot(100), test.last) << test.what;
        EXPECT_EQ(layout.slot(500), test.last) << test.what;
    }
    // A river without streams must still give a usable layout: both ends are 0 and no point finds
    // a band.
    const WritesRiverLayout empty(WritesRiver{}, {0, 0, 100, 100});
    EXPECT_EQ(empty.first(), 0u);
    EXPECT_EQ(empty.last(), 0u);
    EXPECT_TRUE(empty.order().empty());
    EXPECT_EQ(empty.kind({50, 50}), std::nullopt);
}

TEST(WritesRiverLayout, StacksTheBiggestInTheMiddleAndFindsBandsAndLabels)
{
    WritesRiver river;
    // Added out of order on purpose, so the stacking can only come from the sizes: a in the
    // middle, then b below, c above, d below and e above.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::uint64_t>>{
             {"b", 40}, {"a", 50}, {"c", 30}, {"d", 20}, {"e", 10}}) {
        river.streams.push_back(stream(tool(name), std::vector<std::uint64_t>(21, bytes)));
    }
    const RiverRect rect{8, 22, 400, 200};
    const WritesRiverLayout layout(river, rect);
    EXPECT_EQ(layout.order(), (std::vector<Kind>{tool("e"), tool("c"), tool("a"), tool("b"), tool("d")}));
    // Flat streams: the stack fills 90% of the height, centred.
    const auto& tops = *layout.tops(tool("e"));
    const auto& bottoms = *layout.bottoms(tool("d"));
    // The 150 bytes share 180 of the 200 points, 1.2 each. Around the middle at 122 this puts e at
    // 32 to 44, c to 80, a to 140, b to 188 and d to 212.
    EXPECT_DOUBLE_EQ(tops.front(), rect.midY() - 90);
    EXPECT_DOUBLE_EQ(bottoms.back(), rect.midY() + 90);
    EXPECT_EQ(*layout.bottoms(tool("c")), *layout.tops(tool("a"))) << "each stream starts where the one above ends";

    // The middle band is a; where two touch, the upper one takes the shared margin.
    const double aTop = layout.tops(tool("a"))->front();
    EXPECT_EQ(layout.kind({200, rect.midY()}), tool("a"));
    EXPECT_EQ(layout.kind({200, aTop}), tool("c"));
    // One point below the rectangle's top is 23, nine points above where the topmost band begins,
    // too far to count as touching it.
    EXPECT_EQ(layout.kind({200, rect.minY() + 1}), std::nullopt) << "beside every band";
    EXPECT_EQ(layout.kind({rect.maxX() + 10, rect.midY()}), std::nullopt);
    const auto band = layout.band(tool("a"), 0.5);
    ASSERT_TRUE(band);
    EXPECT_DOUBLE_EQ(band->first, aTop);

    // A label fits inside a thick band, near where it is wanted, and never twice in one place.
    const auto label = layout.labelRect(tool("a"), 60, 14, 0.62, {});
    ASSERT_TRUE(label);
    // Band a runs from 80 to 140, so the label's centre lies at 110.
    EXPECT_NEAR(label->minY() + label->height / 2, (aTop + layout.bottoms(tool("a"))->front()) / 2, 1e-9);
    EXPECT_LE(label->maxX(), rect.maxX() - 26);
    // The rectangles already taken are passed in, so labels have to be placed one after another,
    // each with the earlier ones in the list.
    const auto second = layout.labelRect(tool("a"), 60, 14, 0.62, {*label});
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->intersects(*label));
    // Too thin for its text: just above the band.
    const auto above = layout.labelRect(tool("e"), 60, 10, 0.5, {});
    ASSERT_TRUE(above);
    // Band e is 12 points thick, too little for a 10 point label with room around it, so the label
    // ends at 31, one point above the band's top at 32.
    EXPECT_NEAR(above->maxY(), layout.tops(tool("e"))->front() - 1, 1e-9);

    // All zero: nothing can be hit and nothing labelled.
    WritesRiver quiet;
    quiet.streams.push_back(stream(tool("a"), std::vector<std::uint64_t>(21, 0)));
    const WritesRiverLayout flat(quiet, rect);
    EXPECT_EQ(flat.kind({200, rect.midY()}), std::nullopt);
    EXPECT_EQ(flat.labelRect(tool("a"), 10, 10, 0.5, {}), std::nullopt);
}

TEST(WritesPageModel, ColoursRatesFocusAndFacts)
{
    WritesRiver river;
    river.day = berlinMidnight;
    river.timeZone = "Europe/Berlin";
    const Kind system = Kind::of(WriteOwner::system());
    // The bytes add up to 100, so each share below is simply the bytes as a percentage.
    for (const auto& [kind, bytes] : std::vector<std::pair<Kind, std::uint64_t>>{
             {tool("a"), 60}, {system, 20}, {tool("b"), 10}, {tool("c"), 5}, {Kind::others(), 5}}) {
        auto made = stream(kind, {bytes});
        made.share = static_cast<double>(bytes) / 100.0;
        river.streams.push_back(made);
    }
    // The ramp skips the system and "Other apps"; three apps take its three stops.
    const auto& light = WritesPageModel::lightRamp();
    const auto colors = WritesPageModel::rampColors(river, light);
    EXPECT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors.at(tool("a")), light[0]);
    EXPECT_EQ(colors.at(tool("b")), light[1]);
    EXPECT_EQ(colors.at(tool("c")), light[2]);
    // With three stops, 0.25 lies halfway between the first and the second. Positions past the
    // end, such as 7, take the last stop.
    const auto quarter = WritesPageModel::ramp(light, 0.25);
    EXPECT_DOUBLE_EQ(quarter.red, (light[0].red + light[1].red) / 2);
    EXPECT_EQ(WritesPageModel::ramp(light, 7), light[2]);

    // 60,000 bytes in 30 seconds are 2000 a second. A named stream missing from the interval gets
    // a rate of 0, "Other apps" gets no entry at all, and without an interval the map is empty.
    DriveKit::WriteInterval latest{berlinMidnight, berlinMidnight + 30s, {{WriteOwner::tool("/usr/bin/a"), 60'000}}};
    const auto rates = WritesPageModel::rates(river, latest);
    EXPECT_DOUBLE_EQ(rates.at(tool("a")), 2000);
    EXPECT_DOUBLE_EQ(rates.at(system), 0);
    EXPECT_FALSE(rates.contains(Kind::others()));
    EXPECT_DOUBLE_EQ(WritesPageModel::totalRate(rates), 2000);
    EXPECT_TRUE(WritesPageModel::rates(river, std::nullopt).empty());

    EXPECT_EQ(WritesPageModel::focus(river, std::nullopt)->kind, tool("a"));
    EXPECT_EQ(WritesPageModel::focus(river, tool("b"))->kind, tool("b"));
    // A chosen writer that has left the river falls back to the biggest stream; only an empty
    // river gives a null pointer, which callers must check.
    EXPECT_EQ(WritesPageModel::focus(river, tool("gone"))->kind, tool("a"));
    EXPECT_EQ(WritesPageModel::focus(WritesRiver{}, tool("a")), nullptr);
    EXPECT_EQ(WritesPageModel::busiestText(WritesRiver{}), "\u2013");
    // The rail is measured against the biggest stream, not the total: 10 of 60, not 10 of 100.
    EXPECT_DOUBLE_EQ(WritesPageModel::railFraction(river, river.streams[2]), 10.0 / 60.0);

    DriveKit::LifeForecast forecast;
    forecast.lowYears = 4;
    forecast.highYears = 6;
    auto half = river.streams[0];
    half.share = 0.5;
    // The gain is the middle of the forecast times share / (1 - share). The middle of 4 and 6 is
    // 5, so half the writes gain 5 years and a tenth gains 5 × 0.1 / 0.9 = 0.5556.
    EXPECT_DOUBLE_EQ(*WritesPageModel::gainYears(half, forecast), 5);
    half.share = 0.1;
    EXPECT_NEAR(*WritesPageModel::gainYears(half, forecast), 0.5556, 1e-4);
    EXPECT_EQ(WritesPageModel::gainYears(river.streams[1], forecast), std::nullopt) << "the system";
    EXPECT_EQ(WritesPageModel::gainYears(river.streams[4], forecast), std::nullopt) << "Other apps";
    EXPECT_EQ(WritesPageModel::gainYears(river.streams[0], std::nullopt), std::nullopt);
    // With a share of 1 the divisor is zero, so there is no figure to give.
    half.share = 1;
    EXPECT_EQ(WritesPageModel::gainYears(half, forecast), std::nullopt);
}

// The pointer finds what is drawn under it. On a rising edge the bands run
// straight between the shown slots, far from where the nearest slot's edges
// lie, and smoothing draws a band over a slot with no writes of its own next
// to a busy one.
TEST(WritesRiverLayout, HoverFindsTheBandAndTheSlotDrawnUnderThePointer)
{
    WritesRiver river;
    std::vector<std::uint64_t> rising(21, 0);
    for (std::size_t s = 10; s < rising.size(); ++s) rising[s] = 600;
    river.streams.push_back(stream(tool("rise"), rising));
    river.streams.push_back(stream(tool("steady"), std::vector<std::uint64_t>(21, 100)));
    const RiverRect rect{8, 22, 400, 200};
    const WritesRiverLayout layout(river, rect);

    // Every point well inside a band as drawn finds that band.
    int checked = 0;
    for (double x = rect.minX(); x <= rect.maxX(); x += 2) {
        const double fraction = (x - rect.minX()) / rect.width;
        for (const Kind& kind : layout.order()) {
            const auto [top, bottom] = *layout.band(kind, fraction);
            // Keeps three points away from both edges, where a neighbour may claim the point.
            // Bands thinner than six points are skipped by this.
            for (double y = top + 3; y <= bottom - 3; y += 2) {
                ASSERT_EQ(layout.kind({x, y}), kind) << "at " << x << ", " << y;
                ++checked;
            }
        }
    }
    // Makes sure the loops really tested points, since bands that were all too thin would pass
    // unnoticed.
    EXPECT_GT(checked, 1000);

    // The card's slot: the rising stream wrote nothing at 9 but is drawn
    // there from 10's writes; the steady one wrote in every slot.
    const auto& riseSlots = river.streams[0].slots;
    const auto& steadySlots = river.streams[1].slots;
    EXPECT_EQ(layout.slotShown(riseSlots, layout.x(9)), 10u);
    // One point past the middle between 8 and 9 the nearest slot is already 9, which is empty for
    // this stream, so its busy neighbour 10 is named.
    EXPECT_EQ(layout.slotShown(riseSlots, (layout.x(8) + layout.x(9)) / 2 + 1), 10u);
    EXPECT_EQ(layout.slotShown(riseSlots, layout.x(12)), 12u);
    EXPECT_EQ(layout.slotShown(steadySlots, layout.x(9)), 9u);
    EXPECT_EQ(layout.slotShown(riseSlots, layout.x(layout.first())), layout.first()) << "no writes near: the nearest slot";
}

// The band at the right edge is smoothed with the slot in progress, which
// is never shown as a slot of its own: a stream that began writing in it
// (its first ten minutes, or every stream's newest bytes right after a
// launch) is drawn thick at the edge, and the card names that slot's bytes.
TEST(WritesRiverLayout, HoverAtTheRightEdgeNamesTheSlotInProgress)
{
    struct Case {
        const char* what;
        std::vector<std::uint64_t> newcomer; // 21 slots: the last is in progress
        std::size_t named;                   // the slot the card names at the right edge
    };
    std::vector<std::uint64_t> onlyInProgress(21, 0);
    onlyInProgress[20] = 46'500'000;
    std::vector<std::uint64_t> lastCompleteToo = onlyInProgress;
    lastCompleteToo[19] = 1'000;
    std::vector<std::uint64_t> beforeTheEdge(21, 0);
    // Slots 18 and 20 are each one step from the last shown slot, 19, which is empty here; the one
    // in progress has to win.
    beforeTheEdge[18] = 2'000;
    beforeTheEdge[20] = 46'500'000;
    const std::vector<Case> cases{
        {"writes only in the slot in progress", onlyInProgress, 20},
        {"writes in the last complete slot too: that slot", lastCompleteToo, 19},
        {"writes on both sides of the edge: the nearer one, the slot in progress", beforeTheEdge, 20},
    };
    for (const auto& c : cases) {
        WritesRiver river;
        river.streams.push_back(stream(tool("steady"), std::vector<std::uint64_t>(21, 100)));
        river.streams.push_back(stream(tool("newcomer"), c.newcomer));
        const WritesRiverLayout layout(river, RiverRect{8, 22, 400, 200});
        // The expected slots hold only if 19 is the last one shown, so the case stops here
        // otherwise.
        ASSERT_EQ(layout.last(), 19u) << c.what;
        EXPECT_EQ(layout.slotShown(river.streams[1].slots, layout.rect().maxX()), c.named) << c.what;
        EXPECT_EQ(layout.slotShown(river.streams[1].slots, layout.rect().maxX() + 3), c.named) << c.what << ", past the edge";
    }
}

// The busiest writer's line is a line of pieces: a program's Latin name keeps
// its order in Arabic and stands at the line's leading edge, and no middle
// dot stands beside the share's Arabic-Indic digits, where it reads as a zero.
TEST(WritesPageModel, TheBusiestWriterIsALineOfPiecesInEveryDirection)
{
    WritesRiver river;
    river.streams.push_back({Kind::others(), "Final Cut Pro", {}, 400, 0.4});
    struct Case {
        const char* locale;
        std::string line;
    };
    // In Arabic the whole line is wrapped as right to left, the name and the share are each
    // isolated within it, and an Arabic comma separates them.
    const Case cases[] = {
        {"en_US", "Final Cut Pro \u00B7 40%"},
        {"ar_EG", "\u2067\u2068Final Cut Pro\u2069\u060C \u2068" + WritesRiver::shareText(0.4, Support::Locale{"ar_EG"}) + "\u2069\u2069"},
    };
    for (const Case& c : cases) {
        // The text function takes no locale, so the language has to be set before it is called.
        const TestSupport::ScopedLocale language(c.locale);
        EXPECT_EQ(WritesPageModel::busiestText(river), c.line) << c.locale;
    }
}
