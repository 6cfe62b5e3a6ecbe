#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/FittedLine.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/writespages/SwapPage.h"
#include "Pelloran/views/writespages/WritesPage.h"
#include "Pelloran/views/writespages/WritesPageParts.h"
#include "Pelloran/views/writespages/WritesRiverView.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QHBoxLayout>

#include <gtest/gtest.h>

using namespace Pelloran;

namespace {

WritesRiverView::Input busyRiver()
{
    WritesRiverView::Input input;
    WritesRiver::Stream stream{WritesRiver::Kind::of(DriveKit::WriteOwner::tool("/usr/bin/restic")), "restic",
                               std::vector<std::uint64_t>(30, 1'000'000), 30'000'000, 1};
    input.river.streams.push_back(stream);
    input.river.total = stream.total;
    input.colors[stream.kind] = Qt::blue;
    return input;
}

} // namespace

// The river's particles drift while its window shows the day's writes, and
// stand still where the person asked the desktop for less motion.
TEST(WritesRiverView, StandsStillWithReducedMotion)
{
    for (const bool reduce : {false, true}) {
        ScopedReducedMotion motion(reduce);
        WritesRiverView view(busyRiver(), ColorScheme::light, {});
        view.resize(700, 250);
        view.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(view.animating(), !reduce) << (reduce ? "less motion asked for" : "motion allowed");
    }
}

// "Now" marks the river's right edge in every language: a word longer than
// the room beside the line ("Maintenant") stands before it instead of
// running out of the view.
TEST(WritesRiverView, ItsNowStaysInside)
{
    for (const char* locale : {"en_US", "fr_FR", "de_DE", "th_TH", "ar_EG"}) {
        TestSupport::ScopedLocale language(locale);
        WritesRiverView view(busyRiver(), ColorScheme::light, {});
        view.resize(768, 250);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        QCoreApplication::processEvents();
        for (const auto& fault : TextFitAudit::check(view)) ADD_FAILURE() << locale << ": " << fault.describe();
    }
}

// A stat panel's value keeps one line: given less room than it takes, it
// shrinks (to 0.6 of its size at most) instead of holding its row apart.
TEST(WritesPageParts, AStatValueShrinksToItsPanel)
{
    const Palette palette(ColorScheme::light);
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    const QString value = QStringLiteral("1,234,567.8 GB written");
    auto* panel = WritesPageParts::stat(QStringLiteral("Written today"), value, false, 0.6, palette, &row);
    layout->addWidget(panel);
    layout->addWidget(WritesPageParts::stat(QStringLiteral("Busiest"), QStringLiteral("restic"), true, 0.6, palette, &row));
    const double natural = Fonts::tabularWidth(Fonts::system(40, FontWeight::ultraLight), value);
    EXPECT_LT(panel->minimumSizeHint().width(), natural) << "the value holds the panel as wide as its text";
    row.resize(static_cast<int>(natural), 140);
    row.show();
    QCoreApplication::processEvents();
    auto* figure = dynamic_cast<FittedLine*>(panel->findChild<QWidget*>("statValue"));
    ASSERT_NE(figure, nullptr);
    EXPECT_LE(panel->width(), natural) << "the row shares its width";
    const double scale = figure->scaleIn(figure->width());
    EXPECT_LT(scale, 1);
    EXPECT_GE(scale, 0.6);
    EXPECT_EQ(figure->scaleIn(natural + 1), 1) << "room enough: full size";
    EXPECT_EQ(figure->scaleIn(10), 0.6) << "never below 0.6: then it is cut";
}

// Each page's stat values shrink as far as that page allows before they are
// cut: the writes page's to half their size, so a long "Busiest" value
// ("Linux and system · 94 %") keeps its share; the swap page's to 0.6.
// A value that fits once shrunk is drawn whole at every width down to its
// smallest size: the shrunk face's own rounding must not cut it
// ("Linux and system · 9…").
TEST(FittedLine, AValueThatFitsOnceShrunkIsDrawnWhole)
{
    const QString value = QStringLiteral("Linux and system \u00B7 94%");
    for (const auto& [font, tracking] : {std::pair{Fonts::system(24, FontWeight::light), -0.5},
                                         std::pair{Fonts::system(40, FontWeight::ultraLight), -1.4}}) {
        FittedLine probe(value, font, Qt::black, tracking, 0.5);
        const double natural = probe.naturalWidth();
        for (double share = 0.52; share < 1.0; share += 0.04) {
            FittedLine line(value, font, Qt::black, tracking, 0.5);
            line.setAttribute(Qt::WA_DontShowOnScreen);
            line.resize(static_cast<int>(std::ceil(natural * share)), line.height());
            line.show();
            QString read;
            for (const auto& run : TextFitAudit::drawn(line)) read += run.text;
            EXPECT_EQ(read.toStdString(), value.toStdString()) << "at " << share << " of its width, " << font.pointSizeF() << " pt";
        }
    }
}

TEST(WritesPageParts, EachPageShrinksItsStatValuesByItsOwnFactor)
{
    WritesPanelsInput writes;
    writes.river.streams.push_back(busyRiver().river.streams.front());
    writes.river.total = writes.river.streams.front().total;
    const auto calendar = *DriveKit::ZonedCalendar::named("Europe/Berlin");
    struct Case {
        const char* page;
        std::function<QWidget*()> make;
        double smallest;
    };
    const std::vector<Case> cases{
        {"writes", [&] { return new WritesPanels(writes, calendar, ColorScheme::light, {}, {}); }, 0.5},
        {"swap", [] { return new SwapPanels(SystemStats{}, {}, ColorScheme::light); }, 0.6},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> page(c.make());
        const auto figures = page->findChildren<FittedLine*>("statValue");
        ASSERT_EQ(figures.size(), 3) << c.page;
        for (const FittedLine* figure : figures) {
            EXPECT_EQ(figure->scaleIn(1), c.smallest) << c.page << ": " << figure->text().toStdString();
        }
    }
}
