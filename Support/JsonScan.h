#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Support {

// Reads JSON text front to back without building a document, for decoders
// that want a few records out of a large file fast. It accepts exactly the
// text nlohmann::json::parse accepts (a leading UTF-8 byte order mark, strict
// UTF-8 in strings, no comments, no number too large for a double) and reads
// numbers into the same kinds: an integer into a signed or unsigned 64-bit
// value while it fits, anything else into a double.
//
// A syntax error stops the scan for good: from then on `failed()` is true
// and every read answers false (or the end of an object or array), so a
// decoder may run to its end and check `failed()` once. Values of a type the
// decoder did not expect are the decoder's to skip (`skipValue`).
class JsonScan {
public:
    enum class Kind { object, array, string, number, boolean, null, invalid };

    struct Number {
        enum class Type { integer, unsigned_, floating } type = Type::integer;
        std::int64_t integer = 0;
        std::uint64_t unsignedValue = 0;
        double floating = 0;

        double asDouble() const;
    };

    explicit JsonScan(std::string_view text);

    bool failed() const { return failed_; }

    // The kind of the next value, white space skipped; `invalid` (and the
    // scan failed) when no value can start there.
    Kind peek();

    // Objects: `beginObject` takes the "{", then `member` answers each key
    // in turn (with its ":" taken) until it takes the "}" and answers false.
    // `first` starts true and is the scan's to keep. The key's view lasts
    // until the next string is read.
    bool beginObject();
    bool member(bool& first, std::string_view& key);

    // Arrays alike: `element` answers true before each element.
    bool beginArray();
    bool element(bool& first);

    // The next value as text (escapes resolved), a number, a boolean or null.
    // The text's view lasts until the next string is read.
    bool string(std::string_view& text);
    bool number(Number& value);
    bool boolean(bool& value);
    bool null();

    // Passes over the next value, whatever it holds.
    void skipValue();

    // True when nothing but white space follows and the scan never failed.
    bool finish();

private:
    // Past what comes before the next item of a container that closes with
    // `close`: true when an item follows, false at the container's end (the
    // bracket taken) or on a fault.
    bool next(bool& first, char close);
    void fail();
    void skipSpace();
    bool literal(std::string_view word);
    bool stringBody(std::string_view& text);
    bool escape(std::string& out);
    bool hex4(std::uint32_t& value);

    const char* at_;
    const char* end_;
    bool failed_ = false;
    std::string scratch_;
};

} // namespace Support
