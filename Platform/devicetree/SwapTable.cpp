/*
 * Makes one forward pass over the text, cutting each line into at most two blank-separated fields
 * and keeping the lines whose first field starts with a slash.
 */
#include "Platform/devicetree/SwapTable.h"

#include "Platform/devicetree/DeviceText.h"

namespace Platform {

SwapTable SwapTable::parse(std::string_view text)
{
    SwapTable table;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        // Only the first line can be the header, so the flag is cleared even when that line is an
        // ordinary entry.
        const bool header = first && line.starts_with("Filename");
        first = false;
        if (header) continue;

        std::vector<std::string_view> fields;
        std::size_t i = 0;
        while (i < line.size() && fields.size() < 2) {
            while (i < line.size() && isBlank(line[i])) ++i;
            const std::size_t begin = i;
            while (i < line.size() && !isBlank(line[i])) ++i;
            if (i > begin) fields.push_back(line.substr(begin, i - begin));
        }
        // A field is stored only when it has at least one character, so front() has something to
        // read.
        if (fields.size() < 2 || fields[0].front() != '/') continue;
        table.areas_.push_back({decodeOctalEscapes(fields[0]), fields[1] == "partition"});
    }
    return table;
}

} // namespace Platform
