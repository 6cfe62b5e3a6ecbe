/*
 * Pins how summary rows are found and stored. A lookup goes by key first and falls back to the
 * label just for rows without a key, so a row with a translated label is still found by its
 * English name. A row written to JSON must read back equal and hash equally.
 */
#include "Pelloran/rules/model/DriveSummaryField.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using Pelloran::DriveSummaryField;

TEST(DriveSummaryField, FirstFindsByKeyThenByLabelOfKeylessRows)
{
    const std::vector<DriveSummaryField> rows{
        {"Lesefehler", "3", "", "Read errors"},            // German title, English key
        {"Write errors", "9", "", std::nullopt},            // an old row without a key
        {"Write errors", "5", "", "Something else"},        // a label match on a row with a key does not count
        {"Read errors", "7", "", std::nullopt},
    };
    const auto* read = DriveSummaryField::first("Read errors", rows);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->value, "3"); // the key wins over a later label match
    // No row has this text as its key, so labels decide, and the keyless row gives 9.
    const auto* write = DriveSummaryField::first("Write errors", rows);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->value, "9");
    EXPECT_EQ(DriveSummaryField::first("Read retries", rows), nullptr);
    EXPECT_EQ(DriveSummaryField::first("Read errors", {}), nullptr);
}

TEST(DriveSummaryField, JsonRoundTripLeavesAnAbsentKeyOut)
{
    for (const auto& field : {DriveSummaryField{"Temperature", "41 °C", "", "Temperature"},
                              DriveSummaryField{"Read errors", "0", "Since connected", std::nullopt}}) {
        const auto json = field.toJson();
        // An absent key is missing from the object, not written as null.
        EXPECT_EQ(json.contains("key"), field.key.has_value());
        const auto back = DriveSummaryField::fromJson(json);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back.value(), field);
        EXPECT_EQ(std::hash<DriveSummaryField>{}(back.value()), std::hash<DriveSummaryField>{}(field));
    }
    EXPECT_FALSE(DriveSummaryField::fromJson(nlohmann::json::parse(R"({"label":"A","value":"1"})")).ok());
    // The number 1 is not converted to text; the line above fails because a note may be empty but
    // not missing.
    EXPECT_FALSE(DriveSummaryField::fromJson(nlohmann::json::parse(R"({"label":"A","value":1,"note":""})")).ok());
}
