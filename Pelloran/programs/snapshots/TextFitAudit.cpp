#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/programs/snapshots/Ellipses.h"
#include "Pelloran/programs/snapshots/TextRunRecorder.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/LineBreaks.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>
#include <optional>

namespace Pelloran {

namespace {

using TextRuns::inView;
using TextRuns::nameOf;
using TextRuns::recorded;
using Run = TextRuns::Run;

// How far a run may reach past its box before it is cut visibly: antialiased
// edges and rounding of glyph boxes, in points. Lines are placed on whole
// points while their heights are not, so a paragraph's last line may stand a
// little lower than the heights add up to.
constexpr double slack = 1.0;
constexpr double verticalSlack = 1.5;

bool elided(const QString& text) { return text.contains(QChar(0x2026)); }

// How much tighter than its advances a line may be set: a display figure's
// tracking reaches about 3.5 % of its size.
constexpr double trackingShare = 0.05;

// `next` follows `run` on its line, set closer by tracking: one widget draws
// both in one face on one baseline, and `next` starts before `run` ends by no
// more than the tracking a line may have.
bool trackedOn(const Run& run, const Run& next)
{
    if (run.painter != next.painter || run.font.pointSizeF() != next.font.pointSizeF() ||
        run.font.pixelSize() != next.font.pixelSize()) {
        return false;
    }
    const double size = run.font.pointSizeF() > 0 ? run.font.pointSizeF() : run.font.pixelSize();
    const bool oneBaseline = std::abs(run.inView.top() - next.inView.top()) < 0.5 &&
                             std::abs(run.inView.bottom() - next.inView.bottom()) < 0.5;
    return oneBaseline && next.inView.left() > run.inView.left() &&
           run.inView.right() - next.inView.left() <= size * trackingShare;
}


// One line of a widget's text: the runs it drew side by side on one baseline, in one face.
struct Line {
    const QWidget* painter = nullptr;
    QString widget;
    QFont font;
    QRectF rect; // in the view's coordinates
    QString text;
};

bool sameFace(const QFont& one, const QFont& other)
{
    // A face set in pixels has no point size (both read -1): its pixel size tells it apart.
    return one.families() == other.families() && std::abs(one.pointSizeF() - other.pointSizeF()) < 0.01 &&
           one.pixelSize() == other.pixelSize() && one.weight() == other.weight();
}

std::vector<Line> linesOf(const std::vector<Run>& runs)
{
    std::vector<Line> lines;
    for (const Run& run : runs) {
        if (!lines.empty()) {
            Line& last = lines.back();
            const double middle = run.inView.center().y();
            if (last.painter == run.painter && sameFace(last.font, run.font) && middle > last.rect.top() &&
                middle < last.rect.bottom() && run.inView.left() >= last.rect.right() - slack) {
                last.text += run.text;
                last.rect |= run.inView;
                continue;
            }
        }
        lines.push_back({run.painter, run.widget, run.font, run.inView, run.text});
    }
    return lines;
}

// The line stands straight under the one before it, as the next line of one paragraph does.
bool continues(const Line& before, const Line& line)
{
    if (before.painter != line.painter || !sameFace(before.font, line.font)) return false;
    const double height = before.rect.height();
    const double gap = line.rect.top() - before.rect.bottom();
    return line.rect.top() > before.rect.top() + height / 2 && gap < height * 0.6 &&
           line.rect.left() < before.rect.right() && line.rect.right() > before.rect.left();
}

// The text without the word joiners that hold a value together, and without spaces at its ends.
QString plain(const QString& text)
{
    QString shown = text;
    shown.remove(QChar(0x2060));
    return shown.trimmed();
}

bool isRangeDash(QChar character)
{
    const char16_t code = character.unicode();
    return code == u'-' || code == u'~' || code == 0x2013 || code == 0x2014 || code == 0x301C || code == 0xFF5E;
}

// A figure's unit, or what it counts, at the start of a line: a percent or
// degree sign, a unit of bytes, speed or time as the ten languages write
// them ("GB", "Go", "ans", "años", "Jahre"), a thing the application counts
// ("erreur", "Fehler", "drives"), or a Japanese or Chinese letter right after
// the figure ("20" over "年").
bool startsWithUnit(const QString& line)
{
    if (line.isEmpty()) return false;
    if (line.front() == QLatin1Char('%') || line.front() == QChar(0x00B0) || LineBreaks::isHanOrKana(line.front())) return true;
    static const QStringList units = QStringLiteral(
        "B kB KB MB GB TB PB o ko Ko Mo Go To Po MB/s GB/s Gb/s Mo/s Go/s Gbit/s h min s ms "
        "year years month months day days hour hours minute minutes "
        "Jahr Jahre Jahren Monat Monate Monaten Tag Tage Tagen Stunde Stunden Minute Minuten "
        "an ans mois jour jours heure heures "
        "año años mes meses día días hora horas minuto minutos "
        "error errors drive drives erreur erreurs disque disques Fehler Laufwerk Laufwerke errores disco discos "
        "\u0935\u0930\u094D\u0937 \u0938\u093E\u0932 \u0E1B\u0E35 \u0633\u0646\u0629 \u0633\u0646\u0648\u0627\u062A")
        .split(QLatin1Char(' '));
    qsizetype end = 0;
    while (end < line.size() && !line[end].isSpace() && line[end] != QLatin1Char(',') && line[end] != QLatin1Char('.') &&
           line[end] != QChar(0x00B7)) {
        ++end;
    }
    return units.contains(line.left(end));
}

// A line ending in a figure: its last digit, then at most a "+".
bool endsWithFigure(const QString& line)
{
    qsizetype end = line.size();
    if (end > 0 && line[end - 1] == QLatin1Char('+')) --end;
    return end > 0 && line[end - 1].isDigit();
}

// Where the break between two lines of a paragraph falls inside a value.
bool breaksInsideValue(const QString& before, const QString& after)
{
    if (before.isEmpty() || after.isEmpty()) return false;
    const bool cutRange = before.size() >= 2 && isRangeDash(before.back()) && before[before.size() - 2].isDigit() &&
                          after.front().isDigit();
    return cutRange || (endsWithFigure(before) && startsWithUnit(after));
}

} // namespace

std::string TextFitAudit::Fault::describe() const
{
    const auto box4 = [](const QRectF& rect) {
        return QStringLiteral("[%1, %2 %3×%4]")
            .arg(rect.x(), 0, 'f', 1)
            .arg(rect.y(), 0, 'f', 1)
            .arg(rect.width(), 0, 'f', 1)
            .arg(rect.height(), 0, 'f', 1);
    };
    QString line;
    switch (kind) {
    case Kind::wider: line = QStringLiteral("wider than its box"); break;
    case Kind::taller: line = QStringLiteral("taller than its box"); break;
    case Kind::elided: line = QStringLiteral("cut short with \"\u2026\" in its words"); break;
    case Kind::overlaps: line = QStringLiteral("lies over other text"); break;
    case Kind::brokenValue: line = QStringLiteral("breaks inside a value"); break;
    case Kind::loneLetter: line = QStringLiteral("leaves one letter alone on its line"); break;
    case Kind::mixedWeights: line = QStringLiteral("mixes a light face with a regular one"); break;
    case Kind::notShown:
        return (QStringLiteral("shows no \"") + text + QStringLiteral("\" where it should stand, in ") + widget)
            .toStdString();
    case Kind::noWords: return (QStringLiteral("draws no words, in ") + widget).toStdString();
    }
    const bool broken = kind == Kind::brokenValue || kind == Kind::loneLetter;
    line += QStringLiteral(": \"") + text + QStringLiteral("\" ") + box4(textRect) +
            (kind == Kind::overlaps ? QStringLiteral(" over ") : broken ? QStringLiteral(" under ") : QStringLiteral(" in ")) +
            box4(box) +
            QStringLiteral(", drawn by ") + widget;
    return line.toStdString();
}

std::vector<TextFitAudit::Drawn> TextFitAudit::drawn(QWidget& widget)
{
    std::vector<Drawn> texts;
    for (const Run& run : recorded(widget)) texts.push_back({run.text, run.inView, run.font, run.rightToLeft});
    return texts;
}

namespace {

// The letters and figures of a text, without spaces, punctuation and marks of direction.
QString lettersOf(const QString& text)
{
    QString letters;
    for (const QChar character : text) {
        if (character.isLetterOrNumber() || character.isMark()) letters += character;
    }
    return letters;
}

} // namespace

std::optional<TextFitAudit::Fault> TextFitAudit::missing(QWidget& view, const QWidget* part, const QString& words)
{
    Fault fault;
    fault.kind = Fault::Kind::notShown;
    fault.text = words;
    fault.widget = part ? nameOf(part) : QStringLiteral("no part: none is built");
    if (!part) return fault;
    fault.box = inView(view, part, QRectF(part->rect()));
    QString drawnThere;
    for (const Run& run : recorded(view)) {
        if (run.painter == part || part->isAncestorOf(run.painter)) drawnThere += lettersOf(run.text);
    }
    for (const QString& word : words.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const QString letters = lettersOf(word);
        if (!letters.isEmpty() && !drawnThere.contains(letters)) return fault;
    }
    return std::nullopt;
}

namespace {

std::vector<TextFitAudit::Fault> faultsOf(const std::vector<Run>& runs, const Ellipses& ellipses);

} // namespace

std::vector<TextFitAudit::Fault> TextFitAudit::check(QWidget& widget, const std::vector<QString>& names)
{
    return faultsOf(recorded(widget), Ellipses(names));
}

namespace {

// A picture of a view that drew no letter and no figure shows nothing of what
// it is named after: its drive, page or state was not found, or the view hid itself.
std::optional<TextFitAudit::Fault> wordlessOf(QWidget& view, const std::vector<Run>& runs)
{
    const bool words = std::any_of(runs.begin(), runs.end(), [](const Run& run) { return !lettersOf(run.text).isEmpty(); });
    if (words) return std::nullopt;
    TextFitAudit::Fault fault;
    fault.kind = TextFitAudit::Fault::Kind::noWords;
    fault.widget = nameOf(&view);
    fault.box = QRectF(QPointF(0, 0), QSizeF(view.size()));
    return fault;
}

} // namespace

std::optional<TextFitAudit::Fault> TextFitAudit::wordless(QWidget& view) { return wordlessOf(view, recorded(view)); }

namespace {

// The run's text with the words it follows on its line when it opens with
// "…": a face that lacks the sign (a Japanese one, an Arabic one) leaves it
// to a run of its own, after the words in reading order, which stand on its
// left in a left-to-right line and on its right in a right-to-left one.
QString withWordsBefore(const std::vector<Run>& runs, const Run& run)
{
    QString opening = run.text;
    opening.removeIf([](QChar character) { return character.category() == QChar::Other_Format; });
    if (!opening.trimmed().startsWith(QChar(0x2026))) return run.text;
    const Run* before = nullptr;
    double nearest = slack * 3;
    for (const Run& other : runs) {
        if (&other == &run || other.painter != run.painter) continue;
        const double middle = other.inView.center().y();
        if (middle < run.inView.top() || middle > run.inView.bottom()) continue;
        const double gap = run.rightToLeft ? other.inView.left() - run.inView.right() : run.inView.left() - other.inView.right();
        if (std::abs(gap) < nearest) {
            nearest = std::abs(gap);
            before = &other;
        }
    }
    return before ? before->text + run.text : run.text;
}

std::vector<TextFitAudit::Fault> faultsOf(const std::vector<Run>& runs, const Ellipses& ellipses)
{
    using Fault = TextFitAudit::Fault;
    std::vector<Fault> faults;
    // A run fits when its ink does: its line box may reach past its box
    // (a display figure set in a tall face, a fallback face's taller line),
    // what is drawn may not. A run cut short with "…" is at fault where the
    // cut falls in its words.
    for (const auto& run : runs) {
        if (run.ink.isEmpty()) continue;
        const QRectF& ink = run.ink;
        const QRectF& box = run.box;
        Fault fault;
        fault.text = run.text;
        fault.widget = run.widget;
        fault.textRect = run.inkInView;
        fault.box = box.translated(run.inView.topLeft() - run.inWidget.topLeft());
        const bool wider = ink.left() < box.left() - slack || ink.right() > box.right() + slack;
        const bool taller = ink.top() < box.top() - verticalSlack || ink.bottom() > box.bottom() + verticalSlack;
        if (elided(run.text) && ellipses.cutWords(withWordsBefore(runs, run))) {
            fault.kind = Fault::Kind::elided;
            fault.text = withWordsBefore(runs, run);
            faults.push_back(fault);
        } else if (wider && !elided(run.text)) {
            fault.kind = Fault::Kind::wider;
            faults.push_back(fault);
        } else if (taller) {
            fault.kind = Fault::Kind::taller;
            faults.push_back(fault);
        }
    }
    // Runs that lie on each other: their ink shares more than a third of the
    // lower one's height and more than a point across, and so do their
    // places on their lines (neighbours on one line, whose letters' ink
    // reaches a little past their advances, touch without lying on each
    // other; a tall face's line over the line under it holds no ink there).
    // The same text at the same place (a glow drawn under its text) is one
    // run, and so is a line set tighter than its letters' advances (a display
    // figure's tabular cells).
    for (std::size_t i = 0; i < runs.size(); ++i) {
        for (std::size_t j = i + 1; j < runs.size(); ++j) {
            const QRectF& one = runs[i].inkInView;
            const QRectF& other = runs[j].inkInView;
            const QRectF shared = one.intersected(other);
            if (shared.isEmpty() || shared.width() <= slack) continue;
            if (runs[i].inView.intersected(runs[j].inView).width() <= slack) continue;
            if (trackedOn(runs[i], runs[j]) || trackedOn(runs[j], runs[i])) continue;
            if (shared.height() < std::min(one.height(), other.height()) / 3) continue;
            if (runs[i].text == runs[j].text && std::abs(runs[i].inView.left() - runs[j].inView.left()) < 2 &&
                std::abs(runs[i].inView.top() - runs[j].inView.top()) < 2) {
                continue;
            }
            Fault fault;
            fault.kind = Fault::Kind::overlaps;
            fault.text = runs[j].text;
            fault.widget = runs[j].widget;
            fault.textRect = other;
            fault.box = one;
            faults.push_back(fault);
        }
    }
    const auto lines = linesOf(runs);
    for (const Line& line : lines) {
        if (line.font.weight() >= QFont::Normal || !Fonts::mixesFaces(line.font, line.text)) continue;
        Fault fault;
        fault.kind = Fault::Kind::mixedWeights;
        fault.text = line.text;
        fault.widget = line.widget;
        fault.textRect = line.rect;
        fault.box = line.rect;
        faults.push_back(fault);
    }
    // Breaks between the lines of a paragraph.
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const Line& before = lines[index - 1];
        const Line& line = lines[index];
        if (!continues(before, line)) continue;
        const QString above = plain(before.text);
        const QString shown = plain(line.text);
        std::optional<Fault::Kind> kind;
        if (breaksInsideValue(above, shown)) kind = Fault::Kind::brokenValue;
        else if (LineBreaks::holdsOneLetter(shown)) kind = Fault::Kind::loneLetter;
        if (!kind) continue;
        Fault fault;
        fault.kind = *kind;
        fault.text = above + QStringLiteral(" | ") + shown;
        fault.widget = line.widget;
        fault.textRect = line.rect;
        fault.box = before.rect;
        faults.push_back(fault);
    }
    return faults;
}

} // namespace

std::vector<TextFitAudit::Fault> TextFitAudit::check(QSize size, const std::function<void(QPainter&)>& paint,
                                                     const std::vector<QString>& names)
{
    return faultsOf(recorded(size, paint), Ellipses(names));
}

namespace {

TextFitAudit::Collector* current = nullptr;

} // namespace

TextFitAudit::Collector::Collector() : previous_(current) { current = this; }

TextFitAudit::Collector::~Collector() { current = previous_; }

void TextFitAudit::Collector::names(std::function<std::vector<QString>()> names)
{
    if (current) current->names_ = std::move(names);
}

namespace {

Ellipses ellipsesOf(const std::function<std::vector<QString>()>& names) { return Ellipses(names ? names() : std::vector<QString>{}); }

} // namespace

void TextFitAudit::Collector::rendered(QWidget& widget)
{
    if (!current) return;
    const auto runs = recorded(widget);
    auto found = faultsOf(runs, ellipsesOf(current->names_));
    current->pending_.insert(current->pending_.end(), found.begin(), found.end());
    if (auto blank = wordlessOf(widget, runs)) current->pending_.push_back(std::move(*blank));
}

void TextFitAudit::Collector::notDrawn(const std::string& picture)
{
    if (!current) return;
    Fault fault;
    fault.kind = Fault::Kind::noWords;
    fault.widget = QStringLiteral("no view: the picture could not be drawn");
    current->pending_.push_back(std::move(fault));
    named(picture);
}

void TextFitAudit::Collector::painted(QSize size, const std::function<void(QPainter&)>& paint)
{
    if (!current) return;
    auto found = faultsOf(recorded(size, paint), ellipsesOf(current->names_));
    current->pending_.insert(current->pending_.end(), found.begin(), found.end());
}

void TextFitAudit::Collector::expectShown(QWidget& view, const QWidget* part, const QString& words)
{
    if (!current) return;
    if (auto fault = missing(view, part, words)) current->pending_.push_back(std::move(*fault));
}

bool TextFitAudit::Collector::named(const std::string& picture)
{
    if (!current) return false;
    ++current->pictures_;
    const bool holdsFault = !current->pending_.empty();
    for (const auto& fault : current->pending_) current->faults_.push_back(picture + ": " + fault.describe());
    current->pending_.clear();
    return holdsFault;
}

} // namespace Pelloran
