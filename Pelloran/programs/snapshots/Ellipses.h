#pragma once

#include <QtCore/QString>

#include <vector>

namespace Pelloran {

// What a "…" in drawn text is. A text's own, where a catalog text of the
// running language writes it after the same words ("Settings…", "Checking
// its health…", or the last line of such a text wrapped); a name cut at its
// end, where the letters before it, from the start of a word, begin one of
// the names a picture holds and stop short of its end (a drive's, a
// volume's, an app's: names are not ours to word, and give way where a line
// is short of room), and that name stands where a view places a name (the
// line's start, in quotes, after a list's separator, after the words a
// catalog text writes before a name); else words cut short, which no
// picture may show: a line of words gives way in its name or wraps, never
// in its message.
class Ellipses {
public:
    explicit Ellipses(std::vector<QString> names = {});

    // The run of text, as drawn (its characters in logical order, marks of
    // direction and joiners included), holds a "…" that cuts words.
    bool cutWords(const QString& drawn) const;

private:
    std::vector<QString> names_;
};

} // namespace Pelloran
