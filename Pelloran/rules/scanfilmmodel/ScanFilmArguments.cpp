/*
 * Parses the text inputs of a film run: flag values, name lists, frame ranges and a file of usage
 * samples. The parsers share one splitter, which drops empty pieces, and number readers that
 * accept a field only when the number fills it. Bad input comes back as an empty optional, not as
 * an exception or a default value; in the usage file a line that does not parse is skipped and the
 * rest are kept.
 */
#include "Pelloran/rules/scanfilmmodel/ScanFilmArguments.h"

#include "Support/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>

namespace Pelloran::ScanFilmArguments {

namespace {

// The pieces are views into the caller's text, which has to outlive them. For "a,,b" the ends
// found are 1, 2 and 4: the first and last give "a" and "b", the middle one is empty and is
// dropped.
std::vector<std::string_view> pieces(std::string_view text, char separator)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        // find returns npos when no separator is left; min turns that into the end of the text,
        // and the next start then lies past it and ends the loop.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

template <class T>
std::optional<T> wholeInteger(std::string_view text)
{
    // from_chars accepts no leading plus, so one is removed here. "+7" reads 7, while "++7" and a
    // lone "+" give none.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        if constexpr (std::is_unsigned_v<T>) return std::nullopt;
        if (text.empty() || text.front() == '+') return std::nullopt;
    }
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 but ends early
    // and is turned away here. A number too large for T arrives as an error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A decimal floating-point number in the C locale filling the whole field.
std::optional<double> wholeDouble(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    std::istringstream stream{std::string(text)};
    // The classic locale keeps the decimal sign a point, whatever the global locale is.
    stream.imbue(std::locale::classic());
    double value = 0;
    stream >> value;
    if (stream.fail()) return std::nullopt;
    // Anything left after the number makes the field invalid: "12.5%" gives none.
    if (stream.peek() != std::char_traits<char>::eof()) return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string> flagValue(std::string_view flag, const std::vector<std::string>& arguments)
{
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    if (found == arguments.end() || std::next(found) == arguments.end()) return std::nullopt;
    return *std::next(found);
}

std::set<std::string> takeNames(std::string_view value)
{
    std::set<std::string> names;
    for (const auto piece : pieces(value, ',')) names.emplace(piece);
    return names;
}

std::optional<FrameRange> parseFrameRange(std::string_view value)
{
    std::vector<std::int64_t> bounds;
    for (const auto piece : pieces(value, '-')) {
        if (const auto number = wholeInteger<std::int64_t>(piece)) bounds.push_back(*number);
    }
    // "10-20" gives the bounds 10 and 20, "7-7" is a range of one frame, and "20-10" gives none.
    // As "-" is the separator, a bound never carries a minus sign.
    if (bounds.size() != 2 || bounds[1] < bounds[0]) return std::nullopt;
    return FrameRange{bounds[0], bounds[1]};
}

std::optional<UsageSample> usageSample(std::string_view line)
{
    if (!line.empty() && line.front() == '#') return std::nullopt;
    std::vector<std::string_view> fields;
    for (const auto piece : pieces(line, ',')) fields.push_back(trimmed(piece));
    if (fields.size() < 2) return std::nullopt;
    const auto cpu = wholeDouble(fields[0]);
    const auto memory = wholeInteger<std::uint64_t>(fields[1]);
    if (!cpu || !memory) return std::nullopt;
    return UsageSample{*cpu, *memory};
}

std::optional<std::vector<UsageSample>> readUsageSamples(const std::filesystem::path& file)
{
    // A samples file is a few kilobytes; a larger one is not read.
    constexpr std::uintmax_t limit = 16 * 1024 * 1024;
    std::error_code error;
    // The overload with an error code reports a missing file through error instead of throwing.
    const std::uintmax_t bytes = std::filesystem::file_size(file, error);
    if (error || bytes > limit) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string text(static_cast<std::size_t>(bytes), '\0');
    stream.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (stream.bad()) return std::nullopt;
    // A file that shrank after its size was taken ends the read early, which sets the fail bit but
    // not the bad bit. The buffer is then cut to the bytes that arrived.
    text.resize(static_cast<std::size_t>(stream.gcount()));
    if (!Support::Utf8::isValid(text)) return std::nullopt;
    std::vector<UsageSample> samples;
    for (const auto line : pieces(text, '\n')) {
        if (auto sample = usageSample(line)) samples.push_back(*sample);
    }
    return samples;
}

std::filesystem::path besidePlan(const std::filesystem::path& plan, const std::string& named)
{
    const std::filesystem::path path(named);
    if (path.is_absolute()) return path;
    // For a plan "films/a.json" the name "usage.csv" becomes "films/usage.csv". A plan given
    // without a folder has an empty parent path, and the name stays as it is.
    return plan.parent_path() / path;
}

} // namespace Pelloran::ScanFilmArguments
