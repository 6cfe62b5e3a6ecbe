#include "Pelloran/views/kit/Fonts.h"

#include "Pelloran/rules/catalog/MonospacedFace.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/kit/Mirror.h"

#include <QtCore/QStringList>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QRawFont>
#include <QtGui/QScreen>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Pelloran {

namespace {

// Point sizes here are device-independent pixels; QFont's points follow the
// screen's logical resolution, so convert once per font.
double fontPointsForPixels(double pixels)
{
    double dpi = 96;
    if (qGuiApp) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
    }
    return pixels * 72.0 / dpi;
}

QFont::Weight qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::ultraLight: return QFont::Thin;
    case FontWeight::light: return QFont::Light;
    case FontWeight::regular: return QFont::Normal;
    case FontWeight::medium: return QFont::Medium;
    case FontWeight::semibold: return QFont::DemiBold;
    case FontWeight::bold: return QFont::Bold;
    }
    return QFont::Normal;
}

QFont make(const char* family, QFont::StyleHint hint, double points, FontWeight weight)
{
    QFont font(QString::fromLatin1(family));
    // Scripts the family lacks are drawn by the running language's faces first.
    font.setFamilies(QStringList{QString::fromLatin1(family)} + LanguageLook::fallbackFamilies());
    font.setStyleHint(hint);
    font.setPointSizeF(fontPointsForPixels(points));
    font.setWeight(qtWeight(weight));
    // Unhinted outlines lay out the same at every scale, so renders match.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Digits keep one width only in texts of alphabets that are drawn letter by
// letter, left to right. Arabic is joined and runs right to left, Devanagari
// and Thai stack marks on their letters: such a text is drawn whole.
bool drawnInCells(const QString& text)
{
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code < 0x0590 || character.isDigit() || (code >= 0x2000 && code < 0x2c00)) continue;
        return false;
    }
    return true;
}

// The text without its direction marks and isolates: a tabular text is
// laid out cell by cell from the left, and a lone format character measures
// as wide as a missing glyph.
QString withoutFormatCharacters(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar character : text) {
        if (character.category() != QChar::Other_Format) kept.append(character);
    }
    return kept;
}

// Whether a text opens a right-to-left isolate (a figure with its unit in a
// right-to-left language, Support::TextDirection::figureWithUnit), once the
// marks and isolates that set it apart as a paragraph are passed.
bool opensRightToLeftRun(const QString& text)
{
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code == 0x2067) return true;
        if (code != 0x200E && code != 0x200F && code != 0x2068) return false;
    }
    return false;
}

// The words of a text (apart by spaces or no-break spaces) in the opposite
// order, each word as it was: a text that reads right to left, placed cell by
// cell from the left ("٤٠ °C" becomes "°C ٤٠", its figure at the right).
QString wordsReversed(const QString& text)
{
    QStringList parts;
    QString word;
    for (const QChar character : text) {
        if (character == QLatin1Char(' ') || character == QChar(0x00A0)) {
            parts.prepend(word);
            parts.prepend(QString(character));
            word.clear();
        } else {
            word.append(character);
        }
    }
    parts.prepend(word);
    return parts.join(QString());
}

// The tracking that many points come to in the running language: the points, or 0.
double tracking(double points) { return appUsesTracking() ? points : 0; }

double widestDigit(const QFontMetricsF& metrics)
{
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

} // namespace

namespace Fonts {

QFont system(double points, FontWeight weight) { return make("Inter", QFont::SansSerif, points, weight); }

// In a language whose script has no monospaced face the "monospaced design"
// is the sans family: its words are drawn by the script's own face either
// way, and the sans family's space keeps them at their own distance.
QFont monospaced(double points, FontWeight weight)
{
    if (!appHasMonospacedFace()) return system(points, weight);
    return make("JetBrains Mono", QFont::Monospace, points, weight);
}

QFont figure() { return system(30, FontWeight::ultraLight); }

QFont mono() { return monospaced(10.5, FontWeight::medium); }

// Letters are spaced only in a language whose script stays whole when spaced
// (`appUsesTracking`): never in Arabic, Devanagari or Thai.
void setTracking(QFont& font, double points) { font.setLetterSpacing(QFont::AbsoluteSpacing, tracking(points)); }

Line line(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    Line measured{metrics.horizontalAdvance(text), metrics.ascent(), metrics.descent()};
    if (text.isEmpty()) return measured;
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine laid = layout.createLine();
    layout.endLayout();
    if (!laid.isValid()) return measured;
    measured.ascent = std::max(measured.ascent, laid.ascent());
    measured.descent = std::max(measured.descent, laid.descent());
    return measured;
}

namespace {

// How many letters and digits of the text the font's own family draws, and how many it lacks.
std::pair<int, int> drawnAndLacking(const QFont& font, const QString& text)
{
    std::pair<int, int> counts{0, 0};
    // The family draws every Latin letter; only other scripts need a look at its faces.
    const bool latin = std::all_of(text.begin(), text.end(), [](QChar character) { return character.unicode() < 0x0250; });
    const QRawFont face = latin ? QRawFont() : QRawFont::fromFont(font);
    for (const char32_t code : text.toUcs4()) {
        if (!QChar::isLetterOrNumber(code) && QChar::category(code) != QChar::Symbol_Other) continue;
        if (latin || face.supportsCharacter(code)) ++counts.first;
        else ++counts.second;
    }
    return counts;
}

} // namespace

bool coversText(const QFont& font, const QString& text) { return drawnAndLacking(font, text).second == 0; }

bool mixesFaces(const QFont& font, const QString& text)
{
    const auto [drawn, lacking] = drawnAndLacking(font, text);
    return drawn > 0 && lacking > 0;
}

QFont oneWeight(const QFont& font, const QString& text)
{
    if (font.weight() >= QFont::Normal || coversText(font, text)) return font;
    QFont regular = font;
    regular.setWeight(QFont::Normal);
    return regular;
}

double tabularWidth(const QFont& font, const QString& shown, double trackingPoints)
{
    const double tracking = Pelloran::tracking(trackingPoints);
    const QString text = withoutFormatCharacters(shown);
    QFont plain = oneWeight(font, text);
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const QFontMetricsF metrics(plain);
    if (!drawnInCells(text)) return metrics.horizontalAdvance(shown);
    const double digit = widestDigit(metrics);
    double width = 0;
    for (const QChar character : text) {
        width += (character.isDigit() ? digit : metrics.horizontalAdvance(character)) + tracking;
    }
    return width;
}

void drawTabular(QPainter& painter, const QPointF& baselineStart, const QString& given, double trackingPoints)
{
    const double tracking = Pelloran::tracking(trackingPoints);
    // The text as the painter's paragraph reads it: a figure with its unit by
    // the one rule for it, whoever joined the two.
    const QString shown = Mirror::drawn(painter, given);
    const QString written = withoutFormatCharacters(shown);
    // Cells are placed from the left: a figure with its unit that reads right
    // to left is placed with its words the other way round.
    const QString text = opensRightToLeftRun(shown) && drawnInCells(written) ? wordsReversed(written) : written;
    QFont plain = oneWeight(painter.font(), text);
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const double width = tabularWidth(plain, text, tracking);
    // In a painter mirrored for a right-to-left layout the figure stays readable.
    Mirror::readable(painter, baselineStart.x(), baselineStart.x() + width, [&] {
        painter.save();
        painter.setFont(plain);
        if (!drawnInCells(text)) {
            painter.drawText(baselineStart, shown);
            painter.restore();
            return;
        }
        const QFontMetricsF metrics(plain, painter.device());
        const double digit = widestDigit(metrics);
        // Cells and runs are placed from the left: each run reads left to
        // right, so a space before a unit stays before it ("129 MB/s") in a
        // right-to-left painter too.
        painter.setLayoutDirection(Qt::LeftToRight);
        // Digits each in a cell of the widest digit's width; the letters
        // between them as one run with the tracking as letter spacing, so
        // a word is one text, its letters never drawn over one another.
        QFont spaced = plain;
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
        double x = baselineStart.x();
        QString run;
        double runStart = x;
        const auto flush = [&] {
            if (run.isEmpty()) return;
            painter.setFont(spaced);
            painter.drawText(QPointF(runStart, baselineStart.y()), run);
            painter.setFont(plain);
            run.clear();
        };
        for (const QChar character : text) {
            const double advance = metrics.horizontalAdvance(character);
            if (character.isDigit()) {
                flush();
                painter.drawText(QPointF(x + (digit - advance) / 2, baselineStart.y()), QString(character));
                x += digit + tracking;
                runStart = x;
            } else {
                if (run.isEmpty()) runStart = x;
                run += character;
                x += advance + tracking;
            }
        }
        flush();
        painter.restore();
    });
}

QFont fittedTo(const QFont& font, const QString& text, double width)
{
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width || width <= 0 || natural <= 0) return font;
    const double full = font.pointSizeF();
    QFont fitted = font;
    for (double size = std::floor(full * width / natural * 4) / 4; size > 1; size -= 0.25) {
        fitted.setPointSizeF(size);
        fitted.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() * size / full);
        if (QFontMetricsF(fitted).horizontalAdvance(text) <= width) break;
    }
    return fitted;
}

} // namespace Fonts

} // namespace Pelloran
