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

// The words a catalog text writes before each of its "…", from the last
// placeholder (or its start) on: "Settings", "Checking its health".
void addOwnEllipses(const std::string& text, std::vector<QString>& into)
{
    static const QRegularExpression placeholder(QStringLiteral("%(\\d+\\$)?(@|ll[du]|l?[du]|l?i|\\.\\d+f|f)"));
    const QString written = plain(QString::fromStdString(text));
    qsizetype from = 0;
    for (qsizetype at = written.indexOf(ellipsis); at >= 0; at = written.indexOf(ellipsis, at + 1)) {
        QString before = written.mid(from, at - from);
        const auto last = before.lastIndexOf(placeholder);
        if (last >= 0) before = before.mid(last).remove(placeholder);
        before = before.trimmed();
        if (!before.isEmpty()) into.push_back(before);
        from = at + 1;
    }
}

// Every catalog text's own ellipses in the running language and wording,
// gathered once for each.
const std::vector<QString>& ownEllipses()
{
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, std::vector<QString>> gathered;
    const std::pair<std::string, int> now{Support::Localization::language(),
                                          static_cast<int>(Support::Localization::wording())};
    std::lock_guard lock(mutex);
    const auto found = gathered.find(now);
    if (found != gathered.end()) return found->second;
    std::vector<QString> stems;
    for (const auto& key : texts().keys("en")) {
        const std::string shown = text(key);
        if (shown.find("\u2026") != std::string::npos) addOwnEllipses(shown, stems);
    }
    for (const auto& key : DriveKit::texts().keys("en")) {
        const std::string shown = DriveKit::text(key);
        if (shown.find("\u2026") != std::string::npos) addOwnEllipses(shown, stems);
    }
    return gathered.emplace(now, std::move(stems)).first->second;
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
    for (const QString& own : ownEllipses()) {
        if (before.endsWith(own) && startsWord(before, before.size() - own.size())) return true;
        if (own.endsWith(before) && startsWord(own, own.size() - before.size())) return true;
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
        // The beginning of a name, from a word's start, cut at its end.
        bool name = false;
        for (const QString& each : names_) {
            for (qsizetype length = std::min(each.size(), before.size()); length > 0 && !name; --length) {
                const QString start = each.left(length).trimmed();
                if (!start.isEmpty() && before.endsWith(start) && startsWord(before, before.size() - start.size())) {
                    name = true;
                }
            }
            if (name) break;
        }
        if (!name) return true;
    }
    return false;
}

} // namespace Pelloran
