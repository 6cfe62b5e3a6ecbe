/*
 * Answers questions about the computer and this process from the text files under one folder laid
 * out like /proc. Each query loads its file through `read`, hands the text to a static parser, and
 * yields nothing when either step does. The parsers share helpers that cut text into lines and
 * words and accept a number only when the whole word is one. File contents are read anew on every
 * call; only the tick rate and the page size, which come from sysconf, are asked once and kept.
 */
#include "Platform/system/HostSystemInfo.h"

#include "Support/JsonFile.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

// /proc/stat lists every interrupt on one line; a large machine's is long.
constexpr std::uintmax_t maxProcFileBytes = 4u * 1024u * 1024u;

bool isProcBlank(char c) { return c == ' ' || c == '\t'; }

// The text's lines, without their line breaks.
std::vector<std::string_view> procLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    // A final line break adds no empty line: "a\nb\n" gives "a" and "b", while "a\n\nb" keeps the
    // empty one in the middle. The views point into the caller's text, which must outlive them.
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The blank-separated words of a line.
std::vector<std::string_view> procWords(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isProcBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isProcBlank(line[i])) ++i;
        // Blanks at the end of a line leave `start` at the line's end, and no empty word is added
        // for them.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word as an unsigned decimal number.
std::optional<std::uint64_t> procUnsigned(std::string_view word)
{
    std::uint64_t value = 0;
    const auto parsed = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars stops at the first character that does not fit, so "12kB" would pass as 12
    // without the check of `ptr`. A number too large for 64 bits sets `ec`.
    if (parsed.ec != std::errc{} || parsed.ptr != word.data() + word.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> procSigned(std::string_view word)
{
    std::int64_t value = 0;
    const auto parsed = std::from_chars(word.data(), word.data() + word.size(), value);
    if (parsed.ec != std::errc{} || parsed.ptr != word.data() + word.size()) return std::nullopt;
    return value;
}

// A decimal number with an optional fraction ("12.34"); finite and not negative.
std::optional<double> procDecimal(std::string_view word)
{
    double value = 0;
    // The fixed format takes no exponent: "1e5" stops at the "e" and is refused below. "inf" and
    // "nan" do parse, hence the test for a finite value.
    const auto parsed = std::from_chars(word.data(), word.data() + word.size(), value, std::chars_format::fixed);
    if (parsed.ec != std::errc{} || parsed.ptr != word.data() + word.size()) return std::nullopt;
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

// The value of the first line "<name> <number>" (the name may end in a colon
// as in meminfo; a unit may follow the number).
std::optional<std::uint64_t> procCounter(std::string_view text, std::string_view name)
{
    for (const auto line : procLines(text)) {
        const auto words = procWords(line);
        if (words.size() < 2) continue;
        std::string_view key = words[0];
        if (!key.empty() && key.back() == ':') key.remove_suffix(1);
        // The first line with this name decides: if its second word is not a number the answer is
        // nothing, and later lines are not tried.
        if (key == name) return procUnsigned(words[1]);
    }
    return std::nullopt;
}

} // namespace

HostSystemInfo::HostSystemInfo(std::string procFolder) : folder_(std::move(procFolder)) {}

std::optional<std::string> HostSystemInfo::read(const std::string& relative) const
{
    auto bytes = Support::JsonFile::readBytes(folder_ + "/" + relative, maxProcFileBytes);
    // Two cases end as nothing here: the read failed, or it succeeded but holds no value.
    if (!bytes.ok() || !bytes.value()) return std::nullopt;
    return std::move(*bytes.value());
}

std::optional<SystemInfo::Swap> HostSystemInfo::parseMeminfoSwap(std::string_view text)
{
    const auto total = procCounter(text, "SwapTotal");
    const auto free = procCounter(text, "SwapFree");
    if (!total || !free) return std::nullopt;
    Swap swap;
    swap.totalBytes = Support::Numbers::saturatingMultiply(*total, std::uint64_t{1024});
    // The used size is the difference in kB, scaled afterwards: a total of 2048 and 512 free give
    // 1536 kB, or 1572864 bytes. A plain unsigned subtraction would wrap round to a huge size if
    // free exceeded total.
    swap.usedBytes =
        Support::Numbers::saturatingMultiply(Support::Numbers::saturatingSubtract(*total, *free), std::uint64_t{1024});
    return swap;
}

std::optional<SystemInfo::Swap> HostSystemInfo::parseSwaps(std::string_view text)
{
    const auto lines = procLines(text);
    // The header tells an empty table, which yields zero totals, from a text that is no swap
    // table, which yields nothing.
    if (lines.empty() || !lines.front().starts_with("Filename")) return std::nullopt;
    Swap swap;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto words = procWords(lines[i]);
        if (words.empty()) continue;
        // Filename Type Size Used Priority; blanks in a path are written \040.
        if (words.size() < 5) return std::nullopt;
        // Counted from the end of the row, so extra words in the path do not shift the columns. In
        // "/swapfile file 1000 200 -2" the size is words[2] and the used part words[3].
        const auto size = procUnsigned(words[words.size() - 3]);
        const auto used = procUnsigned(words[words.size() - 2]);
        // One unreadable row refuses the whole table, since a sum without it would be too small.
        if (!size || !used) return std::nullopt;
        swap.totalBytes = Support::Numbers::saturatingAdd(
            swap.totalBytes, Support::Numbers::saturatingMultiply(*size, std::uint64_t{1024}));
        swap.usedBytes = Support::Numbers::saturatingAdd(
            swap.usedBytes, Support::Numbers::saturatingMultiply(*used, std::uint64_t{1024}));
    }
    return swap;
}

std::optional<std::uint64_t> HostSystemInfo::parseVmstat(std::string_view text, std::string_view name)
{
    return procCounter(text, name);
}

std::optional<HostSystemInfo::Pressure> HostSystemInfo::parsePressure(std::string_view text)
{
    std::optional<double> some;
    std::optional<double> full;
    for (const auto line : procLines(text)) {
        const auto words = procWords(line);
        if (words.size() < 2 || (words[0] != "some" && words[0] != "full")) continue;
        std::optional<double> average;
        for (std::size_t i = 1; i < words.size(); ++i) {
            // Dropping the six characters of "avg10=" leaves the number: "avg10=1.50" gives 1.5.
            // The equals sign in the prefix keeps longer names such as "avg100=" out.
            if (words[i].starts_with("avg10=")) average = procDecimal(words[i].substr(6));
        }
        // A "some" or "full" line without a readable average voids the whole text, even if the
        // other line was good.
        if (!average) return std::nullopt;
        (words[0] == "some" ? some : full) = average;
    }
    // Kernels before 5.13 list no "full" line for memory in a cgroup's file;
    // the system file always has "some".
    if (!some) return std::nullopt;
    return Pressure{*some, full.value_or(0)};
}

int HostSystemInfo::pressureLevel(const Pressure& pressure)
{
    // Critical is tested first because a `full` of 10 would also satisfy the warning test. For
    // example, some 12 with full 0.5 is a warning, and so is some 3 with full 1; some 9.9 with
    // full 0.9 is normal.
    if (pressure.full >= 10.0) return pressureCritical;
    if (pressure.some >= 10.0 || pressure.full >= 1.0) return pressureWarning;
    return pressureNormal;
}

std::optional<std::int64_t> HostSystemInfo::parseBootTime(std::string_view text)
{
    for (const auto line : procLines(text)) {
        const auto words = procWords(line);
        if (words.size() == 2 && words[0] == "btime") {
            const auto seconds = procSigned(words[1]);
            // Zero is accepted; a negative or unreadable time ends the search with nothing.
            if (!seconds || *seconds < 0) return std::nullopt;
            return seconds;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> HostSystemInfo::parseIoWrites(std::string_view text)
{
    // The io file also has a "cancelled_write_bytes" line; it does not match, because the whole
    // name is compared.
    return procCounter(text, "write_bytes");
}

std::optional<HostSystemInfo::StatTimes> HostSystemInfo::parseProcessStat(std::string_view text)
{
    // "pid (name) state ppid …": the name may hold blanks and parentheses, so
    // the fields are counted from the last closing parenthesis.
    const auto close = text.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    const auto lines = procLines(text.substr(close + 1));
    if (lines.empty()) return std::nullopt;
    const auto words = procWords(lines.front());
    // After the name: state is field 3, utime 14, stime 15, starttime 22.
    constexpr std::size_t firstField = 3;
    // The highest index read below is 22 - 3 = 19, so at least 20 words must follow the name.
    if (words.size() < 22 - firstField + 1) return std::nullopt;
    // Field n sits at index n - 3, as the state comes first: utime at 11, stime at 12, starttime
    // at 19.
    const auto user = procUnsigned(words[14 - firstField]);
    const auto system = procUnsigned(words[15 - firstField]);
    const auto start = procUnsigned(words[22 - firstField]);
    if (!user || !system || !start) return std::nullopt;
    return StatTimes{*user, *system, *start};
}

std::optional<double> HostSystemInfo::parseUptime(std::string_view text)
{
    const auto lines = procLines(text);
    if (lines.empty()) return std::nullopt;
    const auto words = procWords(lines.front());
    if (words.empty()) return std::nullopt;
    // The first word is the uptime: "350.25 1200.50" gives 350.25.
    return procDecimal(words.front());
}

double HostSystemInfo::ticksPerSecond()
{
    static const double ticks = [] {
        const long value = ::sysconf(_SC_CLK_TCK);
        // The fallback also keeps the result above zero, which `ownTimes` relies on when it
        // divides by it.
        return value > 0 ? static_cast<double>(value) : 100.0;
    }();
    return ticks;
}

std::optional<SystemInfo::Swap> HostSystemInfo::swapUsage() const
{
    if (const auto meminfo = read("meminfo")) {
        // A meminfo that can be read but lacks either swap line also falls through to the swaps
        // table.
        if (auto swap = parseMeminfoSwap(*meminfo)) return swap;
    }
    if (const auto swaps = read("swaps")) return parseSwaps(*swaps);
    return std::nullopt;
}

std::optional<std::uint64_t> HostSystemInfo::swappedOutPages() const
{
    const auto text = read("vmstat");
    if (!text) return std::nullopt;
    return parseVmstat(*text, "pswpout");
}

std::uint64_t HostSystemInfo::pageSize() const
{
    static const std::uint64_t size = [] {
        const long value = ::sysconf(_SC_PAGESIZE);
        return value > 0 ? static_cast<std::uint64_t>(value) : std::uint64_t{4096};
    }();
    return size;
}

std::optional<int> HostSystemInfo::memoryPressureLevel() const
{
    const auto text = read("pressure/memory");
    if (!text) return std::nullopt;
    const auto pressure = parsePressure(*text);
    if (!pressure) return std::nullopt;
    return pressureLevel(*pressure);
}

std::optional<Support::Date> HostSystemInfo::bootTime() const
{
    const auto text = read("stat");
    if (!text) return std::nullopt;
    const auto seconds = parseBootTime(*text);
    if (!seconds) return std::nullopt;
    return Support::dateFromUnixSeconds(*seconds);
}

std::optional<std::uint64_t> HostSystemInfo::ownBytesWritten() const
{
    const auto text = read("self/io");
    if (!text) return std::nullopt;
    return parseIoWrites(*text);
}

std::optional<SystemInfo::ProcessTimes> HostSystemInfo::ownTimes() const
{
    // Both files are needed: the stat file gives the start in ticks after boot, and only the
    // uptime tells how long ago boot was.
    const auto stat = read("self/stat");
    const auto uptimeText = read("uptime");
    if (!stat || !uptimeText) return std::nullopt;
    const auto times = parseProcessStat(*stat);
    const auto uptime = parseUptime(*uptimeText);
    if (!times || !uptime) return std::nullopt;
    const double ticks = ticksPerSecond();
    ProcessTimes result;
    result.cpuSeconds =
        static_cast<double>(Support::Numbers::saturatingAdd(times->userTicks, times->systemTicks)) / ticks;
    // With 100 ticks per second, an uptime of 350.25 and a start at tick 30025 give 350.25 -
    // 300.25 = 50 seconds. The lower bound of zero covers a start that appears later than the
    // uptime.
    result.aliveSeconds = std::max(0.0, *uptime - static_cast<double>(times->startTicks) / ticks);
    return result;
}

} // namespace Platform
