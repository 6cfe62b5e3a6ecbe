#include "Pelloran/programs/snapshots/SnapshotFolder.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/TextBlock.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <QtWidgets/QScrollArea>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace Pelloran;
using FaultKind = TextFitAudit::Fault::Kind;

namespace {

// A widget that paints what its test asks.
class Painted : public QWidget {
public:
    Painted(QSize size, std::function<void(QPainter&, const QWidget&)> paint, QWidget* parent = nullptr)
        : QWidget(parent), paint_(std::move(paint))
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paint_(painter, *this);
    }

private:
    std::function<void(QPainter&, const QWidget&)> paint_;
};

const QString longText = QStringLiteral("Eine ziemlich lange Überschrift, die nicht passt");
// Lines whose letters come from faces of their own that reach below the sans face's line.
const QString arabicHeadline = QString::fromUtf8("في لمحة");
const QString thaiHeadline = QString::fromUtf8("ดูไดรฟ์ของคุณได้ในพริบตา");

// A widget of the size given; a height of 0 is the headline font's own line,
// of -1 the line of the Arabic headline as it is set.
QSize sized(QSize size)
{
    const QFont headline = Fonts::system(44, FontWeight::semibold);
    if (size.height() == 0) return QSize(size.width(), static_cast<int>(std::ceil(QFontMetricsF(headline).height())));
    if (size.height() < 0) return QSize(size.width(), static_cast<int>(std::ceil(Fonts::line(headline, arabicHeadline).height())));
    return size;
}

std::vector<FaultKind> kinds(const std::vector<TextFitAudit::Fault>& faults)
{
    std::vector<FaultKind> result;
    for (const auto& fault : faults) result.push_back(fault.kind);
    return result;
}

std::string shown(const std::vector<TextFitAudit::Fault>& faults)
{
    std::string text;
    for (const auto& fault : faults) text += "\n  " + fault.describe();
    return text;
}

} // namespace

TEST(TextFitAudit, FindsTextCutAtItsBoxOrLyingOverOtherText)
{
    struct Case {
        const char* name;
        QSize size;
        std::function<void(QPainter&, const QWidget&)> paint;
        std::vector<FaultKind> faults;
    };
    const std::vector<Case> cases{
        {"a line that fits", {400, 40},
         [](QPainter& p, const QWidget& w) { p.drawText(w.rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Fits")); },
         {}},
        {"a line wider than its widget", {80, 40},
         [](QPainter& p, const QWidget& w) { p.drawText(w.rect(), Qt::AlignLeft | Qt::AlignVCenter, longText); },
         {FaultKind::wider}},
        {"the same line elided: its words are cut", {80, 40},
         [](QPainter& p, const QWidget& w) {
             p.drawText(w.rect(), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetricsF(p.font()).elidedText(longText, Qt::ElideRight, w.width()));
         },
         {FaultKind::elided}},
        {"a clip narrower than the widget cuts it", {400, 40},
         [](QPainter& p, const QWidget&) {
             p.setClipRect(QRect(0, 0, 60, 40));
             p.drawText(QPointF(0, 25), longText);
         },
         {FaultKind::wider}},
        {"a line drawn below the widget's bottom", {400, 20},
         [](QPainter& p, const QWidget&) { p.drawText(QPointF(4, 30), QStringLiteral("Low")); },
         {FaultKind::taller}},
        {"two lines drawn on each other", {400, 40},
         [](QPainter& p, const QWidget&) {
             p.drawText(QPointF(4, 25), QStringLiteral("First line"));
             p.drawText(QPointF(20, 27), QStringLiteral("Second"));
         },
         {FaultKind::overlaps}},
        {"a glow drawn under its own text", {400, 40},
         [](QPainter& p, const QWidget&) {
             p.drawText(QPointF(4, 25), QStringLiteral("Glow"));
             p.drawText(QPointF(4.5, 25.5), QStringLiteral("Glow"));
         },
         {}},
        {"a Latin name isolated in a right-to-left line as tall as its letters", {400, 42},
         [](QPainter& p, const QWidget&) {
             // The marks around the name are shaped as runs of their own, in
             // a taller face than the name's; they draw nothing to cut.
             p.setLayoutDirection(Qt::RightToLeft);
             p.setFont(Fonts::system(34, FontWeight::light));
             const auto line = Fonts::line(p.font(), QStringLiteral("Pelloran"));
             ASSERT_LE(line.height(), 42);
             p.drawText(QPointF(200, (42 - line.height()) / 2 + line.ascent),
                        QString::fromUtf8("\u200f\u2068Pelloran\u2069"));
         },
         {}},
        {"a display figure tracked tighter than its tabular cells", {400, 60},
         [](QPainter& p, const QWidget&) {
             // Each digit in a cell of its own, the cells drawn closer by the
             // tracking: "8" and "." touch boxes, not letters.
             p.setFont(Fonts::system(40, FontWeight::ultraLight));
             Fonts::drawTabular(p, QPointF(4, 48), QStringLiteral("8.6 GB"), -1.4);
         },
         {}},
        {"two runs of one line set a fifth of their size into each other, their letters' bearings apart", {400, 60},
         [](QPainter& p, const QWidget&) {
             p.setFont(Fonts::system(40, FontWeight::ultraLight));
             const double eight = QFontMetricsF(p.font()).horizontalAdvance(QStringLiteral("8"));
             p.drawText(QPointF(4, 48), QStringLiteral("8"));
             p.drawText(QPointF(4 + eight - 8, 48), QStringLiteral("."));
         },
         {}},
        {"two runs of one line whose letters lie on each other", {400, 60},
         [](QPainter& p, const QWidget&) {
             p.setFont(Fonts::system(40, FontWeight::ultraLight));
             const double eight = QFontMetricsF(p.font()).horizontalAdvance(QStringLiteral("8"));
             p.drawText(QPointF(4, 48), QStringLiteral("8"));
             p.drawText(QPointF(4 + eight - 16, 48), QStringLiteral("."));
         },
         {FaultKind::overlaps}},
        {"a light figure in a box that holds its ink, not its face's whole line", {200, 30},
         [](QPainter& p, const QWidget&) {
             p.setFont(Fonts::system(34, FontWeight::light));
             ASSERT_GT(QFontMetricsF(p.font()).height(), 30 + 1.5);
             Fonts::drawTabular(p, QPointF(2, 27), QStringLiteral("5–9"), 0);
         },
         {}},
        {"an Arabic figure over the note under it, where only its face's line reaches", {200, 80},
         [](QPainter& p, const QWidget&) {
             p.setLayoutDirection(Qt::RightToLeft);
             p.setFont(Fonts::system(34, FontWeight::light));
             p.drawText(QPointF(60, 36), QString::fromUtf8("٥–٩"));
             p.setFont(Fonts::system(10.5, FontWeight::regular));
             p.drawText(QPointF(20, 58), QString::fromUtf8("المتبقي بهذا"));
         },
         {}},
        {"an Arabic headline cut at the line of the Latin face it was set in", {900, 0},
         [](QPainter& p, const QWidget& w) {
             p.setFont(Fonts::system(44, FontWeight::semibold));
             p.drawText(QRectF(0, 0, w.width(), QFontMetricsF(p.font()).height()), Qt::AlignHCenter | Qt::AlignTop,
                        arabicHeadline);
         },
         {FaultKind::taller}},
        {"the same headline in a box as tall as its words are set", {900, -1},
         [](QPainter& p, const QWidget& w) {
             p.setFont(Fonts::system(44, FontWeight::semibold));
             p.drawText(QRectF(0, 0, w.width(), Fonts::line(p.font(), arabicHeadline).height()),
                        Qt::AlignHCenter | Qt::AlignTop, arabicHeadline);
         },
         {}},
        {"Thai vowels below cut at the Latin face's line", {900, 0},
         [](QPainter& p, const QWidget& w) {
             p.setFont(Fonts::system(44, FontWeight::semibold));
             p.drawText(QRectF(0, 0, w.width(), QFontMetricsF(p.font()).height()), Qt::AlignHCenter | Qt::AlignTop,
                        thaiHeadline);
         },
         {FaultKind::taller}},
        {"a faded-out text is not seen", {80, 40},
         [](QPainter& p, const QWidget& w) {
             p.setOpacity(0);
             p.drawText(w.rect(), Qt::AlignLeft | Qt::AlignVCenter, longText);
         },
         {}},
    };
    for (const auto& each : cases) {
        Painted widget(sized(each.size), each.paint);
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
        const auto faults = TextFitAudit::check(widget);
        EXPECT_EQ(kinds(faults), each.faults) << each.name << shown(faults);
        // The same drawing straight onto a canvas of that size is judged alike.
        const auto painted = TextFitAudit::check(widget.size(), [&](QPainter& p) { each.paint(p, widget); });
        EXPECT_EQ(kinds(painted), each.faults) << each.name << " on a canvas" << shown(painted);
    }
}

// Lines drawn one under the other in one face read as one paragraph; where
// the break between them falls inside a value (a figure and its unit, or
// what it counts), or leaves one Japanese or Chinese letter alone, the
// paragraph breaks badly.
TEST(TextFitAudit, FindsParagraphsThatBreakInsideAValueOrLeaveOneLetterAlone)
{
    struct Case {
        const char* name;
        QString above;
        QString below;
        std::vector<FaultKind> faults;
        double belowPoints = 0; // the second line's face, when it differs
    };
    const std::vector<Case> cases{
        {"a range cut at its dash", QStringLiteral("14\u2013"), QStringLiteral("20+ ans"), {FaultKind::brokenValue}},
        {"a figure cut from its unit", QStringLiteral("14\u201320+"), QStringLiteral("a\u00F1os"), {FaultKind::brokenValue}},
        {"a byte count cut from its unit", QStringLiteral("412,3"), QStringLiteral("GB \u00B7 41 %"), {FaultKind::brokenValue}},
        {"a count cut from what it counts", QStringLiteral("Carte SD \u00B7 infos limit\u00E9es \u00B7 1"), QStringLiteral("erreur"),
         {FaultKind::brokenValue}},
        {"a date cut from its Japanese unit", QStringLiteral("2026"), QStringLiteral("\u5E7412\u670815\u65E5"), {FaultKind::brokenValue}},
        {"one kana left alone", QStringLiteral("\u5B89\u5168\u3067\u306A\u3044\u30B7\u30E3\u30C3\u30C8\u30C0\u30A6"),
         QStringLiteral("\u30F3"), {FaultKind::loneLetter}},
        {"one kana and its full stop", QStringLiteral("\u30B7\u30E3\u30C3\u30C8\u30C0\u30A6"), QStringLiteral("\u30F3\u3002"),
         {FaultKind::loneLetter}},
        {"a break between words", QStringLiteral("Checked 5 minutes"), QStringLiteral("ago"), {}},
        {"a break between a value's parts", QStringLiteral("412,3 GB \u00B7"), QStringLiteral("41 %"), {}},
        {"a figure before a word that is no unit", QStringLiteral("Since 2026"), QStringLiteral("and counting"), {}},
        {"two Japanese letters on the last line", QStringLiteral("\u30B7\u30E3\u30C3\u30C8"), QStringLiteral("\u30C0\u30A6\u30F3"), {}},
        {"a figure over its caption in a smaller face", QStringLiteral("84"), QStringLiteral("GB"), {}, 8},
    };
    for (const auto& each : cases) {
        Painted widget({400, 80}, [&each](QPainter& p, const QWidget&) {
            QFont font = p.font();
            font.setPixelSize(14);
            p.setFont(font);
            const QFontMetricsF metrics(font);
            p.drawText(QPointF(4, 4 + metrics.ascent()), each.above);
            if (each.belowPoints > 0) font.setPixelSize(int(each.belowPoints));
            p.setFont(font);
            p.drawText(QPointF(4, 4 + metrics.height() + metrics.ascent() + 2), each.below);
        });
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
        const auto faults = TextFitAudit::check(widget);
        EXPECT_EQ(kinds(faults), each.faults) << each.name << shown(faults);
    }
}

// A wrapped paragraph laid out too narrow for its range breaks inside it; one
// wide enough, or one whose value is held together, does not.
TEST(TextFitAudit, AWrappedValueTooNarrowForItselfIsFound)
{
    struct Case {
        const char* name;
        QString text;
        int width;
        bool broken;
    };
    const QFont font = Fonts::system(15, FontWeight::medium);
    const QString range = QStringLiteral("14\u201320+ ans");
    const int whole = int(std::ceil(QFontMetricsF(font).horizontalAdvance(range))) + 2;
    const int beforeUnit = int(std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("14\u201320+ a"))));
    const int beforeDash = int(std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("14\u201320"))));
    const std::vector<Case> cases{
        {"wide enough", range, whole, false},
        {"cut before its unit", range, beforeUnit, true},
        {"cut after its dash", range, beforeDash, true},
        {"held together, it reaches past its box instead", QString::fromStdString(DriveKit::LocalFormat::unbrokenValue(range.toStdString())), beforeDash, false},
    };
    for (const auto& each : cases) {
        TextBlock block(each.text, font, Qt::black);
        block.setFixedSize(each.width, 80);
        block.setAttribute(Qt::WA_DontShowOnScreen);
        block.show();
        const auto faults = TextFitAudit::check(block);
        const auto found = kinds(faults);
        const bool broken = std::count(found.begin(), found.end(), FaultKind::brokenValue) > 0;
        EXPECT_EQ(broken, each.broken) << each.name << shown(faults);
    }
}

// The sans family's light faces lack the letters of other scripts, whose own
// faces come in regular alone: a light line mixing its digits with such
// letters reads in two weights. Figures drawn as figures are (tabular) take
// one weight.
TEST(TextFitAudit, FindsLightFiguresBesideLettersOfARegularFace)
{
    struct Case {
        const char* name;
        QString text;
        FontWeight weight;
        bool tabular; // drawn as the views draw figures
        std::vector<FaultKind> faults;
    };
    const std::vector<Case> cases{
        {"light digits beside kana", QStringLiteral("0\u30D0\u30A4\u30C8"), FontWeight::ultraLight, false, {FaultKind::mixedWeights}},
        {"light digits beside a Chinese unit", QStringLiteral("0 \u5B57\u8282"), FontWeight::light, false, {FaultKind::mixedWeights}},
        {"a light Latin figure", QStringLiteral("412.3 GB"), FontWeight::ultraLight, false, {}},
        {"a light Japanese word alone", QStringLiteral("\u30D0\u30A4\u30C8"), FontWeight::ultraLight, false, {}},
        {"regular digits beside kana", QStringLiteral("0\u30D0\u30A4\u30C8"), FontWeight::regular, false, {}},
        {"a Japanese byte count as a figure", QStringLiteral("0\u30D0\u30A4\u30C8"), FontWeight::ultraLight, true, {}},
        {"a Japanese date as a figure", QStringLiteral("2026\u5E7412\u670815\u65E5"), FontWeight::ultraLight, true, {}},
        {"a Chinese byte count as a figure", QStringLiteral("0 \u5B57\u8282"), FontWeight::ultraLight, true, {}},
    };
    for (const auto& each : cases) {
        Painted widget({400, 80}, [&each](QPainter& p, const QWidget&) {
            p.setFont(Fonts::system(30, each.weight));
            if (each.tabular) Fonts::drawTabular(p, QPointF(4, 50), each.text);
            else p.drawText(QPointF(4, 50), each.text);
        });
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
        const auto faults = TextFitAudit::check(widget);
        EXPECT_EQ(kinds(faults), each.faults) << each.name << shown(faults);
    }
}

// Text in two sibling widgets that overlap, each fitting its own box, is a fault too;
// the fault names the text, its place in the view and the widget that drew it.
TEST(TextFitAudit, TextOfSiblingsThatOverlapIsFound)
{
    QWidget parent;
    parent.setFixedSize(300, 60);
    const auto line = [](const QString& text) {
        return [text](QPainter& p, const QWidget& w) { p.drawText(w.rect(), Qt::AlignLeft | Qt::AlignVCenter, text); };
    };
    auto* left = new Painted({160, 30}, line(QStringLiteral("Left column")), &parent);
    auto* right = new Painted({160, 30}, line(QStringLiteral("Right column")), &parent);
    left->move(0, 10);
    right->move(40, 12);
    parent.setAttribute(Qt::WA_DontShowOnScreen);
    parent.show();
    const auto faults = TextFitAudit::check(parent);
    ASSERT_EQ(kinds(faults), std::vector<FaultKind>{FaultKind::overlaps}) << shown(faults);
    EXPECT_EQ(faults.front().text, QStringLiteral("Right column"));
    // Its ink, in the view's coordinates: the "R" stands its side bearing in from where it is drawn.
    EXPECT_NEAR(faults.front().textRect.left(), 41, 1.5) << "in the view's coordinates";
    EXPECT_NE(faults.front().describe().find("lies over other text: \"Right column\""), std::string::npos)
        << faults.front().describe();

    // Moved apart, both fit.
    right->move(170, 12);
    EXPECT_TRUE(TextFitAudit::check(parent).empty()) << shown(TextFitAudit::check(parent));
}

// A widget's text is cut where any parent ends, as Qt clips a child to each
// of its parents: a line that fits its own widget but not the parent (or the
// grandparent) it sits in is cut; one a parent hides whole is not drawn.
TEST(TextFitAudit, TextAParentCutsIsFound)
{
    struct Case {
        const char* name;
        QSize parent;    // the parent's size, in a grandparent of 400 × 100 at (0, 0)
        QPoint position; // the line's widget, 300 × 30, in the parent
        QSize grandparent;
        std::vector<FaultKind> faults;
    };
    const std::vector<Case> cases{
        {"the parent holds its whole line", {360, 60}, {10, 10}, {400, 100}, {}},
        {"the parent ends before the line does", {120, 60}, {10, 10}, {400, 100}, {FaultKind::wider}},
        {"the parent ends above the line's foot", {360, 24}, {10, 10}, {400, 100}, {FaultKind::taller}},
        {"the grandparent ends before the line does", {360, 60}, {10, 10}, {100, 100}, {FaultKind::wider}},
        {"the parent hides the line whole", {360, 60}, {10, 70}, {400, 100}, {}},
    };
    for (const Case& c : cases) {
        QWidget grandparent;
        grandparent.setFixedSize(400, 100);
        auto* clipped = new QWidget(&grandparent);
        clipped->setFixedSize(c.grandparent);
        auto* parent = new QWidget(clipped);
        parent->setFixedSize(c.parent);
        auto* line = new Painted({300, 30}, [](QPainter& p, const QWidget& w) {
            p.drawText(w.rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("A line of some words"));
        }, parent);
        line->move(c.position);
        grandparent.setAttribute(Qt::WA_DontShowOnScreen);
        grandparent.show();
        const auto faults = TextFitAudit::check(grandparent);
        EXPECT_EQ(kinds(faults), c.faults) << c.name << shown(faults);
    }
    // A scrolling area's viewport cuts nothing: the line at its edge is scrolled out of sight.
    QScrollArea area;
    area.setFixedSize(320, 60);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    page->setFixedSize(300, 200);
    auto* line = new Painted({300, 30}, [](QPainter& p, const QWidget& w) {
        p.drawText(w.rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("A line of some words"));
    }, page);
    line->move(0, 45);
    area.setWidget(page);
    area.setAttribute(Qt::WA_DontShowOnScreen);
    area.show();
    EXPECT_TRUE(TextFitAudit::check(area).empty()) << shown(TextFitAudit::check(area));
}

// A line cut short with "…" is at fault where the cut falls in its words,
// and fits where it cuts a name the picture holds at the name's end, in a
// line of either direction; a "…" that a text of the catalogs writes (a
// button's "Settings…", the last line of a wrapped "Reading its health…")
// cuts nothing.
TEST(TextFitAudit, AnEllipsisMayCutANameAtItsEndButNoWords)
{
    struct Case {
        const char* name;
        QString drawn;
        std::vector<QString> names;
        Qt::LayoutDirection direction;
        std::vector<FaultKind> faults;
    };
    const QString drive = QStringLiteral("WDC WD40EFRX-68N32N0");
    const std::vector<Case> cases{
        {"a drive's name cut before its message", QStringLiteral("WDC WD40EFRX-\u2026 needs attention"), {drive},
         Qt::LeftToRight, {}},
        {"the same line in a picture that holds no such name", QStringLiteral("WDC WD40EFRX-\u2026 needs attention"), {},
         Qt::LeftToRight, {FaultKind::elided}},
        {"the message cut after the whole name", QStringLiteral("WDC WD40EFRX-68N32N0 needs at\u2026"), {drive},
         Qt::LeftToRight, {FaultKind::elided}},
        {"a name cut inside a word of the message that shares its letters", QStringLiteral("needs WD\u2026"),
         {QStringLiteral("D40")}, Qt::LeftToRight, {FaultKind::elided}},
        {"a name in quotes, in Japanese", QString::fromUtf8("\u300CWDC WD4\u2026\u300D\u306F\u4ECA\u3059\u3050\u5BFE\u5FDC\u304C\u5FC5\u8981\u3067\u3059"),
         {drive}, Qt::LeftToRight, {}},
        {"a Latin name set apart in an Arabic line", QString::fromUtf8("\u2068WDC WD4\u2026\u2069 يحتاج إلى الانتباه"), {drive},
         Qt::RightToLeft, {}},
        {"Arabic words cut", QString::fromUtf8("قرصان آخران · كلاهما بمعلومات محدو\u2026"), {drive}, Qt::RightToLeft,
         {FaultKind::elided}},
        {"a button's own ellipsis", QStringLiteral("Settings\u2026"), {}, Qt::LeftToRight, {}},
        {"the last line of a wrapped text with its own ellipsis", QStringLiteral("its health\u2026"), {}, Qt::LeftToRight, {}},
        {"a button's words cut", QStringLiteral("Share Disk He\u2026"), {}, Qt::LeftToRight, {FaultKind::elided}},
        {"a word that begins as a name does, after other words", QStringLiteral("vor 2 Wo\u2026"), {QStringLiteral("Work")},
         Qt::LeftToRight, {FaultKind::elided}},
        {"a whole name, the words after it cut", QStringLiteral("Macintosh HD\u2026"), {QStringLiteral("Macintosh HD")},
         Qt::LeftToRight, {FaultKind::elided}},
        {"a set's name in capitals, cut before its level", QStringLiteral("RAID2\u2026 \u00B7 ESPEJO"), {QStringLiteral("Raid2TB")},
         Qt::LeftToRight, {}},
        {"a name cut after a list's separator", QStringLiteral("2 TB \u00B7 Macint\u2026"), {QStringLiteral("Macintosh HD")},
         Qt::LeftToRight, {}},
        {"a name cut where a catalog text places it", QStringLiteral("A scan of Macint\u2026"),
         {QStringLiteral("Macintosh HD")}, Qt::LeftToRight, {}},
    };
    for (const auto& each : cases) {
        Painted widget({600, 40}, [&](QPainter& p, const QWidget& w) {
            p.setLayoutDirection(each.direction);
            p.drawText(w.rect(), Qt::AlignLeft | Qt::AlignVCenter, each.drawn);
        });
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.show();
        const auto faults = TextFitAudit::check(widget, each.names);
        EXPECT_EQ(kinds(faults), each.faults) << each.name << shown(faults);
    }
}

// The snapshot run's pictures are checked while a collector is installed,
// each under its name; the names the run's drives hold may be cut.
TEST(TextFitAudit, TheCollectorNamesEachFaultAfterItsPicture)
{
    Painted fits({200, 40}, [](QPainter& p, const QWidget& w) { p.drawText(w.rect(), Qt::AlignLeft, QStringLiteral("Fits")); });
    Painted cut({60, 40}, [](QPainter& p, const QWidget& w) { p.drawText(w.rect(), Qt::AlignLeft, longText); });
    Painted named({200, 40}, [](QPainter& p, const QWidget& w) {
        p.drawText(w.rect(), Qt::AlignLeft, QStringLiteral("Old Pho\u2026 needs a look"));
    });
    SnapshotFolder folder(std::filesystem::path("/nonexistent/never-made"));
    {
        TextFitAudit::Collector collector;
        TextFitAudit::Collector::names([] { return std::vector<QString>{QStringLiteral("Old Photos")}; });
        folder.write(SnapshotFolder::render(fits), "fits");
        folder.write(SnapshotFolder::render(cut), "cut");
        folder.write(SnapshotFolder::render(named), "named");
        EXPECT_EQ(collector.pictures(), 3);
        ASSERT_EQ(collector.faults().size(), 1u);
        EXPECT_EQ(collector.faults().front().rfind("cut: wider than its box", 0), 0u) << collector.faults().front();
    }
    // Without a collector nothing is checked.
    EXPECT_FALSE(SnapshotFolder::render(cut).isNull());
}

// A picture shows what it is named after in words: one whose view draws no
// letter and no figure (a drive that was not found, a view that hid itself)
// or that could not be drawn at all is blank, and fails the run's check.
TEST(TextFitAudit, APictureThatDrawsNoWordsIsBlank)
{
    struct Case {
        const char* name;
        std::function<void(QPainter&, const QWidget&)> paint;
        bool blank;
    };
    const std::vector<Case> cases{
        {"a-word", [](QPainter& p, const QWidget& w) { p.drawText(w.rect(), Qt::AlignLeft, QStringLiteral("Eject")); }, false},
        {"a-figure", [](QPainter& p, const QWidget& w) { p.drawText(w.rect(), Qt::AlignLeft, QStringLiteral("37 %")); }, false},
        {"only-a-surface", [](QPainter& p, const QWidget& w) { p.fillRect(w.rect(), Qt::darkGray); }, true},
        {"only-a-dash", [](QPainter& p, const QWidget& w) { p.drawText(w.rect(), Qt::AlignLeft, QStringLiteral(" \u2014 ")); },
         true},
    };
    SnapshotFolder folder(std::filesystem::path("/nonexistent/never-made"));
    TextFitAudit::Collector collector;
    for (const Case& c : cases) {
        Painted view({160, 40}, c.paint);
        folder.write(SnapshotFolder::render(view), c.name);
    }
    // A picture that could not be drawn at all.
    folder.write(QImage(), "not-drawn");
    std::vector<std::string> blank;
    for (const std::string& fault : collector.faults()) {
        if (fault.find(": draws no words") != std::string::npos) blank.push_back(fault.substr(0, fault.find(':')));
    }
    EXPECT_EQ(blank, (std::vector<std::string>{"only-a-surface", "only-a-dash", "not-drawn"}));
    EXPECT_EQ(collector.faults().size(), blank.size());
}

// A picture asked to show words in one of its parts (a window's page its
// title) is at fault when that part draws none of them, whatever the rest
// of the picture draws (the sidebar names the page too), or is missing.
TEST(TextFitAudit, APartThatDoesNotShowItsWordsIsFound)
{
    const auto words = [](const QString& text) {
        return [text](QPainter& p, const QWidget& w) { p.drawText(w.rect(), Qt::AlignLeft | Qt::TextWordWrap, text); };
    };
    const QString title = QStringLiteral("Writes by app");
    struct Case {
        const char* what;
        QString inPart;
        int partWidth;
        QString beside;
        bool hasPart;
        QString asked;
        bool found;
    };
    const Case cases[] = {
        {"the title in its part", title, 240, title, true, title, false},
        {"an empty part, the title beside it", QString(), 240, title, true, title, true},
        {"another page's title", QStringLiteral("Overview"), 240, title, true, title, true},
        {"no part at all", QString(), 240, title, false, title, true},
        {"a headline wrapped over two lines", QStringLiteral("Your SSD is healthy."), 90, QString(), true,
         QStringLiteral("Your SSD is healthy."), false},
        {"an Arabic headline holding a Latin word", QString::fromUtf8("قرص SSD الخاص بك سليم."), 240, QString(), true,
         QString::fromUtf8("قرص SSD الخاص بك سليم."), false},
    };
    for (const Case& c : cases) {
        QWidget view;
        view.resize(400, 200);
        Painted beside({150, 40}, words(c.beside), &view);
        Painted part({c.partWidth, 120}, words(c.inPart), &view);
        part.move(150, 0);
        const auto fault = TextFitAudit::missing(view, c.hasPart ? &part : nullptr, c.asked);
        EXPECT_EQ(fault.has_value(), c.found) << c.what << (fault ? ": " + fault->describe() : std::string());
        if (fault) {
            EXPECT_EQ(fault->kind, FaultKind::notShown) << c.what;
        }
    }
}
