#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Pelloran {

// A line of the language's words that holds a name it does not word, a
// drive's model or a volume's label ("WDC WD40EFRX-68N32N0 needs
// attention"): the words before the name, the name, and the words after it,
// kept apart. A view short of room shortens the name, at its end, and keeps
// every word of the message; it never cuts the message to keep the name.
struct NamedSentence {
    std::string before;
    std::string name; // empty in a line of words alone
    std::string after;

    // A line of words alone, with no name to give way.
    static NamedSentence words(std::string text);

    // The line with the name as shown (whole, or shortened by a view), set
    // into the words as a name is: in a right-to-left language a name of
    // left-to-right letters is a run of its own direction.
    std::string with(std::string_view shownName) const;
    // The whole line.
    std::string text() const { return with(name); }

    bool operator==(const NamedSentence&) const = default;
};

// The line `fill` makes of a text argument standing for the name (a plural
// text, a text of several arguments), the name kept apart from its words.
NamedSentence namedSentence(const std::function<std::string(const std::string& name)>& fill, const std::string& name);
// The catalog text `key` with its one text placeholder filled by `name`, as
// `formatted` fills it, the name kept apart from the words.
NamedSentence namedSentence(std::string_view key, const std::string& name);

} // namespace Pelloran
