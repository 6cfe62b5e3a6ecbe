/*
 * Checks how the widget's settings are read from JSON and written back, with the low space
 * threshold as the value of interest. Text that is no JSON object fails to decode, while an object
 * with an unusable threshold decodes and gets 10.
 */
#include "Pelloran/state/shell/WidgetSettings.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Pelloran;

TEST(WidgetSettings, TheThresholdReadsAsAWholePercentFromOneToFiftyElseTen)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> threshold; // none: the text does not decode at all
    };
    const std::vector<Case> cases{
        {R"({"lowSpacePercent":25})", 25},
        {R"({"lowSpacePercent":50})", 50},
        {R"({"lowSpacePercent":1})", 1},
        {R"({"lowSpacePercent":0})", 10},
        {R"({"lowSpacePercent":51})", 10},
        {R"({"lowSpacePercent":-5})", 10},
        {R"({})", 10},
        {R"({"lowSpacePercent":"20"})", 10},
        {R"({"lowSpacePercent":null})", 10},
        {R"({"lowSpacePercent":true})", 10},
        // A whole-valued number is that number; a fraction is no whole percent
        // and counts as invalid, never cut down to one.
        {R"({"lowSpacePercent":25.0})", 25},
        {R"({"lowSpacePercent":2.5e1})", 25},
        {R"({"lowSpacePercent":25.5})", 10},
        {R"({"lowSpacePercent":49.99})", 10},
        {R"({"lowSpacePercent":1e300})", 10},
        {R"({"lowSpacePercent":30,"other":1})", 30},
        {R"([{"lowSpacePercent":30}])", std::nullopt},
        {"lowSpacePercent", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& each : cases) {
        WidgetSettings settings;
        // 42 is neither the default nor a value in the table, so a decode that reports success but
        // leaves the field untouched is noticed.
        settings.lowSpacePercent = 42;
        const bool decoded = WidgetSettings::decode(each.text, settings);
        EXPECT_EQ(decoded, each.threshold.has_value()) << each.text;
        // After a failed decode the test makes no claim about what the settings hold.
        if (decoded) {
            EXPECT_EQ(settings.lowSpacePercent, *each.threshold) << each.text;
        }
    }
    // Encoding is compared as exact text, so a change of spacing or key name would show here.
    EXPECT_EQ(WidgetSettings{17}.encode(), R"({"lowSpacePercent":17})");
}
