/*
 * Builds the health widget's views from preset or hand-made entries and checks what they say, how
 * large they are and what they do when pressed. In most tests an entry and a WidgetEnvironment
 * make a WidgetFrame, or one part such as a DriveList, and the helpers below then search its
 * widget tree by C++ type. Where pixels, glyph positions or laid-out text matter, picture()
 * renders the frame first. Rules that need no widget, such as fitText, tapLink and keepsOwnColors,
 * are called directly. Entries are dated from the fixed noon(), so phrases such as "Last seen 2
 * days ago" do not depend on the day the tests run.
 */
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/state/widgetmodel/DeepLink.h"
#include "Pelloran/state/widgetmodel/WidgetPreviews.h"
#include "Pelloran/views/widgetviews/DriveCaption.h"
#include "Pelloran/views/widgetviews/FamilyViews.h"
#include "Pelloran/views/widgetviews/HealthWidgetView.h"
#include "Pelloran/views/widgetviews/KeepsColor.h"
#include "Pelloran/views/widgetviews/StatViews.h"
#include "Pelloran/views/widgetviews/VolumeViews.h"
#include "Pelloran/views/widgetviews/WidgetActions.h"
#include "Pelloran/views/widgetviews/WidgetBackdrop.h"
#include "Pelloran/views/widgetviews/WidgetFrame.h"
#include "Pelloran/views/widgetviews/WidgetMarks.h"
#include "Pelloran/views/widgetviews/WidgetPlaceholder.h"
#include "Pelloran/views/widgetviews/WidgetRows.h"
#include "Pelloran/views/widgetviews/WidgetText.h"

#include "Pelloran/state/widgetmodel/WidgetDrives.h"

#include "Pelloran/RenderChecks.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

using namespace Pelloran;
using namespace WidgetDrives;
using namespace std::chrono_literals;

namespace {

// Extra large is left out because it shares the large frame's 344 by 344 size; the frame test
// names it separately.
constexpr WidgetFamily allFamilies[] = {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge};

// Only the colour scheme is set here, the rest stays at its defaults. A test that needs tinting,
// controls or links changes them on the copy it gets back.
WidgetEnvironment inApp(ColorScheme scheme = ColorScheme::dark)
{
    WidgetEnvironment environment;
    environment.scheme = scheme;
    return environment;
}

// Every text the tree shows, in tree order.
std::vector<std::string> texts(const QWidget& root)
{
    std::vector<std::string> out;
    // findChildren searches the whole subtree but does not return the root, so a text passed as
    // the root would not list itself.
    for (const QWidget* child : root.findChildren<QWidget*>()) {
        // isVisibleTo asks whether the text would be visible if the root were. The frames here are
        // never put on screen, so isVisible() would be false for every text.
        if (const auto* text = dynamic_cast<const WidgetText*>(child); text && text->isVisibleTo(&root)) {
            out.push_back(text->text().toStdString());
        }
    }
    return out;
}

// Compares whole texts, not parts of them: a name with a status added to the same line does not
// count as the name.
bool shows(const QWidget& root, const std::string& text)
{
    const auto all = texts(root);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// Finds parts by dynamic_cast, which also matches subclasses and does not need the part's class to
// declare Q_OBJECT, as findChildren with the type itself would. Hidden parts are included. The
// pointers belong to the tree and are valid only while the root lives.
template <class T>
std::vector<T*> parts(const QWidget& root)
{
    std::vector<T*> out;
    for (QWidget* child : root.findChildren<QWidget*>()) {
        if (auto* part = dynamic_cast<T*>(child)) out.push_back(part);
    }
    return out;
}

std::vector<WidgetPreview> previews()
{
    auto all = widgetPreviews(noon());
    // One fixed zone for every preview, so that no expected text can shift with the computer's own
    // zone.
    for (auto& preview : all) preview.entry.timeZone = "UTC";
    return all;
}

// Returns a reference into the vector, so the caller must keep that vector alive; passing
// previews() directly would leave the reference dangling. An unknown name records a failure and
// falls back to the first entry so that the test can run on, which needs a vector that is not
// empty.
const HealthEntry& preview(const std::vector<WidgetPreview>& all, const std::string& name)
{
    for (const auto& each : all) {
        if (each.name == name) return each.entry;
    }
    ADD_FAILURE() << "no preview " << name;
    return all.front().entry;
}

} // namespace

TEST(WidgetFrame, EachFamilyHasTheDesktopsSizeMarginAndCorners)
{
    const auto all = previews();
    const HealthEntry& entry = preview(all, "internal");
    struct Case {
        WidgetFamily family;
        QSize frame;
    };
    for (const auto& each : {Case{WidgetFamily::systemSmall, {160, 160}}, Case{WidgetFamily::systemMedium, {344, 160}},
                             Case{WidgetFamily::systemLarge, {344, 344}}, Case{WidgetFamily::systemExtraLarge, {344, 344}}}) {
        for (const auto scheme : {ColorScheme::dark, ColorScheme::light}) {
            WidgetFrame frame(entry, each.family, inApp(scheme));
            const QImage picture = frame.picture(2);
            EXPECT_EQ(frame.size(), each.frame);
            // picture(2) draws two pixels for each point: the small frame of 160 by 160 gives an
            // image of 320 by 320.
            EXPECT_EQ(picture.size(), each.frame * 2);
            // A margin of 16 on each side takes 32 from both lengths: the medium frame of 344 by
            // 160 leaves its view 312 by 128.
            EXPECT_EQ(frame.view()->geometry(), QRect(16, 16, each.frame.width() - 32, each.frame.height() - 32));
            // Nothing outside the rounded corners; the backdrop everywhere inside.
            EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(picture.pixel(picture.width() - 1, picture.height() - 1)), 0);
            // Three pixels below the top edge, halfway along it and so away from the corners, the
            // backdrop must already be fully opaque.
            EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 2, 3)), 255);
        }
    }
}

TEST(WidgetFrame, TheBackdropIsTintedByTheTierTheEntryGivesTheFamily)
{
    HealthEntry entry;
    entry.date = noon();
    entry.drives = {internalSSD(), drive("Worn", Kind::usb, Tier::failing)};
    // The chosen key matches neither drive and nothing is remembered about it. The medium widget,
    // which is about the chosen drive, therefore has no health to show and takes the limited tint,
    // while the large one takes the failing tier of "Worn".
    entry.choice.driveKey = "Away";
    EXPECT_EQ(WidgetFrame(entry, WidgetFamily::systemMedium, inApp()).backdropTier(), Tier::limited);
    EXPECT_EQ(WidgetFrame(entry, WidgetFamily::systemLarge, inApp()).backdropTier(), Tier::failing);

    const auto dark = widgetBackdropLook(Tier::healthy, ColorScheme::dark);
    const auto light = widgetBackdropLook(Tier::healthy, ColorScheme::light);
    // The tolerance leaves room for a colour's alpha being rounded to one of 255 steps, each about
    // 0.004 wide: 0.24 may come back as 61/255, which is 0.2392.
    EXPECT_NEAR(dark.tierGlow.alphaF(), 0.24, 0.005);
    EXPECT_NEAR(light.tierGlow.alphaF(), 0.14, 0.005);
    // The glow's strength multiplies the alpha that the palette's orange already has, so the
    // expected value is built from the palette and follows a change to it.
    EXPECT_NEAR(dark.orangeGlow.alphaF(), 0.10 * Palette(ColorScheme::dark).orange.alphaF(), 0.005);
    EXPECT_NEAR(light.orangeGlow.alphaF(), 0.07 * Palette(ColorScheme::light).orange.alphaF(), 0.005);
    EXPECT_EQ(dark.window, Palette(ColorScheme::dark).window);
    EXPECT_NE(widgetBackdropLook(Tier::limited, ColorScheme::dark).tierGlow, dark.tierGlow);
    // A painter needs a device to work on; one pixel is enough for a call that has no area to
    // fill.
    QImage nothing(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&nothing);
    paintWidgetBackdrop(painter, QRectF(), Tier::healthy, ColorScheme::dark); // an empty backdrop draws nothing
}

// Every state of every size in both themes: drawn whole, with what it must say.
TEST(WidgetViews, EveryStateDrawsItsFamilyLayoutWithItsTexts)
{
    const auto all = previews();
    for (const auto& state : all) {
        for (const auto family : allFamilies) {
            for (const auto scheme : {ColorScheme::dark, ColorScheme::light}) {
                // Names the state and the family's number in each failure message, since the same
                // checks run for many combinations.
                SCOPED_TRACE(state.name + " " + std::to_string(static_cast<int>(family)));
                WidgetFrame frame(state.entry, family, inApp(scheme));
                const QImage picture = frame.picture(2);
                ASSERT_FALSE(picture.isNull());
                const auto shown = state.entry.shownDrive();
                // The small and medium widgets fall back to the placeholder as soon as there is no
                // drive to show. The large one can still list the other drives, so it does so only
                // when the entry has none at all. With an absent chosen drive and two connected
                // ones, small and medium expect a placeholder and large does not.
                const bool placeholder = !shown && (family != WidgetFamily::systemLarge || state.entry.drives.empty());
                EXPECT_EQ(!parts<WidgetPlaceholder>(frame).empty(), placeholder);
                if (shown) {
                    EXPECT_TRUE(shows(frame, shown->name)) << shown->name;
                }
            }
        }
    }

    // The frame dies when the lambda returns, so the texts are handed back as copied strings and
    // not as pointers to its widgets.
    const auto textsOf = [&](const char* name, WidgetFamily family) {
        WidgetFrame frame(preview(all, name), family, inApp());
        frame.picture(1);
        return texts(frame);
    };
    const auto contains = [](const std::vector<std::string>& list, const std::string& text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    };
    EXPECT_TRUE(contains(textsOf("away", WidgetFamily::systemSmall), "Last seen 2 days ago"));
    EXPECT_TRUE(contains(textsOf("away", WidgetFamily::systemMedium), "Not connected"));
    EXPECT_TRUE(contains(textsOf("away", WidgetFamily::systemMedium), "Last seen 2 days ago"));
    EXPECT_TRUE(contains(textsOf("away", WidgetFamily::systemLarge), "Other drives"));
    // A chosen drive the person hid says so, not that it is unplugged.
    EXPECT_TRUE(contains(textsOf("hidden", WidgetFamily::systemSmall), "Hidden in Pelloran"));
    // The pair of checks matters: the hidden wording must take the place of "Not connected", not
    // stand beside it.
    EXPECT_TRUE(contains(textsOf("hidden", WidgetFamily::systemMedium), "Hidden in Pelloran"));
    EXPECT_FALSE(contains(textsOf("hidden", WidgetFamily::systemMedium), "Not connected"));
    EXPECT_TRUE(contains(textsOf("not-connected", WidgetFamily::systemSmall), "Travel Disk"));
    EXPECT_TRUE(contains(textsOf("not-connected", WidgetFamily::systemLarge), "Pelloran shows it here when it’s plugged in."));
    EXPECT_TRUE(contains(textsOf("placeholder", WidgetFamily::systemMedium), "No drives to show yet"));
    EXPECT_TRUE(contains(textsOf("placeholder", WidgetFamily::systemLarge), "Open Pelloran once to start."));
    EXPECT_TRUE(contains(textsOf("internal", WidgetFamily::systemLarge), "External drives"));
    EXPECT_TRUE(contains(textsOf("wd", WidgetFamily::systemLarge), "Other drives"));
    EXPECT_TRUE(contains(textsOf("many", WidgetFamily::systemLarge), "Studio Mirror needs a look"));
    // One rendering serves both sets. The expected strings are whole lines, their pieces joined by
    // a middle dot (U+00B7), so a changed order or separator fails here too.
    const auto sets = textsOf("raid", WidgetFamily::systemLarge);
    EXPECT_TRUE(contains(sets, "Mirror of 2 \u00B7 12% life left")) << "drawn as its warning member";
    EXPECT_TRUE(contains(sets, "Stripe of 2 \u00B7 Degraded \u00B7 limited info"));
    EXPECT_TRUE(contains(textsOf("raid", WidgetFamily::systemMedium), "Studio Mirror needs a look"));
}

// Each stat of the medium and large widgets reads as the Overview's cells
// read it, by the one rule for a figure with its unit: the figure first, its
// Latin unit whole after it ("36 °C"); in Arabic the figure at the right,
// its unit to its left ("٣٦ °C", "١٬٦٧٤ MB/s", "٢٠٦٫٦ TB").
TEST(WidgetViews, AStatsUnitReadsAfterItsFigure)
{
    // A unit is made of Latin letters and the degree sign. In English the caption's letters pass
    // this test as well, which is why the loop below also filters by the value's own characters
    // and by position.
    const auto isUnit = [](QChar character) {
        return character == QChar(0x00B0) || (character.isLetter() && character.script() == QChar::Script_Latin);
    };
    for (const auto& [locale, direction] : {std::pair{"en_US", Qt::LeftToRight}, std::pair{"ar_EG", Qt::RightToLeft}}) {
        SCOPED_TRACE(locale);
        TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection layout(direction);
        // A digit counts only when it belongs to the language's own set: "3" (U+0033) in English,
        // "٣" (U+0663) in Arabic, where a Western digit would be ignored. The capture is written
        // as direction = direction because a C++17 lambda cannot capture a structured binding by
        // its plain name.
        const auto isFigure = [direction = direction](QChar character) {
            return character.isDigit() && (character.unicode() >= 0x0660) == (direction == Qt::RightToLeft);
        };
        const auto all = previews();
        for (const auto family : {WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
            WidgetFrame frame(preview(all, "wd"), family, inApp());
            frame.picture(1);
            // Rows and cells are different types that share no list, so both are collected as
            // plain widgets, each with the value it claims to show.
            std::vector<std::pair<QWidget*, QString>> stats;
            for (auto* row : parts<StatRow>(frame)) stats.emplace_back(row, row->value());
            for (auto* cell : parts<StatCell>(frame)) stats.emplace_back(cell, cell->value());
            ASSERT_EQ(stats.size(), 3U) << "speed, free space and temperature";
            for (const auto& [stat, value] : stats) {
                const auto glyphs = RenderChecks::drawnGlyphs(*stat);
                // The value's line: where its figure is drawn.
                double line = std::numeric_limits<double>::quiet_NaN();
                // The span starts inside out, left at plus infinity and right at minus infinity,
                // so the first digit found sets both ends through min and max. The line starts as
                // NaN, which still tells afterwards that no digit was found.
                RenderChecks::Span figure{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
                for (const auto& glyph : glyphs) {
                    if (!isFigure(glyph.character)) continue;
                    line = glyph.centre.y();
                    figure.left = std::min(figure.left, glyph.centre.x());
                    figure.right = std::max(figure.right, glyph.centre.x());
                }
                // Stops the test here, because without a figure the span is still infinite and the
                // comparisons below would mean nothing.
                ASSERT_FALSE(std::isnan(line)) << stat->accessibleName().toStdString() << ": a figure in the language's digits";
                // The unit: the value's Latin letters and degree sign drawn on
                // the figure's line near it (a row's caption stands apart, at its far end).
                QString unit;
                RenderChecks::Span unitSpan{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
                for (const auto& glyph : glyphs) {
                    // Keeps only characters that the value itself contains and that lie within 3
                    // of the figure's height, which drops a caption set on another line.
                    if (!isUnit(glyph.character) || !value.contains(glyph.character) || std::abs(glyph.centre.y() - line) > 3) continue;
                    // Also drops letters more than 60 beyond either end of the figure. With digits
                    // centred from 100 to 120, a letter counts between 40 and 180, so the unit is
                    // found on whichever side it was drawn.
                    if (glyph.centre.x() < figure.left - 60 || glyph.centre.x() > figure.right + 60) continue;
                    unit += glyph.character;
                    unitSpan.left = std::min(unitSpan.left, glyph.centre.x());
                    unitSpan.right = std::max(unitSpan.right, glyph.centre.x());
                }
                ASSERT_FALSE(unit.isEmpty()) << stat->accessibleName().toStdString();
                // The spans run between glyph centres and not glyph edges, so this compares the
                // order of figure and unit, not the gap between them. In Arabic, reading first
                // means standing further right.
                EXPECT_TRUE(RenderChecks::readsBefore(figure, unitSpan, direction))
                    << static_cast<int>(family) << ": \"" << unit.toStdString() << "\" reads before its figure in "
                    << stat->accessibleName().toStdString();
            }
        }
    }
}

TEST(WidgetViews, VolumeGridsAndListsFitTheirFamily)
{
    const auto all = previews();
    const HealthEntry& volumes = preview(all, "volumes");
    {
        // No picture is taken in this test: the number of cells and rows is settled when the views
        // are built. Each block has its own frame, destroyed before the next is made.
        WidgetFrame medium(volumes, WidgetFamily::systemMedium, inApp());
        const auto grids = parts<VolumeBars>(medium);
        ASSERT_EQ(grids.size(), 1U);
        EXPECT_EQ(grids[0]->cells().size(), 3U);
        // The third cell is not a volume but the one that stands for the volumes left over.
        EXPECT_TRUE(grids[0]->cells().back().isMore());
        EXPECT_TRUE(parts<StatRow>(medium).empty()) << "the bars take the stats' place";
    }
    {
        WidgetFrame large(volumes, WidgetFamily::systemLarge, inApp());
        const auto grids = parts<VolumeBars>(large);
        ASSERT_EQ(grids.size(), 1U);
        EXPECT_EQ(grids[0]->cells().size(), 4U);
        // The list's limit depends on what stands above it: two rows under these bars, while the
        // "many" entry further down gets three.
        EXPECT_EQ(LargeHealthWidget::listLimit(volumes), 2) << "four bars leave room for two rows";
    }
    {
        WidgetFrame small(volumes, WidgetFamily::systemSmall, inApp());
        const auto lists = parts<SmallVolumes>(small);
        ASSERT_EQ(lists.size(), 1U);
        EXPECT_EQ(lists[0]->hiddenCount(), 2);
        const auto captions = parts<DriveCaption>(small);
        ASSERT_EQ(captions.size(), 1U);
        EXPECT_EQ(texts(*captions[0]).size(), 1U) << "under the volumes the caption has no status line";
    }
    {
        const HealthEntry& many = preview(all, "many");
        WidgetFrame large(many, WidgetFamily::systemLarge, inApp());
        const auto lists = parts<DriveList>(large);
        ASSERT_EQ(lists.size(), 1U);
        EXPECT_EQ(lists[0]->rows().size(), 3U);
        EXPECT_EQ(lists[0]->moreCount(), 2) << "two loose drives and the mirror did not fit";
    }
}

TEST(WidgetViews, DriveListsShowLooseDrivesFirstAndCountTheRest)
{
    const auto loose = [](int count) {
        std::vector<DriveSummary> drives;
        for (int index = 0; index < count; ++index) drives.push_back(drive("d" + std::to_string(index)));
        return drives;
    };
    // Adds each set as two healthy members that share a set name. The list must join them into one
    // row, so a set takes one place and counts once.
    const auto withSets = [&](int looseCount, int sets) {
        auto drives = loose(looseCount);
        for (int set = 0; set < sets; ++set) {
            const std::string name = "Set" + std::to_string(set);
            drives.push_back(raidMember(name + "a", name, Tier::healthy));
            drives.push_back(raidMember(name + "b", name, Tier::healthy));
        }
        return drives;
    };
    struct Case {
        std::vector<DriveSummary> drives;
        std::int64_t limit;
        std::size_t driveRows;
        std::size_t setRows;
        std::int64_t more;
    };
    // The fields are the drives, the row limit, then the expected drive rows, set rows and count
    // of the rest. Loose drives take the places first: three of them at a limit of 3 push a set
    // into the count, while two leave it the last row. Two drives and two sets at a limit of 2
    // leave 2 more, not 4, because sets are counted and not their members. A limit of 0 shows no
    // row but still counts both drives.
    const std::vector<Case> cases{
        {loose(4), 3, 3, 0, 1}, {withSets(2, 1), 3, 2, 1, 0}, {withSets(3, 1), 3, 3, 0, 1},
        {withSets(2, 2), 2, 2, 0, 2}, {{}, 3, 0, 0, 0},        {loose(2), 0, 0, 0, 2},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(index);
        DriveList list(cases[index].drives, cases[index].limit, {}, false, inApp());
        EXPECT_EQ(parts<WidgetDriveRow>(list).size(), cases[index].driveRows);
        EXPECT_EQ(parts<WidgetRAIDRow>(list).size(), cases[index].setRows);
        EXPECT_EQ(list.moreCount(), cases[index].more);
        // The line must be absent when nothing is left over, so "+ 0 more" is looked for and must
        // not be found.
        EXPECT_EQ(shows(list, "+ " + std::to_string(cases[index].more) + " more"), cases[index].more > 0);
    }
    // An as-of phrase is added to its drive's line only.
    DriveList list({drive("a"), drive("b")}, 3, {{"a", "2 hours ago"}}, false, inApp());
    const auto rows = parts<WidgetDriveRow>(list);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0]->line(), "Thunderbolt \u00B7 Healthy \u00B7 2 hours ago");
    EXPECT_EQ(rows[1]->line(), "Thunderbolt \u00B7 Healthy");
}

TEST(WidgetViews, NothingDrawnInTheApplicationCanBePressed)
{
    HealthEntry entry;
    entry.date = noon();
    DriveSummary mounted = drive("Data", Kind::thunderbolt, Tier::healthy, 90);
    // Together with its good health, the mount point makes this drive one that can be benchmarked;
    // the variants at the end take away one such condition at a time.
    mounted.mountPoint = "/Volumes/Data";
    entry.drives = {internalSSD(), mounted, drive("Other")};
    entry.choice.driveKey = "Data";

    std::vector<std::string> opened;
    int refreshes = 0;
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop);
        WidgetEnvironment environment = inApp();
        environment.controls = desktop;
        environment.rowLinks = desktop;
        // Both callbacks are set in both rounds. When nothing happens in the first round, it is
        // the two flags that stop the press, not a callback that was never given.
        environment.openLink = [&](const std::string& link) { opened.push_back(link); };
        environment.refresh = [&] { ++refreshes; };
        // The callbacks write to these by reference, so they are emptied before each round to keep
        // its presses apart from the last one's.
        opened.clear();
        refreshes = 0;

        WidgetFrame medium(entry, WidgetFamily::systemMedium, environment);
        const auto actions = parts<WidgetActions>(medium);
        ASSERT_EQ(actions.size(), 1U);
        EXPECT_TRUE(actions[0]->offersBenchmark());
        for (auto* button : parts<WidgetButton>(medium)) button->press();
        WidgetFrame large(entry, WidgetFamily::systemLarge, environment);
        for (auto* row : parts<WidgetDriveRow>(large)) row->activate();

        if (desktop) {
            EXPECT_EQ(refreshes, 1);
            // The order is that of the presses: the medium widget's benchmark button first, then
            // the large widget's rows. "Data" has no row there because it is the chosen drive and
            // the list holds the others.
            EXPECT_EQ(opened, (std::vector<std::string>{"pelloran://benchmark?id=Data", "pelloran://drive?id=internal",
                                                        "pelloran://drive?id=Other"}));
        } else {
            EXPECT_EQ(refreshes, 0);
            EXPECT_TRUE(opened.empty());
        }
    }

    // No benchmark for a drive that is away, failing, read-only or not mounted.
    const auto offers = [&](const HealthEntry& each) {
        WidgetActions actions(each, 16, inApp());
        return actions.offersBenchmark();
    };
    // Each variant starts from the entry whose benchmark was offered above and changes one thing,
    // so a lost offer has a single cause. Index 1 is the mounted drive "Data".
    HealthEntry away = entry;
    away.drives = {internalSSD()};
    // The remembered drive still carries its mount point and good health, so only its absence from
    // the connected drives can withdraw the offer.
    away.lastSeen = KnownDrives::Entry{mounted, noon() - 1h};
    EXPECT_FALSE(offers(away));
    HealthEntry failing = entry;
    failing.drives[1].tier = Tier::failing;
    EXPECT_FALSE(offers(failing));
    HealthEntry readOnly = entry;
    readOnly.drives[1].readOnly = true;
    EXPECT_FALSE(offers(readOnly));
    HealthEntry unmounted = entry;
    unmounted.drives[1].mountPoint.reset();
    EXPECT_FALSE(offers(unmounted));
}

TEST(WidgetViews, ATapOpensTheShownDriveOrTheChosenKeyOrTheApplication)
{
    HealthEntry entry;
    entry.date = noon();
    EXPECT_EQ(HealthWidgetView::tapLink(entry), "pelloran://drive");
    // A key with colons, to show that the link percent-encodes them as %3A. The key serves as the
    // id while nothing is known about the drive.
    entry.choice.driveKey = "usb:174C:55AA:500107862016";
    EXPECT_EQ(HealthWidgetView::tapLink(entry), "pelloran://drive?id=usb%3A174C%3A55AA%3A500107862016");
    // The remembered drive's own id now wins over the chosen key, though the key is still set.
    entry.lastSeen = KnownDrives::Entry{drive("Remembered"), noon() - 1h};
    EXPECT_EQ(HealthWidgetView::tapLink(entry), "pelloran://drive?id=Remembered");
    // No drives but a remembered chosen one: the family layout, not the placeholder.
    HealthWidgetView view(entry, WidgetFamily::systemSmall, inApp());
    EXPECT_FALSE(view.showsPlaceholder());
    // With the memory gone the key alone is not enough: there is no drive to show and none to
    // list, so even the large widget shows its placeholder.
    entry.lastSeen.reset();
    EXPECT_TRUE(HealthWidgetView(entry, WidgetFamily::systemLarge, inApp()).showsPlaceholder());
}

TEST(KeepsColor, AColouredPartIsDrawnAsAPictureOnlyWhenTintedAndAllowed)
{
    // Of the four combinations tried, only an accented widget with full colour allowed keeps its
    // colours as a picture. In full colour there is no tint to escape, and vibrant does not offer
    // the choice.
    EXPECT_TRUE(keepsOwnColors(WidgetRenderingMode::accented, true));
    EXPECT_FALSE(keepsOwnColors(WidgetRenderingMode::accented, false));
    EXPECT_FALSE(keepsOwnColors(WidgetRenderingMode::fullColor, true));
    EXPECT_FALSE(keepsOwnColors(WidgetRenderingMode::vibrant, true));

    WidgetEnvironment tinted = inApp();
    tinted.renderingMode = WidgetRenderingMode::accented;
    tinted.displayScale = 2;
    // The factory returns a part without a parent, so the unique_ptr owns it and deletes it at the
    // end of the test.
    std::unique_ptr<KeepsColor> meter(makeWidgetMeter(Tier::healthy, true, 1, tinted));
    ASSERT_TRUE(meter->showsPicture());
    EXPECT_EQ(meter->picture().size(), meter->content()->size() * 2) << "twice as many pixels as points";
    EXPECT_EQ(meter->accessibleName(), widgetMeterLabel(Tier::healthy));
    std::unique_ptr<KeepsColor> logo(makeBrandFalcon(24, 16, tinted));
    EXPECT_TRUE(logo->showsPicture());
    EXPECT_TRUE(logo->accessibleName().isEmpty()) << "the logo is not read out";

    tinted.allowsFullColor = false;
    std::unique_ptr<KeepsColor> plain(makeWidgetMeter(Tier::healthy, true, 1, tinted));
    EXPECT_FALSE(plain->showsPicture());
    // isHidden tells whether the content itself was hidden. isVisible would be false here in any
    // case, since the part is never put on screen.
    EXPECT_FALSE(plain->content()->isHidden());

    // The entry's full-colour choice reaches every part of the widget.
    HealthEntry entry;
    entry.date = noon();
    entry.drives = {internalSSD()};
    // This time the permission comes from the entry's choice and not from the environment, which
    // is left at its default, so the frame has to carry it down to the parts.
    entry.choice.fullColor = false;
    WidgetEnvironment accented = inApp();
    accented.renderingMode = WidgetRenderingMode::accented;
    WidgetFrame frame(entry, WidgetFamily::systemLarge, accented);
    for (const auto* part : parts<KeepsColor>(frame)) EXPECT_FALSE(part->showsPicture());
    entry.choice.fullColor = true;
    WidgetFrame kept(entry, WidgetFamily::systemLarge, accented);
    // A loop over no parts would pass without checking anything, so there must be at least one
    // before each is asked for its picture.
    ASSERT_FALSE(parts<KeepsColor>(kept).empty());
    for (const auto* part : parts<KeepsColor>(kept)) EXPECT_TRUE(part->showsPicture());
}

TEST(WidgetMarks, MeterAndRingSayWhatTheyShow)
{
    EXPECT_EQ(widgetMeterLabel(Tier::healthy), QStringLiteral("Healthy, signal 5 of 5"));
    EXPECT_EQ(widgetMeterLabel(Tier::limited), QStringLiteral("Limited, signal 0 of 5"));
    DriveSummary disk = drive("Disk");
    // The score is optional, so 0 and no score are different states. A plain truth test on the
    // number would call the worst health "No health data".
    disk.score = 0;
    EXPECT_EQ(widgetCoreLabel(disk), QStringLiteral("Health 0 of 100")) << "a score of 0 is a score";
    disk.score.reset();
    EXPECT_EQ(widgetCoreLabel(disk), QStringLiteral("No health data"));
}

TEST(WidgetText, ALineShrinksToItsLeastScaleBeforeItIsCut)
{
    WidgetTextStyle style;
    style.font = Fonts::system(11, FontWeight::regular);
    style.minimumScale = 0.8;
    const QString text = QStringLiteral("A status line that is rather long");
    // The width of the whole text at full size; the widths below are fractions of it, so the test
    // does not depend on the metrics of the font in use.
    const double natural = lineWidth(text, scaledFont(style, 1), style);

    auto fit = fitText(text, style, natural + 1);
    EXPECT_EQ(fit.scale, 1);
    EXPECT_EQ(fit.lines, QStringList{text});

    // Nine tenths of the width lies between full size and the least scale of 0.8, so shrinking
    // alone must be enough and the text stays whole.
    fit = fitText(text, style, natural * 0.9);
    EXPECT_LT(fit.scale, 1);
    EXPECT_GE(fit.scale, 0.8);
    EXPECT_EQ(fit.lines, QStringList{text}) << "shrunk, not cut";

    // Half the width would need a scale near 0.5. The text stops shrinking at 0.8 and loses its
    // end instead.
    fit = fitText(text, style, natural * 0.5);
    EXPECT_DOUBLE_EQ(fit.scale, 0.8);
    ASSERT_EQ(fit.lines.size(), 1);
    EXPECT_TRUE(fit.lines.front().endsWith(QChar(0x2026))) << "cut with an ellipsis";

    // Two lines at most: wrapped, then cut.
    style.lineLimit = 2;
    // A least scale of 1 rules out shrinking, so only wrapping and cutting are left. At 0.6 of its
    // width the first part alone needs about 1.7 lines, and the added words push it past the limit
    // of two.
    style.minimumScale = 1;
    fit = fitText(text + QStringLiteral(" and goes on and on and on"), style, natural * 0.6);
    EXPECT_EQ(fit.lines.size(), 2);
    style.upperCase = true;
    // Upper case is applied to the shown text by the style and the source string stays as it was,
    // so a text has to be measured in its shown form.
    EXPECT_EQ(shownText(QStringLiteral("volumes"), style), QStringLiteral("VOLUMES"));
}
