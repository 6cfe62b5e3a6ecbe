/*
 * Turns PDF syntax into PdfValue trees by recursive descent. PdfReader::next() skips white space,
 * picks a parser by the first character, and comes back through nested() for the contents of
 * arrays and dictionaries. The parsers share the position at_, and each leaves it just past what
 * it read. On broken syntax they move it to the end and return none, so an inner failure also
 * fails the values around it and later calls find nothing more.
 */
#include "Pelloran/rules/sharemodel/PdfValue.h"

#include <cmath>
#include <cstdlib>

namespace Pelloran {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}

// Names, numbers and keywords end at the first character that is not regular, so "/F1(" stops
// before the parenthesis.
bool isRegular(char c) { return !isSpace(c) && !isDelimiter(c); }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A number token: an optional sign, digits and at most one point.
std::optional<double> numberOf(std::string_view token)
{
    if (token.empty()) return std::nullopt;
    // The sign is stepped over here but stays in the token for strtod. "-.5" gives -0.5, while
    // "1.2.3" and "1e5" are refused and become keywords in token().
    std::size_t index = token[0] == '+' || token[0] == '-' ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; index < token.size(); ++index) {
        if (token[index] >= '0' && token[index] <= '9') {
            digits = true;
        } else if (token[index] == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses a lone sign or point, such as "-" or ".".
    if (!digits) return std::nullopt;
    // strtod needs a terminating null, which a string_view does not promise, hence the copy.
    return std::strtod(std::string(token).c_str(), nullptr);
}

// The test for object and generation numbers. Below 1e12 a double holds whole numbers exactly, so
// the cast in objectNumber() loses nothing.
bool isWhole(double value) { return value >= 0 && value < 1e12 && std::floor(value) == value; }

} // namespace

const PdfValue* PdfValue::find(const std::string& key) const
{
    if (kind != Kind::dictionary) return nullptr;
    const auto found = entries.find(key);
    // The pointer leads into this value's own map, so the PdfValue must outlive it.
    return found == entries.end() ? nullptr : &found->second;
}

std::optional<std::int64_t> PdfValue::objectNumber() const
{
    if (kind != Kind::reference) return std::nullopt;
    return static_cast<std::int64_t>(number);
}

void PdfReader::skipSpace()
{
    while (at_ < text_.size()) {
        if (isSpace(text_[at_])) {
            ++at_;
        } else if (text_[at_] == '%') {
            while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
        } else {
            return;
        }
    }
}

bool PdfReader::atEnd()
{
    // Asking moves the reader past white space and comments, so position() may differ afterwards.
    skipSpace();
    return at_ >= text_.size();
}

std::optional<PdfValue> PdfReader::literalString()
{
    PdfValue value;
    value.kind = PdfValue::Kind::string;
    // Counts the opener already met. Balanced parentheses within belong to the text: "(a(b)c)"
    // gives "a(b)c".
    int depth = 1;
    ++at_;
    while (at_ < text_.size()) {
        const char c = text_[at_++];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Returns before the closing parenthesis is added; inner ones fall through to the end
            // of the loop and are kept.
            if (--depth == 0) return value;
        } else if (c == '\\' && at_ < text_.size()) {
            const char escaped = text_[at_++];
            switch (escaped) {
            // In these cases `continue` goes on with the loop over the text, while `break` only
            // leaves the switch for the octal test below.
            case 'n': value.text += '\n'; continue;
            case 'r': value.text += '\r'; continue;
            case 't': value.text += '\t'; continue;
            case 'b': value.text += '\b'; continue;
            case 'f': value.text += '\f'; continue;
            // A backslash at a line's end joins the lines and adds nothing; CR LF counts as one
            // line end.
            case '\r':
                if (at_ < text_.size() && text_[at_] == '\n') ++at_;
                continue;
            case '\n': continue;
            default: break;
            }
            if (escaped >= '0' && escaped <= '7') {
                int code = escaped - '0';
                // Up to three octal digits in all: "\101" gives 64 + 1 = 65, the letter A. Three
                // digits can reach 511, so only the low byte is kept.
                for (int more = 0; more < 2 && at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '7'; ++more) {
                    code = code * 8 + (text_[at_++] - '0');
                }
                value.text += static_cast<char>(code & 0xFF);
                continue;
            }
            // The backslash is dropped and the character kept, so "\(" adds a parenthesis without
            // changing the depth.
            value.text += escaped;
            continue;
        }
        value.text += c;
    }
    at_ = text_.size();
    return std::nullopt;
}

std::optional<PdfValue> PdfReader::hexString()
{
    PdfValue value;
    value.kind = PdfValue::Kind::string;
    ++at_;
    // The first digit of a pair while it waits for its second; -1 when none waits.
    int high = -1;
    while (at_ < text_.size()) {
        const char c = text_[at_++];
        if (c == '>') {
            // A missing last digit counts as 0: "<901FA>" gives the bytes 90, 1F and A0.
            if (high >= 0) value.text += static_cast<char>(high << 4);
            return value;
        }
        if (isSpace(c)) continue;
        const int digit = hexDigit(c);
        if (digit < 0) break;
        if (high < 0) {
            high = digit;
        } else {
            value.text += static_cast<char>((high << 4) | digit);
            high = -1;
        }
    }
    at_ = text_.size();
    return std::nullopt;
}

std::optional<PdfValue> PdfReader::nameValue()
{
    PdfValue value;
    value.kind = PdfValue::Kind::name;
    ++at_;
    while (at_ < text_.size() && isRegular(text_[at_])) {
        const char c = text_[at_++];
        // "#" and two hex digits stand for one byte, so "/A#20B" is the name "A B". Without two
        // such digits the "#" is kept as it is.
        if (c == '#' && at_ + 1 < text_.size() && hexDigit(text_[at_]) >= 0 && hexDigit(text_[at_ + 1]) >= 0) {
            value.text += static_cast<char>((hexDigit(text_[at_]) << 4) | hexDigit(text_[at_ + 1]));
            at_ += 2;
        } else {
            value.text += c;
        }
    }
    return value;
}

// A run of regular characters: a number or a keyword.
std::optional<PdfValue> PdfReader::token()
{
    const std::size_t start = at_;
    while (at_ < text_.size() && isRegular(text_[at_])) ++at_;
    const std::string_view word = text_.substr(start, at_ - start);
    if (word.empty()) {
        // Moving to the end keeps a caller that loops on next() from meeting the same character
        // again.
        at_ = text_.size();
        return std::nullopt;
    }
    PdfValue value;
    if (const auto number = numberOf(word)) {
        value.kind = PdfValue::Kind::number;
        value.number = *number;
    } else if (word == "true" || word == "false") {
        value.kind = PdfValue::Kind::boolean;
        value.number = word == "true" ? 1 : 0;
    } else if (word == "null") {
        value.kind = PdfValue::Kind::null;
    } else {
        value.kind = PdfValue::Kind::keyword;
        value.text = std::string(word);
    }
    return value;
}

std::optional<PdfValue> PdfReader::next(bool references)
{
    skipSpace();
    if (at_ >= text_.size()) return std::nullopt;
    const char c = text_[at_];
    if (c == '(') return literalString();
    if (c == '/') return nameValue();
    // "<<" has to be tested before the single "<" of a hex string.
    if (c == '[' || (c == '<' && at_ + 1 < text_.size() && text_[at_ + 1] == '<')) {
        // Refused past a fixed depth, before the call that would read it: a
        // run of openers would otherwise take the stack one call each.
        if (depth_ >= deepestNesting) {
            at_ = text_.size();
            return std::nullopt;
        }
        ++depth_;
        // Failures come back as an empty value, so the depth is lowered again on that path too.
        // With 64 openers open, the next one is refused.
        auto value = nested(references);
        --depth_;
        return value;
    }
    if (c == '<') return hexString();
    if (c == ')' || c == '>' || c == ']' || c == '{' || c == '}') {
        // A lone closing delimiter or a PostScript brace: read as a keyword of its own.
        PdfValue value;
        value.kind = PdfValue::Kind::keyword;
        value.text = std::string(1, c);
        ++at_;
        return value;
    }
    auto value = token();
    // Only a whole number can begin a reference, so "1.5 0 R" is not tried as one.
    if (!value || !references || !value->is(PdfValue::Kind::number) || !isWhole(value->number)) return value;
    // "n g R": a reference, else the number alone.
    const std::size_t after = at_;
    skipSpace();
    const std::size_t generationStart = at_;
    while (at_ < text_.size() && isRegular(text_[at_])) ++at_;
    const auto generation = numberOf(text_.substr(generationStart, at_ - generationStart));
    if (generation && isWhole(*generation)) {
        skipSpace();
        // The "R" must stand alone, so that a longer word such as "RG" is not cut in two.
        if (at_ < text_.size() && text_[at_] == 'R' && (at_ + 1 >= text_.size() || !isRegular(text_[at_ + 1]))) {
            ++at_;
            // The object number is already in `number`, where objectNumber() looks for it; the
            // generation is not kept.
            value->kind = PdfValue::Kind::reference;
            return value;
        }
    }
    // Gives back what was read ahead: in "[1 2 3]" the 2 is tried as a generation, no "R" follows,
    // and the next call reads it as a number.
    at_ = after;
    return value;
}

// An array or a dictionary, the reader standing at its opener.
std::optional<PdfValue> PdfReader::nested(bool references)
{
    const char c = text_[at_];
    if (c == '<') {
        at_ += 2;
        PdfValue dictionary;
        dictionary.kind = PdfValue::Kind::dictionary;
        for (;;) {
            skipSpace();
            // Looked for before next() is called, which would read a lone ">" as a keyword.
            if (at_ + 1 < text_.size() && text_[at_] == '>' && text_[at_ + 1] == '>') {
                at_ += 2;
                return dictionary;
            }
            auto key = next(references);
            // A key that is not a name fails the whole dictionary, since keys and values could no
            // longer be paired.
            if (!key || !key->is(PdfValue::Kind::name)) break;
            auto item = next(references);
            if (!item) break;
            // When a key comes twice, the later value replaces the earlier.
            dictionary.entries[key->text] = std::move(*item);
        }
        at_ = text_.size();
        return std::nullopt;
    }
    ++at_;
    PdfValue array;
    array.kind = PdfValue::Kind::array;
    for (;;) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return array;
        }
        auto item = next(references);
        // The text ended before "]" or an item was broken; the items read so far are dropped.
        if (!item) break;
        array.items.push_back(std::move(*item));
    }
    at_ = text_.size();
    return std::nullopt;
}

} // namespace Pelloran
