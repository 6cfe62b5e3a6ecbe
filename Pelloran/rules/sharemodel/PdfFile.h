#pragma once

#include "Pelloran/rules/sharemodel/PdfValue.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Pelloran {

// A PDF file with one cross-reference table, as Qt's PDF writer makes it:
// its objects read by number, its pages in order, and the file written again
// with some of its streams replaced. Only what reading a document's text
// back needs is read; everything else is kept byte for byte.
class PdfFile {
public:
    // None when the bytes hold no such file (no table where "startxref"
    // points, a table continued from an earlier one, a cross-reference stream).
    static std::optional<PdfFile> read(std::string bytes);

    // The object's value (a stream's dictionary); none when it is missing or unreadable.
    std::optional<PdfValue> object(std::int64_t number) const;
    // The value a reference points to, else the value itself.
    std::optional<PdfValue> resolved(const PdfValue& value) const;
    // A stream object's data, undone of its FlateDecode filter when it has
    // one; none for another filter, or when the object holds no stream.
    std::optional<std::string> streamData(std::int64_t number) const;
    // The page objects, in the order of the page tree.
    std::vector<std::int64_t> pages() const;

    // The file with each listed object replaced by a stream of the data (with
    // no filter), every other byte kept and the table written anew.
    std::string withStreams(const std::map<std::int64_t, std::string>& streams) const;

private:
    struct Entry {
        std::size_t offset = 0;
        int generation = 0;
    };
    // Where the object's bytes end: at the next object or the table.
    std::size_t endOf(std::int64_t number) const;
    // Where a stream object's data begins and how long it is.
    std::optional<std::pair<std::size_t, std::size_t>> streamExtent(std::int64_t number) const;
    // Adds the pages below the node, each object of the tree taken once.
    void addPages(const PdfValue& node, std::vector<std::int64_t>& pages, std::set<std::int64_t>& visited, int depth) const;

    std::string bytes_;
    std::map<std::int64_t, Entry> objects_; // objects in use
    std::int64_t size_ = 0;                 // the table's size: one more than the highest object number
    std::size_t tableOffset_ = 0;
    std::string trailer_;                   // the trailer's dictionary, as written
};

} // namespace Pelloran
