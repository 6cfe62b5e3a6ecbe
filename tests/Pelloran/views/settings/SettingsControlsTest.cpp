#include "Pelloran/views/settings/SettingsControls.h"
#include "Pelloran/views/settings/SettingsTab.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace Pelloran;

TEST(SettingsTab, StoredValuesOpenTheirTabElseGeneral)
{
    struct Case {
        std::optional<std::string> stored;
        SettingsTab tab;
    };
    // Capitalised values are what earlier builds stored: they still open their tab.
    const std::vector<Case> cases{{std::nullopt, SettingsTab::general},    {"general", SettingsTab::general},
                                  {"data", SettingsTab::data},             {"Data", SettingsTab::data},
                                  {"checking", SettingsTab::checking},     {"Checking", SettingsTab::checking},
                                  {"notifications", SettingsTab::notifications},
                                  {"Notifications", SettingsTab::notifications},
                                  {"drives ", SettingsTab::general},       {"Drives", SettingsTab::drives},
                                  {"DATA", SettingsTab::general},          {"", SettingsTab::general}};
    for (const Case& c : cases) EXPECT_EQ(settingsTabOrGeneral(c.stored), c.tab) << c.stored.value_or("(none)");

    const auto items = settingsTabItems();
    ASSERT_EQ(items.size(), 5u);
    const std::vector<std::pair<std::string, std::string>> expected{{"General", "gearshape"},
                                                                    {"Checking", "waveform.path.ecg"},
                                                                    {"Notifications", "bell"},
                                                                    {"Drives", "externaldrive"},
                                                                    {"Data", "chart.bar.xaxis"}};
    for (std::size_t index = 0; index < items.size(); ++index) {
        EXPECT_EQ(items[index].id, allSettingsTabs[index]);
        EXPECT_EQ(items[index].title.toStdString(), expected[index].first);
        EXPECT_EQ(items[index].icon, expected[index].second);
    }
    const std::vector<std::string> raw{"general", "checking", "notifications", "drives", "data"};
    for (std::size_t index = 0; index < raw.size(); ++index) {
        EXPECT_EQ(rawValue(allSettingsTabs[index]), raw[index]) << "raw values are the cases' words";
        EXPECT_EQ(settingsTabFromRawValue(raw[index]), allSettingsTabs[index]);
    }
    EXPECT_EQ(settingsTabFromRawValue("Data"), std::nullopt) << "an earlier build's value is no raw value";
}

TEST(SettingsTab, AnEarlierBuildsCapitalisedValueIsStoredAgainInTheCurrentForm)
{
    struct Case {
        std::optional<std::string> stored;
        std::optional<std::string> migrated;
    };
    const std::vector<Case> cases{
        {"General", "general"}, {"Checking", "checking"}, {"Notifications", "notifications"}, {"Drives", "drives"},
        {"Data", "data"},       {"data", std::nullopt},    {std::nullopt, std::nullopt},       {"nonsense", std::nullopt},
        {"DATA", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(migratedSettingsTabValue(c.stored), c.migrated) << c.stored.value_or("(none)");
        if (c.migrated) {
            EXPECT_EQ(settingsTabOrGeneral(c.migrated), settingsTabOrGeneral(c.stored)) << "same tab";
        }
    }
}

TEST(SettingsControls, ADisabledChoiceIsDrawnFaintAtItsOpacity)
{
    // The alpha the picker leaves on a transparent image at a point of its track and of its pill.
    const auto drawn = [](bool enabled, double disabledOpacity) {
        Choice choice({{5, "5%"}, {10, "10%"}}, 10, ColorScheme::light, {});
        choice.setDisabledOpacity(disabledOpacity);
        choice.setEnabled(enabled);
        QImage image(choice.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        choice.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        const QRectF segment = choice.segmentRect(1);
        const QPoint pill(int(segment.left()) + 4, int(segment.center().y()));
        return std::pair{image.pixelColor(1, choice.height() / 2).alphaF(), image.pixelColor(pill).alphaF()};
    };
    const auto [track, pill] = drawn(true, 0.45);
    ASSERT_GT(track, 0.02);
    ASSERT_GT(pill, track) << "the pill stands out of the track";
    for (const double opacity : {0.45, Choice::defaultDisabledOpacity}) {
        const auto [faintTrack, faintPill] = drawn(false, opacity);
        EXPECT_NEAR(faintTrack, track * opacity, 0.02) << opacity;
        EXPECT_NEAR(faintPill, pill * opacity, 0.02) << opacity;
    }
}

TEST(SettingsControls, ChoiceMarksOnlyAMatchingOption)
{
    std::vector<int> picked;
    Choice choice({{0, "System"}, {1, "Void"}, {2, "Lab"}}, 1, ColorScheme::dark,
                  [&](int value) { picked.push_back(value); });
    EXPECT_EQ(choice.selectedIndex(), 1);
    choice.setSelection(7);
    EXPECT_EQ(choice.selectedIndex(), std::nullopt) << "no option, no pill";
    EXPECT_EQ(Choice::trackColor(ColorScheme::dark), srgb(255, 255, 255, 0.07));
    EXPECT_EQ(Choice::trackColor(ColorScheme::light), srgb(18, 15, 28, 0.06));
    const QRectF first = choice.segmentRect(0);
    choice.setColorScheme(ColorScheme::light);
    EXPECT_EQ(choice.segmentRect(0), first) << "a scheme changes colours, not geometry";
    EXPECT_EQ(first.height(), 26);
    EXPECT_EQ(first.top(), 2);
}

TEST(SettingsControls, OnlyTheLastRowHasNoHairline)
{
    const Palette palette(ColorScheme::light);
    for (const bool last : {false, true}) {
        SettingsRow row("Open at login", "Start Pelloran when you log in.", palette, last, new QLabel("x"));
        row.resize(600, row.sizeHint().height());
        QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        row.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        const QColor bottom = image.pixelColor(300, row.height() - 1);
        EXPECT_EQ(bottom != QColor(Qt::white), !last) << (last ? "last" : "not last");
    }
}
