/*
 * Checks the tab bar from its arithmetic up to its clicks. The geometry tests feed plain widths,
 * spans and palettes to free functions, with no widget made; the PageTabBar tests then drive a
 * real bar through its buttons and setSelection and compare its underline with its own spans. A
 * last test covers the symbols drawn by name, reading back pixels and the memory log.
 */
#include "Pelloran/kit/PageTabBar.h"
#include "Pelloran/kit/Symbols.h"
#include "Pelloran/kit/TabBarGeometry.h"

#include "Support/Logger.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>

using namespace Pelloran;
namespace Geometry = TabBarGeometry;

// A span is a start and a width. Each tab is its content plus 20 of padding, with 2 between tabs:
// 40 gives 0 to 60, the next starts at 62 and is 60.5 + 20 = 80.5 wide, and the third starts at 62
// + 80.5 + 2 = 144.5.
TEST(TabBarGeometry, TabsPackFromTheLeadingEdge)
{
    const auto spans = Geometry::tabSpans({40, 60.5, 30});
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0], (Geometry::Span{0, 60}));
    EXPECT_EQ(spans[1], (Geometry::Span{62, 80.5}));
    EXPECT_EQ(spans[2], (Geometry::Span{144.5, 50}));
    EXPECT_TRUE(Geometry::tabSpans({}).empty());

    // The whole padded tab takes clicks; the gaps between tabs do not.
    EXPECT_EQ(Geometry::tabAt(spans, 0), 0u);
    EXPECT_EQ(Geometry::tabAt(spans, 59.9), 0u);
    // 61 falls in the gap between 60 and 62; 500 further down lies past the last tab's end at
    // 194.5.
    EXPECT_EQ(Geometry::tabAt(spans, 61), std::nullopt);
    EXPECT_EQ(Geometry::tabAt(spans, 150), 2u);
    EXPECT_EQ(Geometry::tabAt(spans, 500), std::nullopt);
}

TEST(TabBarGeometry, UnderlineFollowsTheSelection)
{
    const auto spans = Geometry::tabSpans({40, 60});
    EXPECT_EQ(Geometry::underline(spans, 1), spans[1]);
    EXPECT_EQ(Geometry::underline(spans, std::nullopt), std::nullopt);
    EXPECT_EQ(Geometry::underline(spans, 2), std::nullopt); // names no tab
    EXPECT_EQ(Geometry::between(spans[0], spans[1], 0), spans[0]);
    EXPECT_EQ(Geometry::between(spans[0], spans[1], 1), spans[1]);
    // Start and width are both interpolated: halfway from {0, 60} to {62, 80} is {31, 70}.
    EXPECT_EQ(Geometry::between(spans[0], spans[1], 0.5), (Geometry::Span{31, 70}));
}

// The last argument is the hover amount, tried at both of its ends. It moves an unselected tab
// from ink3 to ink2 and leaves a selected one at ink.
TEST(TabBarGeometry, ForegroundBySelectionAndHover)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const Palette palette(scheme);
        EXPECT_EQ(Geometry::tabForeground(palette, true, 0), palette.ink);
        EXPECT_EQ(Geometry::tabForeground(palette, true, 1), palette.ink);
        EXPECT_EQ(Geometry::tabForeground(palette, false, 0), palette.ink3);
        EXPECT_EQ(Geometry::tabForeground(palette, false, 1), palette.ink2);
    }
}

namespace {

enum class Pane { general, checking, data };

// The order matters: the tests below reach tabs by index, with General at 0, Checking at 1 and
// Data at 2.
std::vector<PageTabItem<Pane>> panes()
{
    return {{Pane::general, QStringLiteral("General"), "gearshape"},
            {Pane::checking, QStringLiteral("Checking"), "waveform.path.ecg"},
            {Pane::data, QStringLiteral("Data"), "chart.bar.xaxis"}};
}

} // namespace

TEST(PageTabBar, AClickWritesTheSelectionAndSlidesTheUnderline)
{
    PageTabBar<Pane> bar(panes(), Pane::general, Palette(ColorScheme::light), QStringLiteral("Settings"));
    bar.resize(600, 34);
    EXPECT_EQ(bar.accessibleName(), QStringLiteral("Settings tabs"));
    std::vector<Pane> written;
    bar.onSelect([&written](const Pane& pane) { written.push_back(pane); });

    // Kept by value, to be compared with the underline after the click has changed the selection.
    const auto first = bar.underlineSpan();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, bar.spans()[0]);
    auto* data = qobject_cast<QAbstractButton*>(bar.tabButton(2));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->accessibleName(), QStringLiteral("Data"));
    data->click();
    // The callback runs inside click(), so the value is there without any events being processed.
    EXPECT_EQ(written, std::vector<Pane>{Pane::data});
    EXPECT_EQ(bar.selection(), Pane::data);
    EXPECT_TRUE(data->isChecked());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(bar.tabButton(0))->isChecked());
    // The underline starts its slide from where it stood under the old tab.
    EXPECT_EQ(bar.underlineSpan(), first);

    // Clicking the chosen tab writes the same value again.
    data->click();
    EXPECT_EQ(written, (std::vector<Pane>{Pane::data, Pane::data}));

    // A change made by the caller moves the underline at once.
    bar.setSelection(Pane::checking);
    EXPECT_EQ(bar.underlineSpan(), bar.spans()[1]);
    // The count stays at the two clicks: setSelection does not call the onSelect callback.
    EXPECT_EQ(written.size(), 2u);
}

TEST(PageTabBar, NoSelectionAndNoTabs)
{
    PageTabBar<Pane> none(panes(), std::nullopt, Palette(ColorScheme::dark), QStringLiteral("Health data"));
    EXPECT_EQ(none.underlineSpan(), std::nullopt);
    EXPECT_EQ(none.selectedIndex(), std::nullopt);
    EXPECT_EQ(none.accessibleName(), QStringLiteral("Health data tabs"));

    // A selection is given but there is no tab to carry it, so there is no underline and asking
    // for a button gives null. The hinted height stays 34 at a width of 0.
    PageTabBar<Pane> empty({}, Pane::general, Palette(ColorScheme::dark), QStringLiteral("Settings"));
    EXPECT_EQ(empty.tabCount(), 0u);
    EXPECT_EQ(empty.underlineSpan(), std::nullopt);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 34));
    EXPECT_EQ(empty.tabButton(0), nullptr);
}

TEST(Symbols, EveryNameDrawsAndUnknownNamesAreLoggedOnce)
{
    for (const char* name : {"exclamationmark.triangle", "info.circle", "gearshape", "waveform.path.ecg", "bell",
                             "externaldrive", "chart.bar.xaxis"}) {
        EXPECT_TRUE(Symbols::exists(name)) << name;
    }
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    Support::ScopedMemoryLog log;
    {
        // The painter lives in a block of its own so that painting has ended before the pixels are
        // read and before a second painter opens on the same image.
        QPainter painter(&image);
        Symbols::paint(painter, "no.such.symbol", QRectF(0, 0, 32, 32), Qt::black);
        Symbols::paint(painter, "no.such.symbol", QRectF(0, 0, 32, 32), Qt::black);
    }
    EXPECT_EQ(log.sink().records().size(), 1u);
    EXPECT_TRUE(log.sink().contains("no.such.symbol"));
    // The unknown name drew nothing: the middle of the image is still transparent.
    EXPECT_EQ(image.pixelColor(16, 16).alpha(), 0);
    {
        QPainter painter(&image);
        Symbols::paint(painter, "info.circle", QRectF(0, 0, 32, 32), Qt::black);
    }
    EXPECT_GT(image.pixelColor(16, 20).alpha(), 0); // the stem of the i
}
