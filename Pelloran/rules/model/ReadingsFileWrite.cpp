/*
 * Turns readings into the compact JSON array that the file holds. Each reading is appended to a
 * string by hand, key by key, without building a JSON document first. `encode` gathers the whole
 * text in memory, while `write` hands it to an atomic writer in parts and `save` wraps that in
 * opening and committing the file. Both paths share `appendReading`, so they give the same bytes.
 */
#include "Pelloran/rules/model/ReadingsFile.h"

#include "DriveKit/writes/Utf8Text.h"

#include <charconv>
#include <cmath>

namespace Pelloran {

namespace ReadingsFile {

namespace {

// ---- Writing.

void appendText(std::string& out, std::string_view text)
{
    // Declared outside the `if` because `text` may point into it until the loop has finished.
    std::string repaired;
    if (!DriveKit::Utf8Text::isValid(text)) {
        repaired = DriveKit::Utf8Text::repaired(text);
        text = repaired;
    }
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out.push_back(hex[(c >> 4) & 0xF]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

template <class T>
void appendInteger(std::string& out, T value)
{
    // The longest 64-bit integer takes 20 characters, sign included, so the conversion can't run
    // out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// The shortest text that reads back as the same double, always with a
// fraction or an exponent so it stays a number with a fraction.
void appendNumber(std::string& out, double value)
{
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const std::string_view text(digits, static_cast<std::size_t>(end - digits));
    out += text;
    // 3 is converted to "3" and becomes "3.0"; 2.5 and 1e+30 already have a mark and stay as they
    // are. Infinities must be kept out by the caller.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void appendDate(std::string& out, Support::Date date)
{
    out.push_back('"');
    out += Support::formatIsoDate(date);
    out.push_back('"');
}

// The three keys the reader requires are written even when empty; optional ones are left out when
// they have no value, which reads back as absent.
void appendReading(std::string& out, const Reading& reading)
{
    out += "{\"driveID\":";
    appendText(out, reading.driveID);
    out += ",\"date\":";
    appendDate(out, reading.date);
    out += ",\"tier\":";
    appendText(out, reading.tier);
    // The key texts passed in bring their own leading comma. That works because `driveID`, `date`
    // and `tier` always stand before them.
    const auto integer = [&](const char* key, const auto& value) {
        if (!value) return;
        out += key;
        appendInteger(out, *value);
    };
    integer(",\"score\":", reading.score);
    integer(",\"lifeLeft\":", reading.lifeLeft);
    integer(",\"temperatureC\":", reading.temperatureC);
    integer(",\"writtenBytes\":", reading.writtenBytes);
    integer(",\"swapOutBytes\":", reading.swapOutBytes);
    if (reading.bootDate) {
        out += ",\"bootDate\":";
        appendDate(out, *reading.bootDate);
    }
    integer(",\"spare\":", reading.spare);
    integer(",\"dataErrors\":", reading.dataErrors);
    integer(",\"errorLogEntries\":", reading.errorLogEntries);
    // JSON has no infinities; no forecast makes one, so none is written.
    if (reading.forecastYears && std::isfinite(*reading.forecastYears)) {
        out += ",\"forecastYears\":";
        appendNumber(out, *reading.forecastYears);
    }
    if (reading.listKey) {
        out += ",\"listKey\":";
        appendText(out, reading.listKey->text());
    }
    out.push_back('}');
}

} // namespace

std::string encode(const std::vector<Reading>& readings)
{
    std::string out;
    // 200 bytes a reading is a rough size to limit regrowth; longer readings just make the string
    // grow.
    out.reserve(readings.size() * 200 + 2);
    out.push_back('[');
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (i > 0) out.push_back(',');
        appendReading(out, readings[i]);
    }
    out.push_back(']');
    return out;
}

bool write(Support::JsonFile::AtomicWriter& writer, const std::vector<Reading>& readings)
{
    // Written a megabyte at a time: the file's text is never held whole.
    constexpr std::size_t part = 1024 * 1024;
    std::string text;
    // The extra 4096 bytes take the reading that crosses the limit, since the size is checked
    // after a whole reading was added.
    text.reserve(part + 4096);
    text.push_back('[');
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (i > 0) text.push_back(',');
        appendReading(text, readings[i]);
        if (text.size() >= part) {
            if (!writer.append(text)) return false;
            text.clear();
        }
    }
    text.push_back(']');
    // Sends whatever is left, at least the closing bracket. An empty list gives "[]", which loads
    // as a list without readings.
    return writer.append(text);
}

Support::Result<void, Support::JsonFile::WriteFailure> save(const std::filesystem::path& path,
                                                             const std::vector<Reading>& readings)
{
    auto writer = Support::JsonFile::AtomicWriter::open(path);
    if (!writer.ok()) return Support::failure(writer.error());
    (void)write(*writer, readings); // a failed part is reported by the commit
    return writer->commit();
}

} // namespace ReadingsFile

} // namespace Pelloran
