#include "Pelloran/rules/writesmodel/SampleWrites.h"
#include "Pelloran/rules/writesmodel/WritesRiver.h"

#include "Support/IsoDate.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Pelloran;
using namespace std::chrono_literals;

namespace {

// 09:41 on 15 January 2027 in Berlin, the moment the sample runs stand at.
const Support::Date sampleMorning = *Support::parseIsoDate("2027-01-15T08:41:00Z");

const DriveKit::ZonedCalendar& sampleZone()
{
    static const auto calendar = *DriveKit::ZonedCalendar::named("Europe/Berlin");
    return calendar;
}

} // namespace

// The sample morning reads as a real one on the page: the system alone
// through the night, the apps from eight o'clock, eight writers of their
// own beside "Other apps", a rate for "Writing now", each program a Mac's
// or a Linux desktop's, and the same writes every time.
TEST(SampleWrites, AMorningOfTheMachinesOwnPrograms)
{
    struct Case {
        bool linuxPrograms;
        std::vector<std::string> named;   // among the river's streams
        std::string foreignPathPart;      // never in the sample
    };
    const std::vector<Case> cases{{false, {"Xcode", "Safari", "node", "Web pages"}, "/usr/share/"},
                                  {true, {"Visual Studio Code", "Firefox", "node", "Web pages"}, "/Applications/"}};
    for (const auto& c : cases) {
        const auto writes = SampleWrites::today(sampleMorning, sampleZone(), c.linuxPrograms);
        EXPECT_EQ(writes.history, SampleWrites::today(sampleMorning, sampleZone(), c.linuxPrograms).history) << "the same writes";
        ASSERT_FALSE(writes.history.slots().empty());
        for (const auto& slot : writes.history.slots()) {
            for (const auto& [key, bytes] : slot.bytes) EXPECT_EQ(key.find(c.foreignPathPart), std::string::npos) << key;
            EXPECT_GT(slot.bytes.count("system"), 0u) << "the system writes all day";
            if (slot.start < sampleZone().startOfDay(sampleMorning) + 7h) {
                EXPECT_EQ(slot.bytes.size(), 1u) << "only the system at night";
            }
        }
        EXPECT_GE(writes.history.slots().back().start, sampleMorning - 10min);

        WriteOwnerNames names(SampleWrites::applicationName);
        const auto river = WritesRiver::make(writes.history, sampleMorning, sampleZone(), std::ref(names));
        ASSERT_EQ(river.streams.size(), WritesRiver::ownStreams + 1);
        EXPECT_TRUE(river.streams.back().kind.isOthers());
        for (const auto& name : c.named) {
            EXPECT_TRUE(std::any_of(river.streams.begin(), river.streams.end(),
                                    [&](const auto& stream) { return stream.name == name; }))
                << name;
        }

        ASSERT_TRUE(writes.latest);
        EXPECT_EQ(writes.latest->end, sampleMorning);
        EXPECT_EQ(writes.latest->end - writes.latest->start, 30s);
        EXPECT_GT(writes.latest->total(), 0u);
    }
    EXPECT_EQ(SampleWrites::applicationName("/usr/lib/firefox"), "Firefox");
    EXPECT_FALSE(SampleWrites::applicationName("/Applications/Safari.app")) << "a Mac's app is named by its bundle";

    const auto atMidnight = SampleWrites::today(sampleZone().startOfDay(sampleMorning), sampleZone(), true);
    EXPECT_TRUE(atMidnight.history.slots().empty()) << "nothing written yet at midnight";
    EXPECT_FALSE(atMidnight.latest);
}
