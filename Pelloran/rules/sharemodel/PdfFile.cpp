/*
 * Reads a PDF through its cross-reference table, finds its pages and stream contents, and writes
 * it again with some streams replaced. Reading stores the bytes, the offset of each object in use,
 * the table's own offset and the trailer's text; the other methods work from these and leave them
 * unchanged. Objects are parsed anew at each request, and references are followed by looking their
 * number up among the offsets. Rewriting copies objects in file order and builds a new table,
 * since a replacement of another length moves what follows it.
 */
#include "Pelloran/rules/sharemodel/PdfFile.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <set>

namespace Pelloran {

namespace {

// A page's contents of Pelloran's own documents run to some hundred
// kilobytes; a stream that would unpack to more than this is not read.
constexpr std::size_t largestStream = 64u << 20;

// The data undone of its FlateDecode filter; none when it is not zlib data
// or would unpack past the bound.
std::optional<std::string> inflated(std::string_view data)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    // zlib counts its input in a uInt, so longer data is offered only up to that limit.
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), std::numeric_limits<uInt>::max()));
    std::string out;
    char chunk[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        out.append(chunk, sizeof chunk - stream.avail_out);
        // Any status that is neither Z_OK nor Z_STREAM_END serves here: it ends the loop and makes
        // the result none, even if the stream had just ended. The check runs after each chunk of
        // 64 KiB, so the text passes the bound by one chunk at most.
        if (out.size() > largestStream) status = Z_MEM_ERROR;
        // With the input used up and room left in the chunk nothing more can come: the data is cut
        // short, and the status stays Z_OK, which gives none below. A full chunk may still have
        // output waiting, so the loop goes on.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) break;
    }
    // The loop is left by break, not return, so that zlib's state is released on failure too.
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

// The range is tested before the cast, because casting a double that does not fit the integer is
// undefined. Below 1e15 a double holds every whole number exactly, so 12 comes back equal, while
// 12.5 becomes 12 and fails.
bool isWholeNumber(const std::optional<PdfValue>& value)
{
    return value && value->is(PdfValue::Kind::number) && value->number >= 0 && value->number < 1e15 &&
           static_cast<double>(static_cast<std::int64_t>(value->number)) == value->number;
}

bool isKeyword(const std::optional<PdfValue>& value, const char* word)
{
    return value && value->is(PdfValue::Kind::keyword) && value->text == word;
}

} // namespace

std::optional<PdfFile> PdfFile::read(std::string bytes)
{
    PdfFile file;
    file.bytes_ = std::move(bytes);
    const std::string& text = file.bytes_;
    // The last "startxref" in the bytes counts; the number after its nine letters is the table's
    // offset. It must lie inside the text, or the compare below would throw.
    const auto start = text.rfind("startxref");
    if (start == std::string::npos) return std::nullopt;
    PdfReader where(text, start + 9);
    const auto offset = where.next(false);
    if (!isWholeNumber(offset) || offset->number >= static_cast<double>(text.size())) return std::nullopt;
    file.tableOffset_ = static_cast<std::size_t>(offset->number);
    if (text.compare(file.tableOffset_, 4, "xref") != 0) return std::nullopt;

    PdfReader table(text, file.tableOffset_ + 4);
    // Each round reads one section of the table: its first object number, its count, then that
    // many entries of three words. A section "3 2" describes objects 3 and 4. The word "trailer"
    // ends the loop, and anything else that is not a number ends the reading.
    for (;;) {
        const auto first = table.next(false);
        if (isKeyword(first, "trailer")) break;
        const auto count = table.next(false);
        if (!isWholeNumber(first) || !isWholeNumber(count)) return std::nullopt;
        const auto from = static_cast<std::int64_t>(first->number);
        for (std::int64_t index = 0; index < static_cast<std::int64_t>(count->number); ++index) {
            const auto at = table.next(false);
            const auto generation = table.next(false);
            const auto type = table.next(false);
            // A generation number is at most 65535: a larger one is no PDF's.
            if (!isWholeNumber(at) || !isWholeNumber(generation) || generation->number > 65535 || !type ||
                !type->is(PdfValue::Kind::keyword)) {
                return std::nullopt;
            }
            // Only entries in use that begin before the table are kept; endOf relies on this when
            // it takes the table as the last object's end.
            if (type->text == "n" && at->number < static_cast<double>(file.tableOffset_)) {
                file.objects_[from + index] = Entry{static_cast<std::size_t>(at->number), static_cast<int>(generation->number)};
            }
        }
    }
    const std::size_t dictionaryStart = table.position();
    const auto trailer = table.next();
    // "Prev" points to an earlier table. Only one table is read here, so such a file is refused
    // rather than read in part.
    if (!trailer || !trailer->is(PdfValue::Kind::dictionary) || trailer->find("Prev")) return std::nullopt;
    const auto* size = trailer->find("Size");
    if (!size || !isWholeNumber(*size)) return std::nullopt;
    file.size_ = static_cast<std::int64_t>(size->number);
    // The trailer is kept as text, so that withStreams can write it back unchanged.
    file.trailer_ = text.substr(dictionaryStart, table.position() - dictionaryStart);
    while (!file.trailer_.empty() && (file.trailer_.front() == '\n' || file.trailer_.front() == '\r' || file.trailer_.front() == ' ')) {
        file.trailer_.erase(0, 1);
    }
    // withStreams needs at least one object, and its table runs from 0 to the size less one, so a
    // higher object number would get no entry.
    if (file.objects_.empty() || file.objects_.rbegin()->first >= file.size_) return std::nullopt;
    return file;
}

std::optional<PdfValue> PdfFile::object(std::int64_t number) const
{
    const auto found = objects_.find(number);
    if (found == objects_.end()) return std::nullopt;
    PdfReader reader(bytes_, found->second.offset);
    const auto own = reader.next(false);
    const auto generation = reader.next(false);
    // The object's own header must repeat the number looked up: if the table leads number 7 to "8
    // 0 obj", the result is none.
    if (!isWholeNumber(own) || static_cast<std::int64_t>(own->number) != number || !isWholeNumber(generation) ||
        !isKeyword(reader.next(false), "obj")) {
        return std::nullopt;
    }
    return reader.next();
}

// Follows one reference only; a value that is no reference comes back as it is, and a reference to
// an unknown object gives none.
std::optional<PdfValue> PdfFile::resolved(const PdfValue& value) const
{
    if (const auto number = value.objectNumber()) return object(*number);
    return value;
}

// The table gives no lengths, so an object reaches to the next higher offset, or to the table.
// With offsets 15, 80 and 200 and the table at 350, the object at 80 ends at 200 and the last at
// 350. The number must be known, or at() throws.
std::size_t PdfFile::endOf(std::int64_t number) const
{
    const std::size_t start = objects_.at(number).offset;
    std::size_t end = tableOffset_;
    for (const auto& [other, entry] : objects_) {
        if (entry.offset > start && entry.offset < end) end = entry.offset;
    }
    return end;
}

std::optional<std::pair<std::size_t, std::size_t>> PdfFile::streamExtent(std::int64_t number) const
{
    const auto found = objects_.find(number);
    if (found == objects_.end()) return std::nullopt;
    PdfReader reader(bytes_, found->second.offset);
    // These three reads pass over the header: number, generation and "obj".
    reader.next(false);
    reader.next(false);
    reader.next(false);
    const auto dictionary = reader.next();
    if (!dictionary || !dictionary->is(PdfValue::Kind::dictionary) || !isKeyword(reader.next(false), "stream")) {
        return std::nullopt;
    }
    std::size_t start = reader.position();
    // The line end after "stream" is not part of the data: one carriage return, one line feed or
    // the pair is skipped.
    if (start < bytes_.size() && bytes_[start] == '\r') ++start;
    if (start < bytes_.size() && bytes_[start] == '\n') ++start;
    const auto* length = dictionary->find("Length");
    // The length may be a reference to another object, so it is resolved before use.
    const auto resolvedLength = length ? resolved(*length) : std::nullopt;
    if (!isWholeNumber(resolvedLength)) return std::nullopt;
    const auto size = static_cast<std::size_t>(resolvedLength->number);
    // The start is compared first, because the unsigned subtraction would wrap round if it lay
    // past the object's end.
    if (start > endOf(number) || size > endOf(number) - start) return std::nullopt;
    return std::pair{start, size};
}

std::optional<std::string> PdfFile::streamData(std::int64_t number) const
{
    const auto dictionary = object(number);
    const auto extent = streamExtent(number);
    if (!dictionary || !extent) return std::nullopt;
    const std::string_view data(bytes_.data() + extent->first, extent->second);
    const PdfValue* filter = dictionary->find("Filter");
    if (!filter) return std::string(data);
    if (filter->is(PdfValue::Kind::array) && filter->items.size() == 1) filter = &filter->items.front();
    // Only a plain FlateDecode is undone. Parameters can ask for a further step after inflating,
    // which is not done here, so they give none, as does a chain of filters.
    if (!filter->is(PdfValue::Kind::name) || filter->text != "FlateDecode" || dictionary->find("DecodeParms")) {
        return std::nullopt;
    }
    return inflated(data);
}

// Walks the tree depth first, so the pages come out in document order. A kid whose type is not
// Page is taken as a node, and adds nothing if it has no Kids array. Nodes deeper than 32 levels
// are passed over, which bounds the recursion.
void PdfFile::addPages(const PdfValue& node, std::vector<std::int64_t>& pages, std::set<std::int64_t>& visited,
                       int depth) const
{
    const PdfValue* kids = node.find("Kids");
    if (!kids || !kids->is(PdfValue::Kind::array) || depth > 32) return;
    for (const PdfValue& kid : kids->items) {
        const auto number = kid.objectNumber();
        // Each object of the tree is one node: one listed again (by itself,
        // by a node below it, or twice by its parent) is passed over, or a
        // few bytes of references would stand for an endless tree.
        if (!number || !visited.insert(*number).second) continue;
        const auto child = object(*number);
        if (!child) continue;
        const PdfValue* type = child->find("Type");
        if (type && type->is(PdfValue::Kind::name) && type->text == "Page") {
            pages.push_back(*number);
        } else {
            addPages(*child, pages, visited, depth + 1);
        }
    }
}

std::vector<std::int64_t> PdfFile::pages() const
{
    std::vector<std::int64_t> pages;
    PdfReader reader(trailer_);
    const auto trailer = reader.next();
    const PdfValue* root = trailer ? trailer->find("Root") : nullptr;
    const auto catalog = root ? resolved(*root) : std::nullopt;
    const PdfValue* tree = catalog ? catalog->find("Pages") : nullptr;
    const auto top = tree ? resolved(*tree) : std::nullopt;
    std::set<std::int64_t> visited;
    // The top node is marked before the walk, so a kid that refers back to it is not entered
    // again.
    if (const auto number = tree ? tree->objectNumber() : std::nullopt) visited.insert(*number);
    if (top) addPages(*top, pages, visited, 0);
    return pages;
}

std::string PdfFile::withStreams(const std::map<std::int64_t, std::string>& streams) const
{
    // The objects are keyed by number, but copying needs the order in which they lie in the file.
    std::vector<std::pair<std::size_t, std::int64_t>> order;
    for (const auto& [number, entry] : objects_) order.emplace_back(entry.offset, number);
    std::sort(order.begin(), order.end());

    std::string out = bytes_.substr(0, order.front().first);
    std::map<std::int64_t, std::size_t> offsets;
    for (const auto& [offset, number] : order) {
        // The new offset is noted before the object is written, as the table must point at its
        // header.
        offsets[number] = out.size();
        const auto replaced = streams.find(number);
        if (replaced == streams.end()) {
            out.append(bytes_, offset, endOf(number) - offset);
            continue;
        }
        // The new dictionary holds nothing but the length, so a replacement must be the plain,
        // unfiltered data. Other entries of the old dictionary are dropped.
        out += fmt::format("{} {} obj\n<< /Length {} >>\nstream\n", number, objects_.at(number).generation,
                           replaced->second.size());
        out += replaced->second;
        out += "\nendstream\nendobj\n";
    }
    const std::size_t table = out.size();
    out += fmt::format("xref\n0 {}\n", size_);
    for (std::int64_t number = 0; number < size_; ++number) {
        const auto found = offsets.find(number);
        if (found == offsets.end()) {
            out += number == 0 ? "0000000000 65535 f \n" : "0000000000 00000 f \n";
        } else {
            // A table entry is exactly 20 bytes, hence the padding and the space before the line
            // end: offset 1234 becomes "0000001234 00000 n".
            out += fmt::format("{:010} {:05} n \n", found->second, objects_.at(number).generation);
        }
    }
    // Object numbers have not changed, so the old trailer's size and references still hold; only
    // the table's offset is new.
    out += "trailer\n" + trailer_ + "\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return out;
}

} // namespace Pelloran
