#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// One value of a PDF file's object syntax, as read from the file: enough of
// the syntax for the documents Pelloran writes to be read back (their page
// tree, fonts and page contents), nothing drawn.
struct PdfValue {
    enum class Kind { null, boolean, number, name, string, array, dictionary, reference, keyword };

    Kind kind = Kind::null;
    double number = 0;                         // number; a reference's object number
    std::string text;                          // name (without "/"), string bytes, keyword
    std::vector<PdfValue> items;               // array
    std::map<std::string, PdfValue> entries;   // dictionary, by key without "/"

    bool is(Kind wanted) const { return kind == wanted; }
    // The entry of a dictionary; none for another kind or a missing key.
    const PdfValue* find(const std::string& key) const;
    // A reference's object number; none for any other kind.
    std::optional<std::int64_t> objectNumber() const;
};

// Reads values one after another from a run of PDF syntax: an object's body
// or a page's content. Comments and white space between values are skipped.
class PdfReader {
public:
    explicit PdfReader(std::string_view text, std::size_t at = 0) : text_(text), at_(at) {}

    // Arrays and dictionaries nest at most this deep: Pelloran's documents
    // nest a few levels, and each level is a call of its own.
    static constexpr int deepestNesting = 64;

    // The next value; none at the end, where the syntax is broken or where a
    // value nests deeper than `deepestNesting` (the reader then stands at the
    // end). A keyword (an operator of a content, or "obj", "stream", "R") is a
    // value of its own, except that "n g R" after two numbers reads as one
    // reference when `references` is true.
    std::optional<PdfValue> next(bool references = true);
    std::size_t position() const { return at_; }
    bool atEnd();

private:
    void skipSpace();
    std::optional<PdfValue> literalString();
    std::optional<PdfValue> hexString();
    std::optional<PdfValue> nameValue();
    std::optional<PdfValue> token();
    std::optional<PdfValue> nested(bool references);

    std::string_view text_;
    std::size_t at_;
    int depth_ = 0; // arrays and dictionaries open around the value being read
};

} // namespace Pelloran
