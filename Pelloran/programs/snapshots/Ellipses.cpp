#include "Pelloran/programs/snapshots/Ellipses.h"

#include "Pelloran/views/kit/LanguageLook.h"

#include "DriveKit/text/DriveKitText.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/Locale.h"
#include "Support/Wording.h"

#include <QtCore/QRegularExpression>

#include <map>
#include <mutex>
#include <utility>

namespace Pelloran {

namespace {

constexpr QChar ellipsis(0x2026);

// The text without the marks of direction, isolates and joiners a view sets
// around a name or inside a value: they draw nothing.
QString plain(const QString& text)
{
    QString shown;
    for (const QChar character : text) {
        if (character.category() != QChar::Other_Format) shown += character;
    }
    return shown;
}

// A placeholder of a catalog text: "%@", "%lld", "%1$@", "%.1f".
const QRegularExpression& placeholder()
{
    static const QRegularExpression pattern(QStringLiteral("%(\\d+\\$)?(@|ll[du]|l?[du]|l?i|\\.\\d+f|f)"));
    return pattern;
}

// What the catalog texts of one language and wording write around a "…" and a name.
struct CatalogWords {
    // The words a text writes before each of its "…", from the last
    // placeholder (or its start) on: "Settings", "Checking its health".
    std::vector<QString> ownEllipses;
    // The words a text writes right before a name it places, from the last
    // placeholder (or its start) on: "Check the health of", "「".
    std::vector<QString> nameLeads;

    void add(const std::string& text)
    {
        const QString written = plain(QString::fromStdString(text));
        qsizetype from = 0;
        for (qsizetype at = written.indexOf(ellipsis); at >= 0; at = written.indexOf(ellipsis, at + 1)) {
            QString before = written.mid(from, at - from);
            const auto last = before.lastIndexOf(placeholder());
            if (last >= 0) before = before.mid(last).remove(placeholder());
            before = before.trimmed();
            if (!before.isEmpty()) ownEllipses.push_back(before);
            from = at + 1;
        }
        from = 0;
        for (auto match = placeholder().globalMatch(written); match.hasNext();) {
            const auto next = match.next();
            if (next.captured(2) == QStringLiteral("@")) {
                const QString lead = written.mid(from, next.capturedStart() - from).trimmed();
                if (!lead.isEmpty()) nameLeads.push_back(lead);
            }
            from = next.capturedEnd();
        }
    }
};

// The catalog texts' words in the running language and wording, gathered once for each.
const CatalogWords& catalogWords()
{
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, CatalogWords> gathered;
    const std::pair<std::string, int> now{Support::Localization::language(),
                                          static_cast<int>(Support::Localization::wording())};
    std::lock_guard lock(mutex);
    const auto found = gathered.find(now);
    if (found != gathered.end()) return found->second;
    CatalogWords words;
    for (const auto& key : texts().keys("en")) words.add(text(key));
    for (const auto& key : DriveKit::texts().keys("en")) words.add(DriveKit::text(key));
    return gathered.emplace(now, std::move(words)).first->second;
}

// A letter of a script written without spaces between its words (Japanese,
// Chinese, Thai), where a drawn run may begin at any letter.
bool writtenWithoutSpaces(QChar character)
{
    const char16_t code = character.unicode();
    return (code >= 0x0E00 && code < 0x0F00) || (code >= 0x3040 && code < 0x3100) || (code >= 0x3400 && code < 0x4DC0) ||
           (code >= 0x4E00 && code < 0xA000) || (code >= 0xFF00 && code < 0xFFF0);
}

// A word starts there: at the text's start, after a sign that is no letter
// or figure, or anywhere in a script written without spaces.
bool startsWord(const QString& text, qsizetype at)
{
    return at == 0 || !text[at - 1].isLetterOrNumber() || writtenWithoutSpaces(text[at]);
}

// The words before a "…" are a catalog text's own: they end with the words
// it writes there, or they are the end of those words from a word's start
// (the last line of a wrapped text).
bool isOwn(const QString& before)
{
    for (const QString& own : catalogWords().ownEllipses) {
        if (before.endsWith(own) && startsWord(before, before.size() - own.size())) return true;
        if (own.endsWith(before) && startsWord(own, own.size() - before.size())) return true;
    }
    return false;
}

// A view placed a name there: at the start of the line, inside an opening
// quote or bracket, after a list's separator (" · ", ", ") or a label's
// colon, or after the words a catalog text writes before a name (or the end
// of them, from a word's start, on the line after a break). A name's first
// letters after any other words (a figure, "vor 2 Wo…") are those words' own.
bool placesAName(const QString& before)
{
    const QString kept = before.trimmed();
    if (kept.isEmpty()) return true;
    const QChar last = kept.back();
    const auto category = last.category();
    if (category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote || last == QLatin1Char('"') ||
        last == QChar(0x00B7) || last == QLatin1Char(',') || last == QChar(0x060C) || last == QChar(0x3001) ||
        last == QChar(0xFF0C) || last == QLatin1Char(':') || last == QChar(0xFF1A)) {
        return true;
    }
    for (const QString& lead : catalogWords().nameLeads) {
        if (kept.endsWith(lead) && startsWord(kept, kept.size() - lead.size())) return true;
        if (lead.endsWith(kept) && startsWord(lead, lead.size() - kept.size())) return true;
    }
    return false;
}

} // namespace

Ellipses::Ellipses(std::vector<QString> names)
{
    for (const QString& name : names) {
        const QString shown = plain(name).trimmed();
        if (shown.isEmpty()) continue;
        names_.push_back(shown);
        // As a caption sets it, in capitals (a RAID set's label).
        if (const QString capitals = LanguageLook::capitals(shown); capitals != shown) names_.push_back(capitals);
    }
}

bool Ellipses::cutWords(const QString& drawn) const
{
    const QString text = plain(drawn);
    for (qsizetype at = text.indexOf(ellipsis); at >= 0; at = text.indexOf(ellipsis, at + 1)) {
        const QString before = text.left(at).trimmed();
        if (before.isEmpty()) return true;
        if (isOwn(before)) continue;
        // The beginning of a name, cut short of its end, where the view
        // placed that name: "Macintosh HD…" in place of "Macintosh HD is
        // healthy" keeps the whole name and cuts the words after it.
        bool name = false;
        for (const QString& each : names_) {
            for (qsizetype length = std::min(each.size() - 1, before.size()); length > 0 && !name; --length) {
                const QString start = each.left(length).trimmed();
                // A view may set a name in capitals (a RAID set's label).
                if (start.isEmpty() || !before.endsWith(start, Qt::CaseInsensitive)) continue;
                const qsizetype from = before.size() - start.size();
                name = startsWord(before, from) && placesAName(before.left(from));
            }
            if (name) break;
        }
        if (!name) return true;
    }
    return false;
}

} // namespace Pelloran
