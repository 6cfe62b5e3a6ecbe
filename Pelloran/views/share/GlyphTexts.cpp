#include "Pelloran/views/share/GlyphTexts.h"

#include <QtGui/QGlyphRun>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>

#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace Pelloran::GlyphTexts {

namespace {

// One glyph of the laid-out line.
struct Laid {
    QRawFont font;
    quint32 index = 0;
    QPointF origin;
};

using Key = std::tuple<long long, long long, quint32>;

Key keyOf(const QPointF& origin, quint32 index)
{
    return {std::llround(origin.x() * 1024), std::llround(origin.y() * 1024), index};
}

// The letters with the marks that draw nothing (direction isolates,
// joiners) left out: a copied text holds what a reader sees.
std::u16string visible(const QString& letters)
{
    std::u16string text;
    for (const QChar letter : letters) {
        if (letter.category() != QChar::Other_Format) text += static_cast<char16_t>(letter.unicode());
    }
    return text;
}

// For each glyph of the font, the lowest code point of the Basic Multilingual
// Plane that its map gives it, as the PDF writer names the glyph; made once a
// font and size, for the few a document uses (main thread only).
const std::unordered_map<quint32, char16_t>& namesOf(const QRawFont& font)
{
    static std::vector<std::pair<QRawFont, std::unordered_map<quint32, char16_t>>> known;
    for (const auto& [kept, names] : known) {
        if (kept == font) return names;
    }
    if (known.size() >= 64) known.clear();
    QString every;
    every.reserve(0x10000);
    for (char32_t code = 1; code < 0x10000; ++code) {
        every += (code >= 0xD800 && code < 0xE000) ? QChar(0) : QChar(static_cast<char16_t>(code));
    }
    std::vector<quint32> indexes(static_cast<std::size_t>(every.size()));
    int count = static_cast<int>(indexes.size());
    std::unordered_map<quint32, char16_t> names;
    if (font.glyphIndexesForChars(every.constData(), static_cast<int>(every.size()), indexes.data(), &count)) {
        for (int index = 0; index < count; ++index) {
            const char16_t code = every[index].unicode();
            if (code != 0 && indexes[static_cast<std::size_t>(index)] != 0) names.try_emplace(indexes[static_cast<std::size_t>(index)], code);
        }
    }
    known.emplace_back(font, std::move(names));
    return known.back().second;
}

// Sets of letters and glyphs joined as one letter's glyphs are met.
class Clusters {
public:
    explicit Clusters(std::size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0); }
    std::size_t root(std::size_t node)
    {
        while (parent_[node] != node) node = parent_[node] = parent_[parent_[node]];
        return node;
    }
    void join(std::size_t a, std::size_t b) { parent_[root(a)] = root(b); }

private:
    std::vector<std::size_t> parent_;
};

// The letters of one cluster, in the text's order, shared out among its glyphs (in reading order).
void shareOut(const QString& run, const std::vector<int>& letters, const std::vector<std::size_t>& glyphs,
              const std::vector<Laid>& laid, std::vector<std::u16string>& texts)
{
    // A letter: one unit, or a surrogate pair.
    std::vector<QString> units;
    for (const int letter : letters) {
        if (run[letter].isLowSurrogate() && !units.empty() && units.back().size() == 1 && units.back()[0].isHighSurrogate()) {
            units.back() += run[letter];
        } else {
            units.push_back(QString(run[letter]));
        }
    }
    QString whole;
    for (const QString& unit : units) whole += unit;
    if (glyphs.size() == 1) {
        texts[glyphs.front()] = visible(whole);
        return;
    }
    std::vector<bool> taken(units.size(), false);
    std::vector<std::optional<std::size_t>> own(glyphs.size());
    for (std::size_t member = 0; member < glyphs.size(); ++member) {
        const Laid& glyph = laid[glyphs[member]];
        for (std::size_t unit = 0; unit < units.size(); ++unit) {
            if (taken[unit]) continue;
            const auto indexes = glyph.font.glyphIndexesForString(units[unit]);
            if (indexes.size() == 1 && indexes.front() == glyph.index) {
                own[member] = unit;
                taken[unit] = true;
                break;
            }
        }
    }
    QString rest;
    for (std::size_t unit = 0; unit < units.size(); ++unit) {
        if (!taken[unit]) rest += units[unit];
    }
    std::vector<QString> shared(glyphs.size());
    bool restGiven = rest.isEmpty();
    for (std::size_t member = 0; member < glyphs.size(); ++member) {
        if (own[member]) {
            shared[member] = units[*own[member]];
        } else if (!restGiven) {
            shared[member] = rest;
            restGiven = true;
        }
    }
    for (std::size_t member = 0; member < glyphs.size(); ++member) texts[glyphs[member]] = visible(shared[member]);
}

} // namespace

std::vector<Glyph> of(const QString& run, const QFont& font, bool rightToLeft, QPaintDevice* device)
{
    QTextLayout layout(run, font, device);
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return {};
    }
    line.setLineWidth(1e6);
    layout.endLayout();
    const QPointF start(line.naturalTextRect().left(), line.y() + line.ascent());

    // Every glyph of the line. The line gives its runs of one font from its
    // left, and each run's glyphs in reading order (right to left in a
    // right-to-left run).
    std::vector<Laid> laid;
    std::map<Key, std::size_t> byKey;
    const auto runs = line.glyphRuns();
    for (qsizetype index = 0; index < runs.size(); ++index) {
        const QGlyphRun& glyphRun = runs[rightToLeft ? runs.size() - 1 - index : index];
        const auto indexes = glyphRun.glyphIndexes();
        const auto positions = glyphRun.positions();
        for (qsizetype glyph = 0; glyph < indexes.size() && glyph < positions.size(); ++glyph) {
            const QPointF origin = positions[glyph] - start;
            if (byKey.try_emplace(keyOf(origin, indexes[glyph]), laid.size()).second) {
                laid.push_back(Laid{glyphRun.rawFont(), indexes[glyph], origin});
            }
        }
    }

    // Each letter joined to the glyphs the line gives for it.
    const auto letterCount = static_cast<std::size_t>(run.size());
    Clusters clusters(letterCount + laid.size());
    std::vector<bool> drawn(letterCount, false);
    for (int letter = 0; letter < run.size(); ++letter) {
        for (const QGlyphRun& glyphRun : layout.glyphRuns(letter, 1)) {
            const auto indexes = glyphRun.glyphIndexes();
            const auto positions = glyphRun.positions();
            for (qsizetype glyph = 0; glyph < indexes.size() && glyph < positions.size(); ++glyph) {
                const auto found = byKey.find(keyOf(positions[glyph] - start, indexes[glyph]));
                if (found == byKey.end()) continue;
                clusters.join(static_cast<std::size_t>(letter), letterCount + found->second);
                drawn[static_cast<std::size_t>(letter)] = true;
            }
        }
    }
    std::map<std::size_t, std::pair<std::vector<int>, std::vector<std::size_t>>> byCluster;
    for (int letter = 0; letter < run.size(); ++letter) {
        if (drawn[static_cast<std::size_t>(letter)]) byCluster[clusters.root(static_cast<std::size_t>(letter))].first.push_back(letter);
    }
    for (std::size_t glyph = 0; glyph < laid.size(); ++glyph) byCluster[clusters.root(letterCount + glyph)].second.push_back(glyph);

    std::vector<std::u16string> texts(laid.size());
    for (const auto& [root, cluster] : byCluster) {
        if (!cluster.first.empty() && !cluster.second.empty()) shareOut(run, cluster.first, cluster.second, laid, texts);
    }
    std::vector<Glyph> glyphs;
    for (std::size_t index = 0; index < laid.size(); ++index) {
        const auto& names = namesOf(laid[index].font);
        const auto name = names.find(laid[index].index);
        glyphs.push_back(Glyph{laid[index].origin, texts[index], name == names.end() ? char16_t(0) : name->second});
    }
    return glyphs;
}

} // namespace Pelloran::GlyphTexts
