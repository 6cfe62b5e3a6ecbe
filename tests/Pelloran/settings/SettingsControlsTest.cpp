/*
 * Checks the parts of the settings window: which tab a stored value opens, how the option switch
 * tracks its selection, and where a row draws its dividing line. The tab and switch tests read
 * values directly, while the row test paints into an image and looks at a pixel.
 */
#include "Pelloran/settings/SettingsControls.h"
#include "Pelloran/settings/SettingsTab.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace Pelloran;

// Stored values match exactly, capitals and spaces included. Lower-case "general" opens General
// only through the fallback, just as "drives " does.
TEST(SettingsTab, StoredValuesOpenTheirTabElseGeneral)
{
    struct Case {
        std::optional<std::string> stored;
        SettingsTab tab;
    };
    const std::vector<Case> cases{{std::nullopt, SettingsTab::general}, {"general", SettingsTab::general},
                                  {"Data", SettingsTab::data},          {"Checking", SettingsTab::checking},
                                  {"drives ", SettingsTab::general},    {"Drives", SettingsTab::drives}};
    for (const Case& c : cases) EXPECT_EQ(settingsTabOrGeneral(c.stored), c.tab) << c.stored.value_or("(none)");

    const auto items = settingsTabItems();
    // Stops here on a wrong count, because the loop below uses the same index in the expected
    // list.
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
        EXPECT_EQ(rawValue(items[index].id), expected[index].first) << "raw values are the English words";
    }
}

TEST(SettingsControls, ChoiceMarksOnlyAMatchingOption)
{
    std::vector<int> picked;
    Choice choice({{0, "System"}, {1, "Void"}, {2, "Lab"}}, 1, ColorScheme::dark,
                  [&](int value) { picked.push_back(value); });
    EXPECT_EQ(choice.selectedIndex(), 1);
    choice.setSelection(7);
    // The selection is an option's value, not its position, so a value no option has must clear
    // the index instead of keeping the old one.
    EXPECT_EQ(choice.selectedIndex(), std::nullopt) << "no option, no pill";
    EXPECT_EQ(Choice::trackColor(ColorScheme::dark), srgb(255, 255, 255, 0.07));
    EXPECT_EQ(Choice::trackColor(ColorScheme::light), srgb(18, 15, 28, 0.06));
    // Copied before the scheme changes, so the comparison sets the dark geometry against the light
    // one.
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
        // The row is never shown, so it gets its size here; its height is the one it asks for.
        row.resize(600, row.sizeHint().height());
        QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Draws without the window background, so pixels the row leaves alone stay white.
        row.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        // The middle of the bottom pixel row, where the line lies if there is one.
        const QColor bottom = image.pixelColor(300, row.height() - 1);
        EXPECT_EQ(bottom != QColor(Qt::white), !last) << (last ? "last" : "not last");
    }
}
