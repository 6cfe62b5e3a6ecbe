/*
 * Runs the settings store against real files in temporary folders and checks three things: which
 * value a read returns, how a JSON value converts to each type, and what ends up on disk. Several
 * tests open a store in an inner scope, change it, then parse the file or open a second store on
 * the same path, so that the expected values can come from the file alone. The conversion tests
 * open the store without a path. Log lines are caught by a memory log, which has to be in scope
 * before the call expected to write them.
 */
#include "Platform/defaults/UserDefaults.h"

#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Platform;
using TestSupport::readFile;
using TestSupport::TemporaryFolder;
using TestSupport::writeFile;
namespace fs = std::filesystem;

TEST(UserDefaults, StoredValuesWinOverRegisteredDefaultsAndPersist)
{
    TemporaryFolder folder;
    const auto path = folder / "config/settings.json";
    {
        UserDefaults defaults(path);
        // Registered defaults are a fallback layer: a read finds 10, yet hasStoredValue stays
        // false because nothing was set.
        defaults.registerDefaults({{"checkMinutes", 10}, {"notifyHot", false}});
        EXPECT_EQ(defaults.integer("checkMinutes"), 10);
        EXPECT_FALSE(defaults.hasStoredValue("checkMinutes"));
        EXPECT_FALSE(fs::exists(path)) << "reading writes nothing";

        defaults.set("checkMinutes", 30);
        defaults.set("notifyHot", true);
        defaults.remove("never-stored");
        EXPECT_EQ(defaults.integer("checkMinutes"), 30);
        EXPECT_TRUE(defaults.boolean("notifyHot"));
    }
    // No defaults are registered on this second store, so 30 and true can come only from the file.
    UserDefaults reread(path);
    EXPECT_EQ(reread.integer("checkMinutes"), 30);
    EXPECT_TRUE(reread.boolean("notifyHot"));
    reread.remove("notifyHot");
    // Registering a default for notifyHot here would make the lookup succeed and hide whether the
    // removal reached the file.
    UserDefaults again(path);
    EXPECT_FALSE(again.object("notifyHot").has_value());

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // st_mode also carries the file type, so the mask keeps the permission bits alone: the owner
    // may read and write, nobody else anything.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(UserDefaults, TypedReadsConvertAsASettingsStoreDoes)
{
    UserDefaults defaults(std::nullopt);
    struct Case {
        nlohmann::json value;
        bool boolean;
        std::int64_t integer;
        std::optional<std::string> text;
    };
    // Fractions are cut towards zero (2.9 gives 2, -2.9 gives -2). Text counts as a number only if
    // all of it is one, spaces around it aside: " 12 " gives 12, "12abc" gives 0. Whole numbers
    // can be read as text; booleans and fractions cannot.
    const std::vector<Case> cases{
        {true, true, 1, std::nullopt},
        {false, false, 0, std::nullopt},
        {0, false, 0, "0"},
        {7, true, 7, "7"},
        {-3, true, -3, "-3"},
        {2.9, true, 2, std::nullopt},
        {-2.9, true, -2, std::nullopt},
        {1e300, true, 0, std::nullopt}, // beyond any integer: no value, not a wrapped one
        {"YES", true, 0, "YES"},
        {"true", true, 0, "true"},
        {" 12 ", true, 12, " 12 "},
        {"no", false, 0, "no"},
        {"12abc", false, 0, "12abc"},
        {nlohmann::json::array({1}), false, 0, std::nullopt},
        {nlohmann::json::object(), false, 0, std::nullopt},
        {nullptr, false, 0, std::nullopt},
    };
    for (const auto& each : cases) {
        // One key serves all rows, so each set must fully replace the value and type left by the
        // row before.
        defaults.set("key", each.value);
        EXPECT_EQ(defaults.boolean("key"), each.boolean) << each.value.dump();
        EXPECT_EQ(defaults.integer("key"), each.integer) << each.value.dump();
        EXPECT_EQ(defaults.string("key"), each.text) << each.value.dump();
    }
    EXPECT_FALSE(defaults.boolean("absent"));
    EXPECT_EQ(defaults.integer("absent"), 0);

    defaults.set("list", nlohmann::json::array({"a", "b"}));
    EXPECT_EQ(defaults.stringArray("list"), (std::vector<std::string>{"a", "b"}));
    {
        // An element that is no text is left out, with a line naming it; the texts around it are kept.
        Support::ScopedMemoryLog log;
        defaults.set("list", nlohmann::json::array({"a", 2, nlohmann::json::object(), "b"}));
        EXPECT_EQ(defaults.stringArray("list"), (std::vector<std::string>{"a", "b"}));
        const auto records = log.sink().records();
        // The count covers the set call as well: only the read may log, once for each element it
        // drops. Positions start at zero, so the 2 is at position 1.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].category, "settings");
        EXPECT_NE(records[0].message.find("\"list\" holds a number at position 1"), std::string::npos) << records[0].message;
        EXPECT_NE(records[1].message.find("an object at position 2"), std::string::npos) << records[1].message;
    }
    defaults.set("list", "a");
    EXPECT_FALSE(defaults.stringArray("list")) << "a text is no list";

    const auto date = Support::dateFromUnixSeconds(1'765'000'000);
    defaults.setDate("when", date);
    EXPECT_EQ(defaults.date("when"), date);
    defaults.set("when", "yesterday");
    EXPECT_FALSE(defaults.date("when"));
    // This is the number the date was made from, but a bare number is not accepted as a stored
    // date.
    defaults.set("when", 1'765'000'000);
    EXPECT_FALSE(defaults.date("when"));
}

TEST(UserDefaults, KeysOfOtherVersionsSurviveARewrite)
{
    TemporaryFolder folder;
    const auto path = folder / "settings.json";
    // Unknown keys sit at two levels, inside "values" and beside it. Both must come through the
    // rewrite that set causes.
    writeFile(path, R"({"version": 1, "values": {"checkMinutes": 5, "futureSetting": {"nested": [1, 2]}},
                        "futureSection": "kept"})");
    {
        UserDefaults defaults(path);
        EXPECT_EQ(defaults.integer("checkMinutes"), 5);
        defaults.set("checkMinutes", 30);
    }
    const auto written = nlohmann::json::parse(readFile(path));
    EXPECT_EQ(written["version"], 1);
    EXPECT_EQ(written["values"]["checkMinutes"], 30);
    EXPECT_EQ(written["values"]["futureSetting"], nlohmann::json::parse(R"({"nested": [1, 2]})"));
    EXPECT_EQ(written["futureSection"], "kept");
}

TEST(UserDefaults, AFlatFileOfSettingsIsMigratedWithEveryKey)
{
    TemporaryFolder folder;
    const auto path = folder / "settings.json";
    // With neither "version" nor "values", every top-level key is taken as a setting.
    writeFile(path, R"({"checkMinutes": "30", "unknownKey": [true], "appearance": "Lab"})");
    Support::ScopedMemoryLog log;
    {
        UserDefaults defaults(path);
        EXPECT_EQ(defaults.integer("checkMinutes"), 30);
        EXPECT_EQ(defaults.string("appearance"), "Lab");
        EXPECT_TRUE(log.sink().contains("flat list of settings"));
        EXPECT_EQ(readFile(path).find("version"), std::string::npos) << "not rewritten before a change";
        defaults.set("keepDays", 90);
    }
    const auto written = nlohmann::json::parse(readFile(path));
    EXPECT_EQ(written["version"], UserDefaults::currentVersion);
    // checkMinutes is still the text "30" although it was read as 30: conversion happens on
    // reading and does not alter what is stored.
    EXPECT_EQ(written["values"],
              nlohmann::json::parse(R"({"checkMinutes": "30", "unknownKey": [true], "appearance": "Lab", "keepDays": 90})"));
}

TEST(UserDefaults, UnusableFilesAreMovedAsideAndNeverOverwritten)
{
    struct Case {
        const char* name;
        std::string contents;
    };
    // The version 2 rows count as newer only while currentVersion is 1. The row with a version but
    // no "values" must not pass for a flat file.
    for (const auto& each : {Case{"broken JSON", "{\"checkMinutes\": "}, Case{"not an object", "[1, 2]"},
                             Case{"newer version", R"({"version": 2, "values": {"checkMinutes": 5}})"},
                             Case{"newer version in another shape", R"({"version": 2, "settings": {"checkMinutes": 5}})"},
                             Case{"version without values", R"({"version": 1, "checkMinutes": 5})"},
                             Case{"unusable version", R"({"version": "one", "values": {}})"}}) {
        TemporaryFolder folder;
        const auto path = folder / "settings.json";
        writeFile(path, each.contents);
        Support::ScopedMemoryLog log;
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.object("checkMinutes")) << each.name;
        EXPECT_TRUE(defaults.writesAllowed()) << each.name;
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. The rest of the name is left open.
            if (entry.path().filename().string().rfind("settings.json.unreadable-", 0) == 0) aside.push_back(entry.path());
        }
        ASSERT_EQ(aside.size(), 1u) << each.name;
        EXPECT_EQ(readFile(aside[0]), each.contents) << each.name;
        defaults.set("checkMinutes", 15);
        EXPECT_EQ(readFile(aside[0]), each.contents) << each.name;
        // The store is still alive here, so set must have written the file before returning.
        EXPECT_EQ(nlohmann::json::parse(readFile(path))["values"]["checkMinutes"], 15) << each.name;
    }
}

TEST(UserDefaults, AFailedWriteIsReportedAndTheValueKept)
{
    // Settings are never written through a linked folder.
    TemporaryFolder folder;
    fs::create_directory(folder / "real");
    // The link leads to a real folder, so a plain write through it would succeed. The failure must
    // come from refusing the link, and the last check looks in the real folder to confirm it.
    fs::create_directory_symlink(folder / "real", folder / "link");
    Support::ScopedMemoryLog log;
    UserDefaults defaults(folder / "link/settings.json");
    defaults.set("checkMinutes", 5);
    EXPECT_EQ(defaults.integer("checkMinutes"), 5);
    ASSERT_TRUE(defaults.lastWriteFailure());
    EXPECT_TRUE(log.sink().contains("cannot save settings"));
    EXPECT_FALSE(fs::exists(folder / "real/settings.json"));
}
