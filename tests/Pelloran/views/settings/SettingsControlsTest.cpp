/*
 * Tests how a stored tab value resolves to a tab, and how the picker, the settings row and the
 * switch draw, answer the keyboard and describe themselves to assistive technology. The tab tests
 * are tables of inputs and results and build no widget. The drawing tests render a control into an
 * image and read single pixels back. The interaction tests build a ChoiceWindow, where the picker
 * stands between two switches so that Tab has a neighbour on either side, and compare the values
 * the picker reported, in order, with the expected list.
 */
#include "Pelloran/views/settings/SettingsControls.h"
#include "Pelloran/views/settings/SettingsTab.h"

#include "Pelloran/KeyboardChecks.h"
#include "Pelloran/RenderChecks.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAccessible>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace Pelloran;

// A tab opens for its lower-case word and for that word with one leading capital. Near misses such
// as "DATA", or "drives " with its trailing space, fall back to general just as a missing or empty
// value does, so the lookup neither trims nor ignores case.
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
    // An assertion rather than an expectation, because the loop below indexes the five expected
    // entries by the position of each item.
    ASSERT_EQ(items.size(), 5u);
    const std::vector<std::pair<std::string, std::string>> expected{{"General", "gearshape"},
                                                                    {"Checking", "waveform.path.ecg"},
                                                                    {"Notifications", "bell"},
                                                                    {"Drives", "externaldrive"},
                                                                    {"Data", "chart.bar.xaxis"}};
    for (std::size_t index = 0; index < items.size(); ++index) {
        // Items must come in the order of allSettingsTabs: id, title and icon are compared by the
        // same index, so a reordered tab fails here too.
        EXPECT_EQ(items[index].id, allSettingsTabs[index]);
        EXPECT_EQ(items[index].title.toStdString(), expected[index].first);
        EXPECT_EQ(items[index].icon, expected[index].second);
    }
    const std::vector<std::string> raw{"general", "checking", "notifications", "drives", "data"};
    // The two conversions are checked as inverses: "drives" at index 3 must come out of rawValue
    // and lead back to the same tab.
    for (std::size_t index = 0; index < raw.size(); ++index) {
        EXPECT_EQ(rawValue(allSettingsTabs[index]), raw[index]) << "raw values are the cases' words";
        EXPECT_EQ(settingsTabFromRawValue(raw[index]), allSettingsTabs[index]);
    }
    // The strict conversion refuses what settingsTabOrGeneral accepts. That difference is what
    // lets a capitalised value be told apart from a current one.
    EXPECT_EQ(settingsTabFromRawValue("Data"), std::nullopt) << "an earlier build's value is no raw value";
}

TEST(SettingsTab, AnEarlierBuildsCapitalisedValueIsStoredAgainInTheCurrentForm)
{
    struct Case {
        std::optional<std::string> stored;
        // What should be stored in place of the old value, or nullopt when there is nothing to
        // replace. A current value, a missing one and an unknown one such as "nonsense" are thus
        // treated alike.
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
            // Rewriting the value must not move the person to another tab: "Drives" and its
            // replacement "drives" both have to resolve to the drives tab.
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
        // DrawChildren without DrawWindowBackground keeps the widget's background out of the
        // picture, so the alpha read back comes from the picker's own painting on the transparent
        // fill.
        choice.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        const QRectF segment = choice.segmentRect(1);
        // Four pixels in from the left edge of segment 1, the chosen option 10, so the sample
        // lands on the pill. Column 1 of the image, read below, belongs to the side of the
        // unchosen option and shows the bare track.
        const QPoint pill(int(segment.left()) + 4, int(segment.center().y()));
        return std::pair{image.pixelColor(1, choice.height() / 2).alphaF(), image.pixelColor(pill).alphaF()};
    };
    const auto [track, pill] = drawn(true, 0.45);
    // The enabled picker is the baseline. Were track and pill both empty, zero times an opacity
    // would equal zero and the loop below would pass without proving anything.
    ASSERT_GT(track, 0.02);
    ASSERT_GT(pill, track) << "the pill stands out of the track";
    for (const double opacity : {0.45, Choice::defaultDisabledOpacity}) {
        const auto [faintTrack, faintPill] = drawn(false, opacity);
        // The opacity must scale the alpha of the enabled drawing: a track that reads 0.06 enabled
        // is expected near 0.027 at 0.45. The tolerance covers the rounding of 8-bit channels.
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
    // The selection is matched by value, and 7 is the value of no option. It must not be clamped
    // to the last option or leave the former one marked.
    choice.setSelection(7);
    EXPECT_EQ(choice.selectedIndex(), std::nullopt) << "no option, no pill";
    EXPECT_EQ(Choice::trackColor(ColorScheme::dark), srgb(255, 255, 255, 0.07));
    EXPECT_EQ(Choice::trackColor(ColorScheme::light), srgb(18, 15, 28, 0.06));
    // Taken before the scheme changes, so that the comparison after setColorScheme can notice a
    // segment that moved or changed its size.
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
        // The row gets the height it asks for, so the lowest line of the image is the row's real
        // bottom edge, where the hairline belongs.
        row.resize(600, row.sizeHint().height());
        QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        row.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        // On a white ground, another colour in the middle of the lowest pixel line means that a
        // hairline was drawn there. It is expected exactly when last is false.
        const QColor bottom = image.pixelColor(300, row.height() - 1);
        EXPECT_EQ(bottom != QColor(Qt::white), !last) << (last ? "last" : "not last");
    }
}

namespace {

// A row of a settings card with a picker, between two other controls, in a window of its own.
struct ChoiceWindow {
    explicit ChoiceWindow(std::optional<int> selection)
    {
        window.resize(520, 160);
        // Adding a widget to this layout makes it a child of window, which deletes it. The pointer
        // kept in after is therefore borrowed and must not be deleted.
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new SettingsSwitch(QStringLiteral("Before"), false, Palette(ColorScheme::light), {}));
        // The callback holds this object's address and appends to its chosen list, so the struct
        // has to stay where it was built. Its QWidget member already rules out copying.
        choice = new Choice({{5, QStringLiteral("5 min")}, {10, QStringLiteral("10 min")}, {30, QStringLiteral("30 min")}},
                            selection, ColorScheme::light, [this](int value) { chosen.push_back(value); });
        column->addWidget(new SettingsRow(QStringLiteral("Check every"), QStringLiteral("How often."),
                                          Palette(ColorScheme::light), false, choice));
        after = new SettingsSwitch(QStringLiteral("After"), false, Palette(ColorScheme::light), {});
        column->addWidget(after);
    }

    QWidget window;
    Choice* choice = nullptr;
    SettingsSwitch* after = nullptr;
    std::vector<int> chosen;
};

} // namespace

// Tab reaches a picker and it shows its ring; the arrows choose the option
// beside the chosen one on screen (so in a right-to-left layout, where the
// first option is on the right, the left arrow chooses the next), stop at
// the ends and keep the focus on the picker. With no option chosen, the right
// arrow chooses the leftmost option and the left arrow the rightmost.
TEST(SettingsControls, AChoiceIsChosenFromTheKeyboard)
{
    struct Case {
        Qt::LayoutDirection direction;
        // An option's value, not its index. The cases that start at 15 match none of 5, 10 and 30
        // and so begin with no option chosen.
        std::optional<int> start;
        std::vector<Qt::Key> keys;
        std::vector<int> chosen; // what each change reported, in order
    };
    // From 5, three right arrows report 10 and 30 and then nothing at the end, and the left arrow
    // goes back to 10. Right to left, the opposite keys do the same. In the third case Down would
    // have had room to move from 5 to 10, so the empty list shows that the vertical arrows choose
    // nothing. From 15, the left arrow takes the option on the far right: 30, or 5 when mirrored.
    const std::vector<Case> cases{
        {Qt::LeftToRight, 5, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}, {10, 30, 10}},
        {Qt::RightToLeft, 5, {Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Right}, {10, 30, 10}},
        {Qt::LeftToRight, 5, {Qt::Key_Left, Qt::Key_Up, Qt::Key_Down}, {}},
        {Qt::RightToLeft, 30, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, {10, 5}},
        {Qt::LeftToRight, 15, {Qt::Key_Left}, {30}},
        {Qt::RightToLeft, 15, {Qt::Key_Left}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.direction == Qt::LeftToRight ? "left to right" : "right to left") + " from " +
                     std::to_string(c.start.value_or(0)));
        // Set before the window is made, so that its widgets are built and laid out in the
        // direction of the case.
        const RenderChecks::ScopedLayoutDirection layout(c.direction);
        ChoiceWindow made(c.start);
        KeyboardChecks::showActive(made.window);
        ASSERT_TRUE(KeyboardChecks::tabTo(*made.choice)) << "Tab never reaches the picker";
        const auto ring = KeyboardChecks::ringOfFocused(*made.choice);
        EXPECT_TRUE(ring.whole()) << ring.describe();
        for (const Qt::Key key : c.keys) {
            // Checked after every key, including those that change nothing: an arrow at the end of
            // the picker must not pass the focus on to a neighbour.
            EXPECT_EQ(KeyboardChecks::press(key), made.choice) << "an arrow took the focus away";
        }
        EXPECT_EQ(made.chosen, c.chosen);
        // back() needs a value in the list. Where nothing was to be reported, the comparison above
        // has already covered the case.
        if (!c.chosen.empty()) {
            EXPECT_EQ(made.choice->selection(), c.chosen.back());
        }
        EXPECT_EQ(KeyboardChecks::press(Qt::Key_Tab), made.after) << "Tab goes on to the next control";
    }
}

// Assistive technology sees a picker as a group named by its row's title,
// whose value is the chosen option; each option is a radio button, checked
// when chosen, that chooses it when pressed; a change is announced.
TEST(SettingsControls, AChoiceIsAGroupOfOptionsForAssistiveTechnology)
{
    ChoiceWindow made(10);
    // Qt's accessibility cache owns the interface, so the test doesn't delete it.
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(made.choice);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    // The picker was given no title of its own in ChoiceWindow. The name has to come from the
    // SettingsRow around it.
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Check every"));
    EXPECT_EQ(group->text(QAccessible::Value), QStringLiteral("10 min"));
    EXPECT_TRUE(group->state().focusable);
    ASSERT_EQ(group->childCount(), 3);
    const std::vector<QString> titles{QStringLiteral("5 min"), QStringLiteral("10 min"), QStringLiteral("30 min")};
    for (int index = 0; index < 3; ++index) {
        QAccessibleInterface* option = group->child(index);
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->role(), QAccessible::RadioButton);
        EXPECT_EQ(option->text(QAccessible::Name), titles[static_cast<std::size_t>(index)]);
        EXPECT_EQ(option->state().checked, index == 1) << index;
        EXPECT_EQ(option->parent(), group);
        // Parent, child and index must agree in both directions, since a screen reader walks the
        // tree either way.
        EXPECT_EQ(group->indexOfChild(option), index);
    }
    QAccessibleActionInterface* press = group->child(2)->actionInterface();
    ASSERT_NE(press, nullptr);
    // Pressing an option through its action must report the change once, like a choice made by
    // hand, and move the checked mark from index 1 to index 2.
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(made.chosen, std::vector<int>{30});
    EXPECT_EQ(group->text(QAccessible::Value), QStringLiteral("30 min"));
    EXPECT_TRUE(group->child(2)->state().checked);
    EXPECT_FALSE(group->child(1)->state().checked);

    // With nothing chosen the value is empty.
    made.choice->setSelection(std::nullopt);
    EXPECT_EQ(group->text(QAccessible::Value), QString());
}

// A switch shows its ring when the keyboard brought the focus to it, not
// when a click did; a key pressed while a clicked switch holds the focus
// shows it then, before the next key acts on a switch the person cannot see.
TEST(SettingsControls, ASwitchShowsItsFocusOnlyWhenItCameFromTheKeyboard)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        const RenderChecks::ScopedLayoutDirection layout(direction);
        ChoiceWindow made(5);
        KeyboardChecks::showActive(made.window);
        // Taken before the switch has the focus. Both later pictures are compared with this one,
        // so it has to be made with the same 8 as they are.
        const QImage plain = KeyboardChecks::around(*made.after, 8);
        // Pressed, and let go beside it: the press takes the focus, nothing is switched.
        const QPoint middle = made.after->rect().center();
        QTest::mousePress(made.after, Qt::LeftButton, Qt::NoModifier, middle);
        QTest::mouseRelease(made.after, Qt::LeftButton, Qt::NoModifier, middle + QPoint(0, 60));
        // Lets pending focus and paint events run before the next picture is taken.
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), made.after) << "a click takes a switch's focus";
        ASSERT_FALSE(made.after->isChecked());
        EXPECT_TRUE(KeyboardChecks::ringSides(KeyboardChecks::around(*made.after, 8), plain, 8).none())
            << "a click showed a ring";

        // The focus hasn't moved since the click, so a ring seen after this key was brought up by
        // the key press alone.
        KeyboardChecks::press(Qt::Key_Escape);
        EXPECT_TRUE(KeyboardChecks::ringSides(KeyboardChecks::around(*made.after, 8), plain, 8).whole())
            << "a key pressed on the switch left it without a ring";

        // Going back to the picker and forward again gives the switch its focus from the keyboard,
        // and this time the ring must show at once, without a further key.
        ASSERT_EQ(KeyboardChecks::press(Qt::Key_Tab, Qt::ShiftModifier), made.choice);
        ASSERT_EQ(KeyboardChecks::press(Qt::Key_Tab), made.after);
        const auto ring = KeyboardChecks::ringOfFocused(*made.after);
        EXPECT_TRUE(ring.whole()) << ring.describe();
    }
}
