#include "Pelloran/views/kit/NameGivesWay.h"

#include <QtCore/QTextBoundaryFinder>

#include <vector>

namespace Pelloran {

namespace {

// Where the name may be cut: between its letters as a reader sees them (a
// letter with its marks, a cluster of Thai or Devanagari, never inside one).
std::vector<qsizetype> letterEnds(const QString& name)
{
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) ends.push_back(at);
    return ends;
}

// The line with the name's first letters up to `end`, then "…".
QString shortened(const NamedSentence& sentence, const QString& name, qsizetype end)
{
    const QString kept = name.left(end).trimmed() + QChar(0x2026);
    return QString::fromStdString(sentence.with(kept.toStdString()));
}

} // namespace

QString nameGivesWay(const NamedSentence& sentence, const std::function<bool(const QString& line)>& fits)
{
    const QString whole = QString::fromStdString(sentence.text());
    if (sentence.name.empty() || fits(whole)) return whole;
    const QString name = QString::fromStdString(sentence.name);
    const auto ends = letterEnds(name);
    if (ends.size() < 2) return whole;
    // The most letters, short of all of them, with which the line fits.
    std::size_t low = 0;                 // fits, or is the least the name keeps
    std::size_t high = ends.size() - 1;  // all but the last letter: the most a cut name keeps
    if (fits(shortened(sentence, name, ends[high]))) return shortened(sentence, name, ends[high]);
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        if (fits(shortened(sentence, name, ends[middle]))) low = middle;
        else high = middle;
    }
    return shortened(sentence, name, ends[low]);
}

} // namespace Pelloran
