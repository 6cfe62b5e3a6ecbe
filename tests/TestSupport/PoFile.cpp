/*
 * Reads a gettext catalog line by line into entries, so tests see the texts as they stand in the
 * source. The reader builds one entry at a time and keeps a pointer to the string that a bare
 * quoted line continues. Blank lines, some comments and new keywords close the entry, which then
 * becomes the header or joins the list. At the first line it cannot place, it stops with a problem
 * and keeps the entries closed so far.
 */
#include "PoFile.h"

#include <fstream>

namespace TestSupport {

namespace {

// The text of a quoted line ("…" with C escapes), or nothing when it is not one.
std::optional<std::string> quotedText(std::string_view line)
{
    const auto first = line.find('"');
    const auto last = line.rfind('"');
    // A single quote on the line is found by both searches and is no quoted text.
    if (first == std::string_view::npos || last == first) return std::nullopt;
    const std::string_view body = line.substr(first + 1, last - first - 1);
    std::string text;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (body[i] != '\\' || i + 1 == body.size()) {
            text.push_back(body[i]);
            continue;
        }
        switch (body[++i]) {
        case 'n': text.push_back('\n'); break;
        case 't': text.push_back('\t'); break;
        case 'r': text.push_back('\r'); break;
        default: text.push_back(body[i]); break;
        }
    }
    return text;
}

bool startsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

} // namespace

std::string PoFile::pluralForms() const
{
    const std::string name = "Plural-Forms:";
    const auto start = header.find(name);
    if (start == std::string::npos) return {};
    // The header's \n escapes are already newlines here, so the value ends at the first one, or at
    // the end of the header if none follows.
    const auto end = header.find('\n', start);
    std::string value = header.substr(start + name.size(), end == std::string::npos ? std::string::npos : end - start - name.size());
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    return value;
}

PoFile PoFile::read(const std::filesystem::path& path)
{
    PoFile file;
    file.path = path;
    std::ifstream stream(path);
    if (!stream) {
        file.problem = "cannot be read";
        return file;
    }
    PoEntry entry;
    bool started = false;       // the entry has a msgid
    std::string* field = nullptr; // where a continued string goes
    // Closes the entry and resets everything for the next; calling it twice in a row does no harm.
    // Comments that gathered before a blank line without a msgid are dropped.
    const auto finish = [&] {
        if (started) {
            // Only the first entry with an empty key, no context and a text is the header.
            if (entry.key.empty() && !entry.context && file.header.empty() && !entry.forms.empty()) {
                file.header = entry.forms.front();
            } else {
                file.entries.push_back(std::move(entry));
            }
        }
        entry = PoEntry{};
        started = false;
        // `field` pointed into the entry that was just moved or reset.
        field = nullptr;
    };
    std::string line;
    int number = 0;
    while (std::getline(stream, line)) {
        ++number;
        // Files with Windows line ends leave a "\r" that would make a blank line look filled.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) {
            finish();
            continue;
        }
        // A comment after a finished entry's texts starts the next entry.
        if (line.front() == '#' || startsWith(line, "msgctxt ") || (startsWith(line, "msgid ") && started)) {
            // Without a text yet, the entry is still being read, so a comment or msgctxt there
            // does not split it.
            if (started && !entry.forms.empty()) finish();
        }
        if (startsWith(line, "#.")) {
            std::string comment = line.substr(2);
            if (!comment.empty() && comment.front() == ' ') comment.erase(comment.begin());
            if (!entry.comment.empty()) entry.comment += ' ';
            entry.comment += comment;
            continue;
        }
        // The other comment kinds, such as "#:" references and "#~" obsolete entries, are ignored.
        if (line.front() == '#') continue;
        const auto text = quotedText(line);
        if (!text) {
            file.problem = "line " + std::to_string(number) + " is not understood: " + line;
            return file;
        }
        if (startsWith(line, "msgctxt ")) {
            entry.context = *text;
            field = &*entry.context;
        } else if (startsWith(line, "msgid_plural ")) {
            entry.isPlural = true;
            field = nullptr; // the plural key is the key's own in these catalogs
        } else if (startsWith(line, "msgid ")) {
            entry.key = *text;
            entry.line = number;
            started = true;
            field = &entry.key;
        } else if (startsWith(line, "msgstr[")) {
            const auto close = line.find(']');
            const auto index = std::stoul(line.substr(7, close - 7));
            // The index must equal the number of forms so far: after msgstr[0] only msgstr[1]
            // fits. This makes a form's position in `forms` its plural index.
            if (index != entry.forms.size()) {
                file.problem = "line " + std::to_string(number) + ": plural forms out of order";
                return file;
            }
            entry.forms.push_back(*text);
            // Taken anew after each push, since growing the vector can move its strings.
            field = &entry.forms.back();
        } else if (startsWith(line, "msgstr ")) {
            entry.forms.push_back(*text);
            field = &entry.forms.back();
        } else if (line.front() == '"') {
            // A long text often starts as an empty string and is continued here. After
            // msgid_plural there is no field, so its continuation lines are dropped.
            if (field) *field += *text;
        } else {
            file.problem = "line " + std::to_string(number) + " is not understood: " + line;
            return file;
        }
    }
    // The last entry may have no blank line after it.
    finish();
    return file;
}

} // namespace TestSupport
