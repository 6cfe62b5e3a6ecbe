#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/RenderChecks.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/FittedLine.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/writespages/SwapPage.h"
#include "Pelloran/views/writespages/WritesPage.h"
#include "Pelloran/views/writespages/WritesPageParts.h"
#include "Pelloran/views/writespages/WritesRiverView.h"
#include "Pelloran/views/window/ScreenHead.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Support/IsoDate.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// A text's letters without its spaces, in one order: the runs a label is
// drawn in come in the order they stand, not the order they are read.
std::string letters(const QString& text)
{
    std::u32string found;
    for (const char32_t letter : text.toUcs4()) {
        if (!QChar::isSpace(letter)) found.push_back(letter);
    }
    std::sort(found.begin(), found.end());
    return QString::fromStdU32String(found).toStdString();
}

// The labels under the river's hour lines, as `letters`: the runs of text
// drawn in the strip below the river, a label's runs side by side.
std::vector<std::string> hourLabels(QWidget& view)
{
    std::vector<std::pair<QRectF, QString>> labels;
    for (const auto& run : TextFitAudit::drawn(view)) {
        if (run.rect.center().y() < view.height() - 16) continue;
        if (!labels.empty() && run.rect.left() - labels.back().first.right() < 12) {
            labels.back().first |= run.rect;
            labels.back().second += run.text;
        } else {
            labels.emplace_back(run.rect, run.text);
        }
    }
    std::vector<std::string> found;
    for (const auto& label : labels) found.push_back(letters(label.second));
    return found;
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

// The river's hour lines are labelled as the running language writes an
// hour, in its digits, whatever the desktop's locale lends it: on a desktop in
// the C locale (a render run, a bare session) French is not given the US
// 12-hour clock.
TEST(WritesRiverView, HourLabelsAreWrittenAsTheLanguageWritesAnHour)
{
    struct Case {
        const char* language;
        const char* desktop; // LANG
        const char* threeInTheMorning;
    };
    const std::vector<Case> cases{
        {"en", "C.UTF-8", "3\u202FAM"},   {"fr", "C.UTF-8", "03 h"},     {"de", "C.UTF-8", "03 Uhr"},
        {"ja", "C.UTF-8", "3\u6642"},     {"ar", "C.UTF-8", "\u0663 \u0635"}, {"ar", "ar_EG.UTF-8", "\u0663 \u0635"},
        {"fr", "fr_FR.UTF-8", "03 h"},
    };
    WritesRiverView::Input input = busyRiver();
    input.river.day = Support::dateFromUnixSeconds(1'799'971'200); // a midnight, UTC
    input.river.timeZone = "UTC";
    input.river.streams.front().slots.assign(60, 1'000'000); // ten hours of writes
    for (const Case& c : cases) {
        TestSupport::ScopedEnvironment all("LC_ALL", std::nullopt), numeric("LC_NUMERIC", std::nullopt),
            messages("LC_MESSAGES", std::nullopt), lang("LANG", c.desktop);
        const TestSupport::ScopedLocale restored("en_US");
        AppLanguage::use(c.language);
        ScopedReducedMotion still(true);
        WritesRiverView view(input, ColorScheme::light, {});
        view.resize(768, 250);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        QCoreApplication::processEvents();
        const auto labels = hourLabels(view);
        EXPECT_NE(std::find(labels.begin(), labels.end(), letters(QString::fromUtf8(c.threeInTheMorning))), labels.end())
            << c.language << " on " << c.desktop << ": " << ::testing::PrintToString(labels);
    }
}

// A river label reads as the list's rows and the Busiest card do: the
// stream's name at the leading edge, its share after it, a space apart,
// never between the name's own words (in Arabic the name at the right, its
// share to its left). The card of the stream under the pointer stands its
// texts at its leading edge.
TEST(WritesRiverView, LabelsAndTheCardReadFromTheLeadingEdge)
{
    ScopedReducedMotion still(true);
    struct Label {
        QString name;
        double share;
    };
    struct Case {
        const char* locale;
        Qt::LayoutDirection direction;
        std::vector<Label> labels;
    };
    const Case cases[] = {
        {"en_US", Qt::LeftToRight, {{QStringLiteral("Linux and system"), 0.51}, {QStringLiteral("Photos"), 0.34}}},
        {"ar_EG", Qt::RightToLeft, {{QString::fromUtf8("Linux \u0648\u0627\u0644\u0646\u0638\u0627\u0645"), 0.51}, {QStringLiteral("Photos"), 0.34}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.locale);
        TestSupport::ScopedLocale language(each.locale);
        const RenderChecks::ScopedLayoutDirection layout(each.direction);
        WritesRiverView::Input input;
        const QColor colors[] = {Qt::blue, Qt::red};
        for (std::size_t index = 0; index < each.labels.size(); ++index) {
            const auto kind = WritesRiver::Kind::of(DriveKit::WriteOwner::tool("/usr/bin/tool" + std::to_string(index)));
            const std::uint64_t amount = static_cast<std::uint64_t>(each.labels[index].share * 10'000'000);
            input.river.streams.push_back({kind, each.labels[index].name.toStdString(), std::vector<std::uint64_t>(60, amount),
                                           60 * amount, each.labels[index].share});
            input.river.total += 60 * amount;
            input.colors[kind] = colors[index];
        }
        constexpr int width = 700;
        constexpr int height = 250;
        WritesRiverView view(input, ColorScheme::light, {});
        view.resize(width, height);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        QCoreApplication::processEvents();

        const auto glyphs = RenderChecks::drawnGlyphs(view);
        for (const Label& label : each.labels) {
            // The label's line: the glyphs beside its name's first letter.
            const auto first = std::find_if(glyphs.begin(), glyphs.end(), [&](const auto& glyph) { return glyph.character == label.name[0]; });
            ASSERT_NE(first, glyphs.end()) << label.name.toStdString() << " is labelled";
            RenderChecks::Span name{1e9, -1e9}, share{1e9, -1e9}, latin{1e9, -1e9}, arabic{1e9, -1e9};
            const auto widen = [](RenderChecks::Span& span, double x) {
                span.left = std::min(span.left, x);
                span.right = std::max(span.right, x);
            };
            for (const auto& glyph : glyphs) {
                if (std::abs(glyph.centre.y() - first->centre.y()) > 2 || std::abs(glyph.centre.x() - first->centre.x()) > 160) continue;
                if (glyph.character.isDigit() || glyph.character == QChar(0x066A) || glyph.character == QLatin1Char('%')) {
                    widen(share, glyph.centre.x());
                } else if (label.name.contains(glyph.character) && !glyph.character.isSpace()) {
                    widen(name, glyph.centre.x());
                    widen(glyph.character.script() == QChar::Script_Arabic ? arabic : latin, glyph.centre.x());
                }
            }
            ASSERT_GT(share.right, -1e9) << label.name.toStdString() << ": its share is drawn";
            EXPECT_TRUE(RenderChecks::readsBefore(RenderChecks::Span{name.left - 2, name.right + 2}, RenderChecks::Span{share.left - 2, share.right + 2}, each.direction))
                << label.name.toStdString() << ": the share after the name, apart from it";
            if (arabic.right > -1e9) {
                EXPECT_TRUE(RenderChecks::readsBefore(latin, arabic, each.direction)) << label.name.toStdString() << ": the name's first word first";
            }
        }

        // The pointer on the first stream: its card's title and detail start at the card's leading edge.
        const WritesRiverLayout riverLayout(input.river, WritesRiverView::riverRect(width, height));
        const double x = width / 2.0;
        std::optional<double> y;
        for (double probe = 0; probe < height && !y; probe += 1) {
            if (riverLayout.kind({x, probe}) == input.river.streams.front().kind) y = probe;
        }
        ASSERT_TRUE(y.has_value());
        QMouseEvent move(QEvent::MouseMove, QPointF(x, *y + 4), QPointF(x, *y + 4), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
        const auto runs = TextFitAudit::drawn(view);
        // The card is drawn last: its title in the 12-pt face, then its detail.
        const double titleSize = Fonts::system(12, FontWeight::semibold).pointSizeF();
        const auto inTitleFace = [&](const TextFitAudit::Drawn& run) { return std::abs(run.font.pointSizeF() - titleSize) < 0.01; };
        const auto title = std::find_if(runs.begin(), runs.end(), inTitleFace);
        ASSERT_NE(title, runs.end()) << "the card is drawn";
        double titleRight = -1e9, detailRight = -1e9, titleLeft = 1e9, detailLeft = 1e9;
        for (auto run = title; run != runs.end(); ++run) {
            const bool isTitle = inTitleFace(*run);
            (isTitle ? titleRight : detailRight) = std::max(isTitle ? titleRight : detailRight, run->rect.right());
            (isTitle ? titleLeft : detailLeft) = std::min(isTitle ? titleLeft : detailLeft, run->rect.left());
        }
        ASSERT_GT(detailRight, -1e9) << "the card's detail is drawn";
        const bool rightToLeft = each.direction == Qt::RightToLeft;
        EXPECT_NEAR(rightToLeft ? titleRight : titleLeft, rightToLeft ? detailRight : detailLeft, 1.5)
            << "the title and the detail start at the card's leading edge";
        EXPECT_GT(std::abs(rightToLeft ? titleLeft - detailLeft : titleRight - detailRight), 1.5) << "texts of different widths end apart";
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

// The Swap page's subtitle says what holds on the computer it shows: with
// swap, memory runs over to the drive; a Linux computer with no swap has
// nowhere to write and ends programs instead, and a Mac with no swap file
// yet makes one when it needs it. Each language has its own words for each.
TEST(SwapPanels, TheSubtitleSaysWhatHoldsWithAndWithoutSwap)
{
    const auto subtitle = [](std::uint64_t swapTotalBytes) {
        SystemStats system;
        system.swapTotalBytes = swapTotalBytes;
        system.swapUsedBytes = swapTotalBytes / 2;
        SwapPanels panels(system, {}, ColorScheme::light);
        const auto* head = panels.findChild<ScreenHead*>();
        return head ? head->subBlock()->text().toStdString() : std::string();
    };
    constexpr std::uint64_t someSwap = 4'294'967'296;
    struct Case {
        Support::Wording wording;
        std::uint64_t swapTotalBytes;
        const char* english;
    };
    const std::vector<Case> cases{
        {Support::Wording::mac, someSwap, "When your Mac runs out of memory, it writes to the SSD instead."},
        {Support::Wording::mac, 0, "Your Mac has no swap file yet. When it runs out of memory, macOS makes one on the SSD."},
        {Support::Wording::host, someSwap, "When this computer runs out of memory, it writes to the drive instead."},
        {Support::Wording::host, 0,
         "This computer has no swap. When it runs out of memory, Linux has nowhere to write and ends programs instead."},
    };
    for (const auto& language : AppLanguage::available()) {
        const TestSupport::ScopedLocale restored("en_US");
        AppLanguage::use(language);
        std::vector<std::string> shown;
        for (const auto& each : cases) {
            const TestSupport::ScopedWording wording(each.wording);
            shown.push_back(subtitle(each.swapTotalBytes));
            if (language == "en") {
                EXPECT_EQ(shown.back(), each.english);
            } else {
                EXPECT_NE(shown.back(), each.english) << language << ": its own words";
            }
        }
        std::sort(shown.begin(), shown.end());
        EXPECT_TRUE(std::adjacent_find(shown.begin(), shown.end()) == shown.end()) << language << ": four sentences";
    }
}
