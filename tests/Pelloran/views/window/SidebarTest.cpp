/*
 * Checks what the sidebar lists, offers and draws, with a fixed model in place of real drives.
 * Tests of the whole sidebar fill the model, let the fixture build the widget, and pass on later
 * changes the list or footer has to follow with announce(); they read the outcome from child
 * widgets, from the calls the model recorded or from the height given to the chrome. Footer tests
 * build a SidebarFooter by itself and ask TextFitAudit where the runs of its sentence were drawn,
 * because wrapping shows in those positions and not in the text.
 */
#include "FixedWindowModel.h"

#include "Pelloran/views/window/PlainText.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/Sidebar.h"
#include "Pelloran/views/window/SidebarFooter.h"
#include "Pelloran/views/window/SidebarRow.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/RenderChecks.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Support/TextDirection.h"
#include "TestSupport/TestSupport.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/window/WindowMetrics.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Pelloran;
using namespace WindowTesting;

namespace {

struct SidebarFixture {
    SidebarFixture() : chrome(metrics, WindowChrome::Environment{}) {}

    // Fill the model before calling this where the first drawing matters, since the sidebar is
    // built from what the model holds now. The fixture owns the sidebar: a second call would
    // destroy the first one and leave references to it dangling.
    Sidebar& make()
    {
        sidebar = std::make_unique<Sidebar>(model, ColorScheme::dark, 46, chrome);
        sidebar->resize(Sidebar::sidebarWidth, 800);
        return *sidebar;
    }

    // The list's rows, top to bottom, by object name (drive row keys and page raw values).
    std::vector<std::string> rows() const
    {
        std::vector<std::string> names;
        // Qt keeps children in the order they were added, which is what makes this the order on
        // screen. Headings are no buttons and so are left out, and a button nested inside a row
        // would not be counted as a row.
        for (auto* button : sidebar->listColumn()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
            names.push_back(button->objectName().toStdString());
        }
        return names;
    }

    // The order of these members matters: the chrome is built from the metrics, and the sidebar,
    // declared last, is destroyed first, while the model and chrome it was given still exist.
    FixedWindowModel model;
    WindowMetrics metrics;
    WindowChrome chrome;
    std::unique_ptr<Sidebar> sidebar;
};

} // namespace

TEST(Sidebar, ListsDrivesThenTheInsightsTheSelectionCanShow)
{
    struct Case {
        const char* name;
        std::vector<DriveSummary> drives;
        std::optional<std::string> selected;
        // Expected object names. A USB drive's row goes by its usbKey and the other drives' rows
        // by their id, so the two kinds are written differently in the table.
        std::vector<std::string> rows;
    };
    const DriveSummary ssd = internalSSD();
    const DriveSummary usb = usbDisk();
    // A Linux computer's own disk, whatever its kind: a virtio disk without
    // health data, and a SATA disk read in place; and another disk inside it.
    const DriveSummary virtio = linuxDisk("vda", true);
    const DriveSummary sata = linuxDisk("sda", true, Tier::healthy);
    const DriveSummary data = linuxDisk("vdb", false);
    const std::vector<std::string> allInsights{"Overview", "Swap", "Writes by app", "Forecast", "History"};
    // Adds the two pages that are listed whatever is selected, so a row of the table states just
    // its drives and its insights. For example, vda and vdb with Overview become vda, vdb,
    // Overview, Health data, Health report.
    const auto with = [](std::vector<std::string> head, const std::vector<std::string>& insights) {
        head.insert(head.end(), insights.begin(), insights.end());
        head.push_back("Health data");
        head.push_back("Health report");
        return head;
    };
    // The last row hands over disk2, the SSD and disk3 in that order but expects the SSD first:
    // the two members are brought together below it rather than left where the model lists them.
    const std::vector<Case> cases{
        {"no drive: all insights", {}, std::nullopt, with({}, allInsights)},
        {"own SSD selected", {ssd, usb}, ssd.id, with({ssd.id, *usb.usbKey}, allInsights)},
        {"external selected", {ssd, usb}, usb.id, with({ssd.id, *usb.usbKey}, {"Overview"})},
        {"the disk a Linux computer runs from, without health data", {virtio, data}, virtio.id,
         with({"vda", "vdb"}, {"Overview", "Swap", "Writes by app"})},
        {"the disk a Linux computer runs from, with health data", {sata}, sata.id, with({"sda"}, allInsights)},
        {"another disk inside it", {virtio, data}, data.id, with({"vda", "vdb"}, {"Overview"})},
        {"RAID members only under their set",
         {mirrorMember("disk2", "Left"), ssd, mirrorMember("disk3", "Right")},
         ssd.id,
         with({ssd.id, "disk2", "disk3"}, allInsights)},
    };
    for (const Case& c : cases) {
        SidebarFixture fixture;
        fixture.model.list = c.drives;
        fixture.model.selectedID = c.selected;
        fixture.make();
        EXPECT_EQ(fixture.rows(), c.rows) << c.name;
    }
}

// The store tells of many changes the list does not show (a refresh that
// starts, a drive read again with the same facts, the system's figures): the
// list stands as it is and only the footer follows; a change it shows draws it anew.
TEST(Sidebar, AChangeTheListDoesNotShowLeavesItStandingAndTheFooterFollows)
{
    SidebarFixture fixture;
    fixture.model.list = {internalSSD(), usbDisk()};
    Sidebar& sidebar = fixture.make();
    // Finds the first child of the list that is no button. The QPointer turns null once that
    // widget is destroyed, so it tells a list left standing from one drawn again, even if both
    // would look the same.
    const auto firstHeading = [&]() -> QPointer<QWidget> {
        for (auto* child : sidebar.listColumn()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!qobject_cast<QAbstractButton*>(child)) return child;
        }
        return nullptr;
    };
    const QPointer<QWidget> heading = firstHeading();
    ASSERT_TRUE(heading);

    fixture.model.stats.selfWrittenBytes = 1'200'000;
    fixture.model.announce();
    EXPECT_TRUE(heading) << "the list was not drawn again";
    // 1'200'000 bytes read as 1.2 MB, so the units are decimal, and a no-break space joins the
    // number to its unit.
    EXPECT_EQ(sidebar.footer()->line().text.toStdString(), "Pelloran itself wrote 1.2\u00A0MB.");

    // Eject states are looked up by the drive's listKey, not by its id; list[1] is the USB disk.
    fixture.model.ejectStates[fixture.model.list[1].listKey()] = WindowModel::EjectState::ejected;
    fixture.model.announce();
    // No events are processed between announce() and this check, so the old list has to be gone by
    // the time announce() returns; deleting it later from the event loop would fail here.
    EXPECT_FALSE(heading) << "an eject mark is shown: the list is drawn again";

    // The earlier pointer is null by now, so the next change needs a heading from the new list to
    // watch.
    const QPointer<QWidget> again = firstHeading();
    fixture.model.list[1].name = "Renamed";
    fixture.model.announce();
    EXPECT_FALSE(again) << "a drive's new name is shown";
    // An exact match also shows that two redraws left no old rows behind in the column.
    EXPECT_EQ(fixture.rows(), (std::vector<std::string>{internalSSD().id, *usbDisk().usbKey, "Overview", "Swap",
                                                        "Writes by app", "Forecast", "History", "Health data",
                                                        "Health report"}));
}

TEST(Sidebar, ADriveClickSelectsItAndLeavesAboutAndSettings)
{
    struct Case {
        Page before;
        Page after;
    };
    // Swap stays although an external drive has no Swap row: the click itself moves away from
    // Settings and About, while leaving a page the new drive cannot show is the window's part, as
    // the MainWindow tests have it.
    for (const Case& c : std::vector<Case>{{Page::settings, Page::overview},
                                           {Page::about, Page::overview},
                                           {Page::swap, Page::swap},
                                           {Page::healthData, Page::healthData}}) {
        SidebarFixture fixture;
        fixture.model.list = {internalSSD(), usbDisk()};
        Sidebar& sidebar = fixture.make();
        sidebar.setPage(c.before);
        std::optional<Page> asked;
        // Plays the window's part: the sidebar asks for a page, and its owner answers by setting
        // that page on it. The outcome can then be read from sidebar.page().
        sidebar.setPageRequest([&](Page page) {
            asked = page;
            sidebar.setPage(page);
        });
        // The summary passed here is a fresh copy, not the one in the model's list; the selection
        // goes by the id it carries.
        sidebar.clickDrive(usbDisk());
        EXPECT_EQ(fixture.model.selectedID, usbDisk().id);
        EXPECT_EQ(sidebar.page(), c.after) << rawValue(c.before);
    }
}

TEST(Sidebar, ContextMenusOfferWhatTheDriveAllows)
{
    SidebarFixture fixture;
    DriveSummary usb = usbDisk();
    usb.liveUSBHealth = false;
    DriveSummary ejected = usbDisk();
    ejected.id = "disk5";
    // The second stick needs an id and a usbKey of its own, or the two copies of usbDisk() could
    // not be told apart in the list or in the model's maps.
    ejected.usbKey = "0x14200000-1";
    fixture.model.list = {internalSSD(), usb, ejected, mirrorMember("disk2", "Left"), mirrorMember("disk3", "Right")};
    // Keyed by id, this turns the Eject item of that one drive into Mount again; the other USB
    // drive keeps Eject.
    fixture.model.mountAgain_[ejected.id] = true;
    fixture.model.usb = true;
    Sidebar& sidebar = fixture.make();

    using Action = Sidebar::MenuItem::Action;
    // Each call builds the menu afresh from the summary and the model's present state. That is why
    // switching ejects off further down shows at once, without announce(), and why drives that are
    // not in the list can be asked about too.
    const auto titles = [&](const DriveSummary& drive) {
        std::vector<std::string> out;
        for (const auto& item : sidebar.menuItems(drive)) out.push_back(item.title.toStdString());
        return out;
    };
    EXPECT_EQ(titles(internalSSD()), std::vector<std::string>{"Check now"}) << "the own SSD cannot be ejected";
    DriveSummary inside = linuxDisk("sdb", false);
    inside.mountPoint = "/mnt/data";
    EXPECT_EQ(titles(inside), std::vector<std::string>{"Check now"}) << "nor a mounted disk inside the computer";
    EXPECT_EQ(titles(linuxDisk("vda", true)), std::vector<std::string>{"Check now"});
    EXPECT_EQ(titles(usb), (std::vector<std::string>{"Eject Backup", "Check health over USB", "Check now"}));
    EXPECT_EQ(titles(ejected), (std::vector<std::string>{"Mount Backup again", "Check health over USB", "Check now"}));
    // A changed copy, while the list keeps its own disk2. Ejecting concerns the whole set, so the
    // title speaks of Mirror and both drives and not of the member Left.
    DriveSummary mounted = mirrorMember("disk2", "Left");
    mounted.mountPoint = "/Volumes/Mirror";
    EXPECT_EQ(titles(mounted), (std::vector<std::string>{"Eject Mirror (both drives)", "Check now"}));
    // Where the application cannot eject, nothing offers it.
    fixture.model.ejects = false;
    // Just the eject item goes; the checks do not depend on whether the application can eject.
    EXPECT_EQ(titles(usb), (std::vector<std::string>{"Check health over USB", "Check now"}));
    EXPECT_EQ(titles(mounted), std::vector<std::string>{"Check now"});
    fixture.model.ejects = true;

    sidebar.perform(Action::eject, usb);
    sidebar.perform(Action::usbCheck, usb);
    sidebar.perform(Action::mountAgain, ejected);
    sidebar.perform(Action::checkNow, usb);
    // The calls must come in the order performed. Eject, the USB check and mounting name their
    // drive, while Check now ends in a refresh that names none, whichever drive's menu it came
    // from.
    EXPECT_EQ(fixture.model.calls, (std::vector<std::string>{"eject disk4", "usb disk4", "mount disk5", "refresh"}));
    EXPECT_FALSE(fixture.model.selectedID) << "no menu action selects";
}

TEST(Sidebar, DeviceNamesStayPlainText)
{
    SidebarFixture fixture;
    DriveSummary odd = usbDisk();
    odd.name = "<b>Tom</b> & Jerry";
    fixture.model.list = {odd};
    Sidebar& sidebar = fixture.make();
    const auto items = sidebar.menuItems(odd);
    // Stops the test before front(), which must not be called on an empty list.
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().title.toStdString(), "Eject <b>Tom</b> & Jerry") << "not a format string";
    EXPECT_EQ(plainMenuText(items.front().title).toStdString(), "Eject <b>Tom</b> && Jerry")
        << "a lone & would become a keyboard mnemonic and vanish";
    // Qt guesses whether a tooltip is rich text, so the name is escaped and put into markup on
    // purpose: the tags then show as typed characters, and white-space:pre keeps the name from
    // wrapping.
    EXPECT_EQ(plainToolTip("<b>Tom</b> & Jerry").toStdString(),
              "<p style='white-space:pre'>&lt;b&gt;Tom&lt;/b&gt; &amp; Jerry</p>");
    auto* row = sidebar.listColumn()->findChild<QAbstractButton*>(QString::fromStdString(*odd.usbKey));
    ASSERT_NE(row, nullptr);
    // The accessible name is read out as it is, so here the name stands with neither the doubled &
    // of the menu nor the escapes of the tooltip.
    EXPECT_TRUE(row->accessibleName().startsWith("<b>Tom</b> & Jerry, USB"));
}

TEST(Sidebar, FooterFiguresAndTheCostLine)
{
    // The second count is taken off the first: 5'000'000 less 3'000'000 leaves 2'000'000. In
    // unsigned arithmetic the next case, 1'000 less 3'000'000'000, would wrap round to a huge
    // figure, so it is held at 0.
    EXPECT_EQ(Sidebar::ownBytes(5'000'000, 3'000'000), 2'000'000u);
    EXPECT_EQ(Sidebar::ownBytes(1'000, 3'000'000'000), 0u) << "never below 0";
    SystemStats young;
    young.selfAliveSeconds = 19.9;
    young.selfCPUPercent = 0.3;
    EXPECT_FALSE(Sidebar::cpuPercent(young));
    SystemStats older = young;
    // Both carry the same 0.3%, so the age alone decides: at 19.9 seconds there is no figure, and
    // from exactly 20 there is.
    older.selfAliveSeconds = 20;
    EXPECT_EQ(Sidebar::cpuPercent(older), 0.3);

    struct Case {
        std::uint64_t own;
        std::optional<double> cpu;
        std::uint64_t bench;
        const char* text;
        std::vector<std::string> figures;
    };
    // Parts without a figure drop out of the sentence: no CPU value, no "and used"; 0 benchmark
    // bytes, no second sentence. The bytes written are named even when they are 0.
    const std::vector<Case> cases{
        {0, std::nullopt, 0, "Pelloran itself wrote 0\u00A0bytes.", {"0\u00A0bytes"}},
        {1'200'000, 0.3, 0, "Pelloran itself wrote 1.2\u00A0MB and used 0.3% CPU.", {"1.2\u00A0MB", "0.3%"}},
        {1'200'000, std::nullopt, 3'000'000'000, "Pelloran itself wrote 1.2\u00A0MB. Benchmark files: 3\u00A0GB.",
         {"1.2\u00A0MB", "3\u00A0GB"}},
    };
    for (const Case& c : cases) {
        const auto line = SidebarFooter::costLine(c.own, c.cpu, c.bench);
        EXPECT_EQ(line.text.toStdString(), c.text);
        std::vector<std::string> figures;
        // Figures are kept as start and length within the QString, so they are cut out before the
        // conversion: in UTF-8 the no-break space takes two bytes, and later offsets would no
        // longer fit.
        for (const auto& [start, length] : line.figures) figures.push_back(line.text.mid(start, length).toStdString());
        EXPECT_EQ(figures, c.figures) << c.text;
    }
}

// The footer is as tall as its line at each moment: a longer line that
// wraps makes it taller, and it is short again when the line is.
TEST(Sidebar, FooterHeightFollowsItsLine)
{
    SidebarFooter footer(Palette(ColorScheme::light), {}, {});
    const int width = Sidebar::sidebarWidth - 20;
    footer.resize(width, 40);
    // Taken before any figures are set, so the first line and the one for 0 bytes must be equally
    // tall for the checks at the end to hold.
    const int oneLine = footer.heightForWidth(width);
    footer.setFigures(1'200'000'000, 12.5, 3'000'000'000);
    const int wrapped = footer.heightForWidth(width);
    EXPECT_GT(wrapped, oneLine) << footer.line().text.toStdString();
    footer.setFigures(0, std::nullopt, 0);
    EXPECT_EQ(footer.heightForWidth(width), oneLine);
    // Nothing has resized the footer since the start, when it was made 40 tall, so this height is
    // one that it set by itself.
    EXPECT_EQ(footer.height(), oneLine) << "it keeps that height itself";
}

// A byte count is one word of the footer's sentence: at every width the
// sidebar can give it, a line never ends between the figure and its unit
// ("٠" over "بايت."), in a language that writes them apart by a space.
TEST(Sidebar, FooterKeepsAByteCountOnOneLine)
{
    for (const char* locale : {"ar_EG", "en_US", "de_DE", "hi_IN"}) {
        const TestSupport::ScopedLocale language(locale);
        SidebarFooter footer(Palette(ColorScheme::light), {}, {});
        footer.setLayoutDirection(Support::TextDirection::isRightToLeft(locale) ? Qt::RightToLeft : Qt::LeftToRight);
        footer.setFigures(0, std::nullopt, 0);
        // The byte count is the first figure of the sentence. It is cut out once, as the text does
        // not change with the width.
        const auto figure = [&] {
            const auto& [start, length] = footer.line().figures.front();
            return footer.line().text.mid(start, length);
        }();
        for (int width = 150; width <= 260; width += 2) {
            footer.resize(width, footer.heightForWidth(width));
            std::vector<TextFitAudit::Drawn> parts;
            for (const auto& run : TextFitAudit::drawn(footer)) {
                // A figure may be drawn in several runs, such as digits and unit in different
                // fonts, so each run that is a piece of it is collected. Blank runs are left out
                // because every string contains the empty one.
                if (figure.contains(run.text.trimmed()) && !run.text.trimmed().isEmpty()) parts.push_back(run);
            }
            // With no run found, the loop below would compare nothing and pass, and front() would
            // have no element to return.
            ASSERT_FALSE(parts.empty()) << locale << " at " << width;
            for (const auto& part : parts) {
                EXPECT_NEAR(part.rect.center().y(), parts.front().rect.center().y(), 1)
                    << locale << " at " << width << ": " << part.text.toStdString() << " | " << parts.front().text.toStdString();
            }
        }
    }
}

// Japanese breaks a line between any two letters: the footer's sentence never
// ends with one letter alone on its last line ("…で" over "す。"), at any
// width, and at the sidebar's own width the bytes alone take at most two lines.
TEST(Sidebar, FooterLeavesNoLetterAloneOnItsLastLine)
{
    const TestSupport::ScopedLocale japanese("ja_JP");
    struct Figures {
        std::uint64_t own;
        std::optional<double> cpu;
        std::uint64_t bench;
    };
    for (const Figures& figures : {Figures{0, std::nullopt, 0}, Figures{1'200'000, 0.3, 0}, Figures{1'200'000, std::nullopt, 3'000'000'000}}) {
        SidebarFooter footer(Palette(ColorScheme::light), {}, {});
        footer.setFigures(figures.own, figures.cpu, figures.bench);
        const std::string sentence = footer.line().text.toStdString();
        for (int width = 150; width <= 320; ++width) {
            footer.resize(width, footer.heightForWidth(width));
            // The audit may report other kinds of fault as well; this test looks at the lone
            // letter and lets the rest pass.
            for (const auto& fault : TextFitAudit::check(footer)) {
                EXPECT_NE(fault.kind, TextFitAudit::Fault::Kind::loneLetter) << width << ": " << fault.describe();
            }
        }
        const int column = Sidebar::sidebarWidth - 20;
        footer.resize(column, footer.heightForWidth(column));
        // Lines 15 pt or more apart; runs of one line in other faces lie a little higher or lower.
        std::vector<double> middles;
        std::string drawn;
        for (const auto& run : TextFitAudit::drawn(footer)) {
            middles.push_back(run.rect.center().y());
            drawn += run.text.toStdString() + " | ";
        }
        // Sorted by height, runs of one line become neighbours, and a gap of more than 8 starts a
        // new line. Middles of 10, 11 and 26 have gaps of 1 and 15, which makes two lines.
        std::sort(middles.begin(), middles.end());
        int lines = middles.empty() ? 0 : 1;
        for (std::size_t index = 1; index < middles.size(); ++index) {
            if (middles[index] - middles[index - 1] > 8) ++lines;
        }
        // The limit of two lines is for the bytes alone; with a CPU or benchmark figure the
        // sentence may take more.
        if (!figures.cpu && figures.bench == 0) {
            EXPECT_LE(lines, 2) << drawn;
        }
    }
}

TEST(Sidebar, FooterMirrorsInARightToLeftLayout)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SidebarFooter footer(Palette(ColorScheme::dark), {}, {});
        footer.setLayoutDirection(direction);
        footer.resize(211, 60);
        footer.show(); // a hidden widget gets its resize only when shown
        const QRect logo = footer.logoButton()->geometry();
        const QRect gear = footer.gearButton()->geometry();
        // The logo at the leading edge, the gear at the trailing one, 10 pt in.
        if (direction == Qt::RightToLeft) {
            // QRect::right() is the last column inside the rectangle, one less than left plus
            // width. A logo 30 wide that starts at 171 has right() 200, and adding 1 gives the
            // outer edge, 201, which is 211 - 10.
            EXPECT_EQ(logo.right() + 1, 211 - 10);
            EXPECT_EQ(gear.left(), 10);
        } else {
            EXPECT_EQ(logo.left(), 10);
            EXPECT_EQ(gear.right() + 1, 211 - 10);
        }
        EXPECT_EQ(logo.size(), QSize(30, 20)) << direction;
        EXPECT_EQ(gear.size(), QSize(23, 23)) << direction;
    }
}

// Every line of the footer's sentence starts at the leading edge of its
// box: in Arabic the wrapped lines stand at the right under the first one,
// never at the left beside the gear.
TEST(Sidebar, FooterLinesStartAtTheLeadingEdge)
{
    for (const auto& [locale, direction] : {std::pair{"ar_EG", Qt::RightToLeft}, std::pair{"en_US", Qt::LeftToRight}}) {
        const TestSupport::ScopedLocale language(locale);
        SidebarFooter footer(Palette(ColorScheme::light), {}, {});
        footer.setLayoutDirection(direction);
        // Three figures make the sentence long enough for at least three lines, so there are
        // wrapped lines to compare with the first.
        footer.setFigures(131'000, 5.5, 3'000'000'000);
        const int width = Sidebar::sidebarWidth - 20;
        footer.resize(width, footer.heightForWidth(width));
        // The runs of each line (lines more than 8 pt apart), by their leading ends.
        std::vector<std::pair<double, double>> lines; // middle, leading end
        for (const auto& run : TextFitAudit::drawn(footer)) {
            // The left edge is negated so that a larger number means nearer the leading edge in
            // both directions, and one std::max below serves both. From left to right, runs at 50
            // and 90 become -50 and -90, and the larger is the one at 50.
            const double end = direction == Qt::RightToLeft ? run.rect.right() : -run.rect.left();
            const double middle = run.rect.center().y();
            // A run joins the line whose first run has its middle less than 8 away; otherwise it
            // opens a line of its own. Runs in different faces do not share one exact middle, so
            // equality would split a line.
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return std::abs(l.first - middle) < 8; });
            if (line == lines.end()) lines.emplace_back(middle, end);
            else line->second = std::max(line->second, end);
        }
        ASSERT_GE(lines.size(), 3u) << locale << ": the sentence wraps";
        for (const auto& line : lines) {
            // The leading ends may differ by 1.5, as letters do not all begin at the same distance
            // from the edge of their box.
            EXPECT_NEAR(line.second, lines.front().second, 1.5) << locale << ": the line at " << line.first;
        }
    }
}

TEST(Sidebar, ReportsItsHeightOnlyOnceListAndFooterAreMeasured)
{
    {
        SidebarFixture fixture;
        fixture.model.list = {internalSSD(), usbDisk()};
        Sidebar& sidebar = fixture.make();
        ASSERT_GT(sidebar.listHeight(), 0);
        ASSERT_GT(sidebar.footerHeight(), 0);
        // The 46 is the value make() passes to the sidebar, so the two must change together. The
        // list and the footer add their measured heights, with 24 between them and 12 below.
        EXPECT_DOUBLE_EQ(fixture.chrome.sidebarHeight(),
                         46 + sidebar.listHeight() + 24 + sidebar.footerHeight() + 12);
        // A third drive makes the list one row (32 pt and the 1-pt spacing) taller.
        const double before = sidebar.listHeight();
        fixture.model.list.push_back(sdCard());
        fixture.model.announce();
        EXPECT_DOUBLE_EQ(sidebar.listHeight(), before + 33);
    }
    {
        // This has to stand before the fixture, because the sidebar decides about its footer while
        // it is being built.
        RenderRun::Scoped storeShot(true, true);
        SidebarFixture fixture;
        fixture.model.list = {internalSSD()};
        Sidebar& sidebar = fixture.make();
        EXPECT_EQ(sidebar.footer(), nullptr) << "no footer in the store screenshots";
        EXPECT_EQ(fixture.chrome.sidebarHeight(), 0) << "so no height is published";
    }
}

// A heading is as tall as its words are drawn: the letters of a script the
// caption face lacks (an Arabic word's descending tail) are not cut off at
// the font's own line.
TEST(Sidebar, HeadingsShowTheirWordsWhole)
{
    // Gives the distance between the first and the last row with ink, so where the words sit in
    // the image does not matter. Pixels of grey 160 or lighter count as paper, which leaves out
    // faint antialiasing. A blank image gives a negative number, so a heading that drew nothing
    // fails.
    const auto inkRows = [](const QImage& image) {
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) >= 160) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        return bottom - top;
    };
    for (const auto& [locale, direction] : {std::pair{"en_US", Qt::LeftToRight}, {"ar_EG", Qt::RightToLeft}, {"hi_IN", Qt::LeftToRight}}) {
        TestSupport::ScopedLocale chosen(locale);
        const RenderChecks::ScopedLayoutDirection scoped(direction);
        Palette palette(ColorScheme::light);
        // Black ink puts the heading's letters on the same footing as the black reference below; a
        // paler grey could miss the threshold of inkRows.
        palette.ink3 = Qt::black;
        for (const char* key : {"Drives", "Insights", "Tools"}) {
            // Looked up while the locale is set, so the words are those of the language being
            // tested.
            const QString words = QString::fromStdString(Pelloran::text(key));
            SidebarHeading heading(words, true, palette, nullptr);
            // Just the width is chosen here; the height the heading gave itself is what the test
            // is about, so it is passed back unchanged.
            heading.resize(240, heading.height());
            QImage drawn(heading.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::white);
            heading.render(&drawn);
            // The same words with nothing around them to cut them.
            QFont font = Fonts::monospaced(10, FontWeight::medium);
            // Font, weight, size and tracking have to match what the heading draws with, or the
            // two ink heights are not comparable; a change of the heading's font belongs here too.
            Fonts::setTracking(font, 1.4);
            QImage free(400, 100, QImage::Format_ARGB32_Premultiplied);
            free.fill(Qt::white);
            {
                // The inner block ends the painter before the image is read.
                QPainter painter(&free);
                painter.setFont(font);
                painter.setPen(Qt::black);
                painter.setLayoutDirection(direction);
                // The point is the start of the baseline, not a box, so nothing clips the letters:
                // a baseline at 50 in an image 100 high leaves about 50 rows for parts above it
                // and for tails below it.
                painter.drawText(QPointF(20, 50), words);
            }
            // A row of antialiasing may fall either way.
            EXPECT_GE(inkRows(drawn) + 1, inkRows(free)) << locale << ": " << words.toStdString();
        }
    }
}
