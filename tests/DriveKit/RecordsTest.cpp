/*
 * Checks the plain records that describe a drive: transports, RAID membership, volumes, the drive
 * itself and USB bridges. The tests cover three recurring promises: stored raw values and JSON
 * read back to the same value, labels follow the locale in force while lookups stay exact, and
 * unknown input is passed through or refused instead of guessed at. Records are built directly in
 * memory, so no machine or fixture is involved. German labels are read under a scoped locale,
 * which has to start after the English checks.
 */
#include "DriveKit/model/Drive.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unordered_set>

using namespace DriveKit;

// Separates the raw value, which must convert back to the same transport, from the label, which is
// translated.
TEST(Transport, RawValuesAndLabels)
{
    struct Case {
        Transport transport;
        const char* raw;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {Transport::internalNVMe, "Internal NVMe", "Internal NVMe", "Internes NVMe"},
        {Transport::externalNVMe, "Thunderbolt/USB4 NVMe", "Thunderbolt/USB4 NVMe", "NVMe über Thunderbolt/USB4"},
        {Transport::usb, "USB", "USB", "USB"},
        {Transport::sdCard, "SD card", "SD card", "SD-Karte"},
        {Transport::other, "Other", "Other", "Andere"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transportRawValue(c.transport), c.raw);
        EXPECT_EQ(transportFromRawValue(c.raw), c.transport);
        EXPECT_EQ(transportLabel(c.transport), c.english);
        // Declared after the English check and destroyed at the end of the pass, so the next row
        // starts in the default locale again. For Transport::other the label is "Other" above this
        // line and "Andere" below it.
        TestSupport::ScopedLocale german("de_DE");
        EXPECT_EQ(transportLabel(c.transport), c.german);
    }
    // Raw values match by exact case: "USB" is found in the table above, "usb" is not.
    EXPECT_EQ(transportFromRawValue("usb"), std::nullopt);
    EXPECT_EQ(transportFromRawValue(""), std::nullopt);
}

namespace {
// A two-member mirror whose set name is the one part that varies; the tests overwrite other fields
// as they need them.
RAIDInfo mirror(std::optional<std::string> setBSDName)
{
    return RAIDInfo{"Raid2TB", "Mirror", "Online", "Online", 2, std::move(setBSDName)};
}
} // namespace

TEST(RAIDInfo, JsonRoundTripAndStrictReading)
{
    // Runs the round trip with and without the optional set name.
    for (const auto& info : {mirror("disk6"), mirror(std::nullopt)}) {
        const auto json = info.toJson();
        // A missing name has to leave the key out altogether, not write it as null.
        EXPECT_EQ(json.contains("setBSDName"), info.setBSDName.has_value());
        const auto back = RAIDInfo::fromJson(json);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back.value(), info);
        // Equal records must hash equally, or the unordered_set further down could hold
        // duplicates.
        EXPECT_EQ(std::hash<RAIDInfo>{}(back.value()), std::hash<RAIDInfo>{}(info));
    }
    auto json = mirror("disk6").toJson();
    // Reading is more lenient than writing here: an explicit null counts as an absent name,
    // although toJson() leaves the key out.
    json["setBSDName"] = nullptr;
    EXPECT_EQ(RAIDInfo::fromJson(json).value(), mirror(std::nullopt));
    // Keys the reader doesn't know are ignored, so JSON with additional fields still loads.
    json["unknownKey"] = 1;
    EXPECT_TRUE(RAIDInfo::fromJson(json).ok());

    // Every pass starts from fresh, complete JSON and removes a single key, so a failure points at
    // that key. setBSDName is not in the list because it is optional.
    for (const char* key : {"setName", "level", "status", "memberStatus", "memberCount"}) {
        auto missing = mirror("disk6").toJson();
        missing.erase(key);
        EXPECT_FALSE(RAIDInfo::fromJson(missing).ok()) << key;
    }
    auto mistyped = mirror("disk6").toJson();
    // Numbers are not coerced: the string "2" is refused, and so is 2.5 below, which must not be
    // cut down to 2.
    mistyped["memberCount"] = "2";
    EXPECT_FALSE(RAIDInfo::fromJson(mistyped).ok());
    mistyped["memberCount"] = 2.5;
    EXPECT_FALSE(RAIDInfo::fromJson(mistyped).ok());

    EXPECT_NE(mirror("disk6"), mirror(std::nullopt));
    // Three records go in and two differ, so the duplicate "disk6" mirror must collapse into one
    // entry.
    std::unordered_set<RAIDInfo> set{mirror("disk6"), mirror("disk6"), mirror(std::nullopt)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(RAIDInfo, Labels)
{
    struct Case {
        const char* level;
        const char* levelText;
        const char* levelLabel;
    };
    // Known levels match whatever their case, so "mIRROR" gives the same two texts as "Mirror",
    // and "Concat" and "concatenated" share one meaning. An unknown level such as "RAID 5" comes
    // back unchanged in both forms.
    const Case levels[] = {
        {"Mirror", "RAID 1 mirror", "Mirror"},
        {"mIRROR", "RAID 1 mirror", "Mirror"},
        {"Stripe", "RAID 0 stripe", "Stripe"},
        {"Concat", "concatenated set", "Concatenated"},
        {"concatenated", "concatenated set", "Concatenated"},
        {"RAID 5", "RAID 5", "RAID 5"},
        {"", "", ""},
    };
    for (const auto& c : levels) {
        RAIDInfo info = mirror(std::nullopt);
        info.level = c.level;
        EXPECT_EQ(info.levelText(), c.levelText) << c.level;
        EXPECT_EQ(info.levelLabel(), c.levelLabel) << c.level;
    }
    // Case is normalised here too: "DEGRADED" is shown as "Degraded".
    const std::pair<const char*, const char*> statuses[] = {
        {"online", "Online"}, {"DEGRADED", "Degraded"}, {"Offline", "Offline"}, {"failed", "Failed"},
        {"Unknown", "Unknown"}, {"", ""}, {"Rebuilding", "Rebuilding"},
    };
    for (const auto& [status, label] : statuses) {
        RAIDInfo info = mirror(std::nullopt);
        info.status = status;
        EXPECT_EQ(info.statusLabel(), label) << status;
    }
    // The member's own status has a separate label method, tested apart from the set's;
    // "rebuilding" and "spare" must come out capitalised.
    const std::pair<const char*, const char*> members[] = {
        {"Online", "Online"}, {"rebuilding", "Rebuilding"}, {"Failed", "Failed"}, {"spare", "Spare"},
        {"Offline", "Offline"}, {"unknown", "Unknown"}, {"Degraded", "Degraded"},
    };
    for (const auto& [status, label] : members) {
        RAIDInfo info = mirror(std::nullopt);
        info.memberStatus = status;
        EXPECT_EQ(info.memberStatusLabel(), label) << status;
    }
    // Stays in force to the end of the test, so it comes after the English tables. The level is
    // still "Mirror" from the helper, hence "RAID-1-Spiegel".
    TestSupport::ScopedLocale german("de_DE");
    RAIDInfo info = mirror(std::nullopt);
    info.status = "degraded";
    EXPECT_EQ(info.levelText(), "RAID-1-Spiegel");
    EXPECT_EQ(info.statusLabel(), "Beeinträchtigt");
}

TEST(Volume, TimeMachineRole)
{
    // "Backup" is second in the role list, so the whole list has to be searched. The extra
    // parentheses keep the preprocessor from splitting the braced commas into several macro
    // arguments.
    EXPECT_TRUE((Volume{"disk4s2", "Backups", "/Volumes/Backups", "apfs", {"Data", "Backup"}}.isTimeMachine()));
    // The role is compared by exact case, unlike the RAID levels, so "backup" doesn't count.
    EXPECT_FALSE((Volume{"disk4s2", std::nullopt, std::nullopt, std::nullopt, {"backup"}}.isTimeMachine()));
    EXPECT_FALSE((Volume{"disk4s2", std::nullopt, std::nullopt, std::nullopt, {}}.isTimeMachine()));
}

TEST(Drive, NamedKeepsEveryOtherField)
{
    Drive drive;
    drive.bsdName = "disk4";
    drive.model = "Unknown drive";
    drive.sizeBytes = 2'000'398'934'016;
    drive.transport = Transport::usb;
    drive.onAppleFabric = true;
    drive.blockSize = 4096;
    drive.volumes = {Volume{"disk4s2", "Work", "/Volumes/Work", "apfs", {}}};

    // named() returns a changed copy; the fields set above must survive it.
    const auto keeps = drive.named("Samsung T7");
    EXPECT_EQ(keeps.model, "Samsung T7");
    // Nothing was known about the medium, and renaming must not turn that into a false.
    EXPECT_FALSE(keeps.isSolidState.has_value());
    EXPECT_TRUE(keeps.onAppleFabric);
    EXPECT_EQ(keeps.blockSize, 4096);
    EXPECT_EQ(keeps.volumes.size(), 1u);
    EXPECT_EQ(keeps.sizeBytes, drive.sizeBytes);

    drive.isSolidState = false;
    // Without a second argument the stored false is kept; with one, as on the next line, the
    // argument wins over it.
    EXPECT_EQ(drive.named("X").isSolidState, false);
    EXPECT_EQ(drive.named("X", true).isSolidState, true);
}

TEST(Bridge, IdentifiesChipsAndMakers)
{
    struct Case {
        std::int64_t vendor, product;
        const char* vendorText;
        const char* chip;
        Bridge::Kind kind;
        std::optional<std::string> maker;
        const char* displayName;
    };
    // Rows fall into three groups. A known vendor and product give chip and kind; a known vendor
    // with an unknown product keeps the maker but shows the product as hex, as in 0x0580; an
    // unknown vendor has no maker and is displayed as "USB bridge". Hex is padded to four digits,
    // so 0 becomes "0x0000". The last row, 0x10BDA, would turn into Realtek's 0x0BDA if the id
    // were cut to 16 bits, and must stay unknown.
    const Case cases[] = {
        {0x174C, 0x2362, "ASMedia", "ASM2362", Bridge::Kind::nvme, "ASMedia", "ASMedia ASM2362 bridge"},
        {0x174C, 0x235C, "ASMedia", "ASM235CM", Bridge::Kind::sata, "ASMedia", "ASMedia ASM235CM bridge"},
        {0x174C, 0x55AA, "ASMedia", "ASM1051/1053/1153", Bridge::Kind::sata, "ASMedia", "ASMedia ASM1051/1053/1153 bridge"},
        {0x0BDA, 0x9210, "Realtek", "RTL9210", Bridge::Kind::nvme, "Realtek", "Realtek RTL9210 bridge"},
        {0x152D, 0x0580, "JMicron", "0x0580", Bridge::Kind::unknown, "JMicron", "JMicron bridge"},
        {0x2109, 0x0715, "VIA Labs", "0x0715", Bridge::Kind::unknown, "VIA Labs", "VIA Labs bridge"},
        {0x04E8, 0x61F5, "0x04E8", "0x61F5", Bridge::Kind::unknown, std::nullopt, "USB bridge"},
        {0x1234, 0x0000, "0x1234", "0x0000", Bridge::Kind::unknown, std::nullopt, "USB bridge"},
        {0x0BDA + 0x10000, 0x9210, "0x10BDA", "0x9210", Bridge::Kind::unknown, std::nullopt, "USB bridge"},
    };
    for (const auto& c : cases) {
        const auto bridge = Bridge::identify(c.vendor, c.product);
        EXPECT_EQ(bridge.vendor, c.vendorText);
        EXPECT_EQ(bridge.chip, c.chip);
        EXPECT_EQ(bridge.kind, c.kind);
        EXPECT_EQ(bridge.maker(), c.maker);
        // An unknown chip is defined by the kind alone, even when the vendor was recognised.
        EXPECT_EQ(bridge.chipUnknown(), c.kind == Bridge::Kind::unknown);
        EXPECT_EQ(bridge.displayName(), c.displayName);
    }
    // bridge() must look up the same vendor and product pair as the first row and reach the same
    // kind.
    const USBInfo usb{0x174C, 0x2362, 0x14100000, "USB SSD", "ASMedia", 42};
    EXPECT_EQ(usb.bridge().kind, Bridge::Kind::nvme);
    // Kinds are read back by exact spelling too: "NVMe" is accepted, "sata" is not.
    EXPECT_EQ(bridgeKindFromRawValue("sata"), std::nullopt);
    EXPECT_EQ(bridgeKindFromRawValue("NVMe"), Bridge::Kind::nvme);
    TestSupport::ScopedLocale german("de_DE");
    // The chip moves behind the noun in German, so the name has to be translated as a whole phrase
    // and not word by word.
    EXPECT_EQ(Bridge::identify(0x174C, 0x235C).displayName(), "ASMedia-Brücke ASM235CM");
}
