/*
 * Carries out the document's text operations with ICU. UTF-8 input is decoded into a UTF-16
 * string, worked on by UTF-16 offsets and, where text is returned, encoded again. Decoding
 * replaces ill-formed bytes with U+FFFD, so the comparison checks validity before it decodes.
 * Splitting and first-letter casing share one walk over character boundaries, and case changes use
 * the root locale, so the user's language does not affect them.
 */
#include "DriveKit/document/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace DriveKit::UnicodeText {

namespace {

bool isValidUTF8(std::string_view text)
{
    // The offsets below are 32-bit, so a longer text is refused before its size is narrowed.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        // Moves offset past the sequence it reads and sets c negative when that sequence is
        // ill-formed.
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) return false;
    }
    return true;
}

icu::UnicodeString unicode(std::string_view text)
{
    // Longer texts than 2^31 bytes cannot be held; a document never carries one.
    const auto length = static_cast<std::int32_t>(
        std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length));
}

std::string utf8(const icu::UnicodeString& text)
{
    // toUTF8String appends to its target, so it has to start empty.
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Calls `each` with the start and limit (UTF-16 offsets) of every character.
template <class Each>
void forEachCharacter(const icu::UnicodeString& text, Each each)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) {
        // Without break data every code point counts as a character.
        for (std::int32_t start = 0; start < text.length();) {
            // Steps by whole code points, so a surrogate pair is never cut in two.
            const std::int32_t limit = text.moveIndex32(start, 1);
            each(start, limit);
            start = limit;
        }
        return;
    }
    // The iterator reads from this string while it walks, so the callback must not change it.
    breaks->setText(text);
    std::int32_t start = breaks->first();
    // The limit of one character is the start of the next. For an empty text the first call
    // already returns DONE and the callback is not run.
    for (std::int32_t limit = breaks->next(); limit != icu::BreakIterator::DONE; limit = breaks->next()) {
        each(start, limit);
        start = limit;
    }
}

} // namespace

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    // Besides saving work, this is the one way a text that is not valid UTF-8 can be equal to
    // another.
    if (a == b) return true;
    // Without this check, different bad bytes would all decode to U+FFFD and could compare equal.
    if (!isValidUTF8(a) || !isValidUTF8(b)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || !nfd) return false;
    // ICU calls do nothing once status holds a failure, so the single check after both calls
    // covers them; a failure counts as not equal.
    const icu::UnicodeString left = nfd->normalize(unicode(a), status);
    const icu::UnicodeString right = nfd->normalize(unicode(b), status);
    return U_SUCCESS(status) && left == right;
}

std::string trimmed(std::string_view text)
{
    const icu::UnicodeString whole = unicode(text);
    std::int32_t start = 0;
    std::int32_t limit = whole.length();
    while (start < limit && u_isUWhiteSpace(whole.char32At(start))) start = whole.moveIndex32(start, 1);
    // For a text of white space only, start has already reached limit, so this loop is skipped and
    // the result is empty.
    while (limit > start) {
        const std::int32_t previous = whole.moveIndex32(limit, -1);
        if (!u_isUWhiteSpace(whole.char32At(previous))) break;
        limit = previous;
    }
    return utf8(whole.tempSubStringBetween(start, limit));
}

std::string withoutWhiteSpace(std::string_view text)
{
    const icu::UnicodeString whole = unicode(text);
    icu::UnicodeString kept;
    for (std::int32_t i = 0; i < whole.length(); i = whole.moveIndex32(i, 1)) {
        const UChar32 c = whole.char32At(i);
        if (!u_isUWhiteSpace(c)) kept.append(c);
    }
    return utf8(kept);
}

std::vector<std::string> characters(std::string_view text)
{
    const icu::UnicodeString whole = unicode(text);
    std::vector<std::string> result;
    forEachCharacter(whole, [&](std::int32_t start, std::int32_t limit) {
        result.push_back(utf8(whole.tempSubStringBetween(start, limit)));
    });
    return result;
}

std::string uppercasingFirst(std::string_view text)
{
    const icu::UnicodeString whole = unicode(text);
    if (whole.isEmpty()) return {};
    // Stays at the full length if the walk reports no character, in which case the whole text is
    // put in upper case.
    std::int32_t firstLimit = whole.length();
    bool seen = false;
    // The walk cannot be stopped early, so the flag keeps the first limit and ignores the later
    // ones.
    forEachCharacter(whole, [&](std::int32_t, std::int32_t limit) {
        if (!seen) firstLimit = limit;
        seen = true;
    });
    // Works on a copy because toUpper changes the string in place and may lengthen it. The rest is
    // cut from the untouched text at firstLimit, so "ßa" becomes "SSa".
    icu::UnicodeString first(whole, 0, firstLimit);
    first.toUpper(icu::Locale::getRoot());
    return utf8(first) + utf8(whole.tempSubString(firstLimit));
}

std::string lowercased(std::string_view text)
{
    icu::UnicodeString whole = unicode(text);
    whole.toLower(icu::Locale::getRoot());
    return utf8(whole);
}

} // namespace DriveKit::UnicodeText
