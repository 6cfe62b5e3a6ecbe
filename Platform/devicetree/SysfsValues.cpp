/*
 * Reads small attribute files and turns their text into numbers, names and paths, reporting
 * failure as an empty result. readText and readDecimal go through readFile, so its size limit and
 * error handling apply to them too. The number parsers work on text alone: each trims it, reads
 * the leading digits and then checks what follows.
 */
#include "Platform/devicetree/SysfsValues.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace Platform::SysfsValues {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> readFile(const std::filesystem::path& file, std::size_t maxBytes)
{
    // O_NONBLOCK keeps the open from hanging on something like a FIFO without a writer, and
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        // Tested before appending, so exactly maxBytes still passes. An oversized file gives
        // nothing rather than a cut-off prefix, which could parse as a different number.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

std::optional<std::string> readText(const std::filesystem::path& file)
{
    auto bytes = readFile(file);
    if (!bytes) return std::nullopt;
    return std::string(trimmed(*bytes));
}

std::optional<std::uint64_t> decimal(std::string_view text)
{
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // from_chars stops at the first non-digit without an error, so "12abc" is caught only by
    // comparing the end; overflow is caught by the error code.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> readDecimal(const std::filesystem::path& file)
{
    const auto text = readFile(file, 64);
    if (!text) return std::nullopt;
    return decimal(*text);
}

std::optional<std::uint64_t> hexadecimal(std::string_view text)
{
    text = trimmed(text);
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    // Sixteen hex digits fill 64 bits exactly, so no accepted length can overflow. Leading zeros
    // count towards the limit, and a bare "0x" is empty by now.
    if (text.empty() || text.size() > 16) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int> pcieSpeedCode(std::string_view text)
{
    text = trimmed(text);
    // The rate in tenths of GT/s: "2.5" → 25, "8.0" → 80, "16" → 160.
    std::size_t at = 0;
    // The bound of 1000 ends the loop after at most four significant digits, so the arithmetic
    // cannot overflow; a number that long matches no case below.
    unsigned whole = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && whole < 1000) whole = whole * 10 + unsigned(text[at++] - '0');
    if (at == 0) return std::nullopt;
    unsigned tenths = whole * 10;
    if (at < text.size() && text[at] == '.') {
        ++at;
        // Only the first fraction digit counts and zeros after it are skipped, so "2.50" gives 25
        // just as "2.5" does.
        if (at < text.size() && text[at] >= '0' && text[at] <= '9') tenths += unsigned(text[at++] - '0');
        while (at < text.size() && text[at] == '0') ++at;
        if (at < text.size() && text[at] >= '0' && text[at] <= '9') return std::nullopt; // 2.55 is no PCIe rate
    }
    if (text.substr(at).find("GT/s") == std::string_view::npos) return std::nullopt;
    switch (tenths) {
    case 25: return 1;
    case 50: return 2;
    case 80: return 3;
    case 160: return 4;
    case 320: return 5;
    case 640: return 6;
    default: return std::nullopt;
    }
}

std::optional<std::int64_t> usbBitsPerSecond(std::string_view text)
{
    text = trimmed(text);
    // Mb/s with at most one fraction digit ("1.5").
    std::int64_t megabits = 0;
    std::size_t at = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Checked before each multiplication, which holds megabits to about ten billion and leaves
        // room for the later factors of 10 and 100'000.
        if (megabits > 1'000'000'000) return std::nullopt;
        megabits = megabits * 10 + (text[at++] - '0');
    }
    if (at == 0) return std::nullopt;
    std::int64_t tenths = megabits * 10;
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (at >= text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
        tenths += text[at++] - '0';
    }
    if (at != text.size()) return std::nullopt;
    // A tenth of a megabit is 100'000 bits: "1.5" gives 15 tenths, hence 1'500'000.
    return tenths * 100'000;
}

std::vector<std::string> folderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* item = ::readdir(dir)) {
        const std::string_view name = item->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    // readdir promises no order. The sort is by character, so "ata10" comes before "ata2".
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::filesystem::path> resolved(const std::filesystem::path& path)
{
    std::error_code error;
    // The error_code overload reports a missing path or a link loop through `error` instead of
    // throwing.
    auto real = std::filesystem::canonical(path, error);
    if (error) return std::nullopt;
    return real;
}

bool isNumbered(std::string_view name, std::string_view prefix)
{
    // The strict size comparison matters: all_of is true for an empty range, so "ata" alone would
    // otherwise pass.
    return name.size() > prefix.size() && name.starts_with(prefix) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace Platform::SysfsValues
