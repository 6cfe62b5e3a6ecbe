/*
 * Turns a document's name into one that can stand in a folder, writes its bytes into the share
 * folder and copies the result to a chosen place. The made name goes through the same cleaning
 * twice, once in fileName and again in writeFile, which builds the path that saveCopy can later
 * read from. Each step that touches the disk hands back either its result or a Failure with a
 * readable description. No state is kept between calls.
 */
#include "Pelloran/rules/sharemodel/ShareFiles.h"

#include "DriveKit/document/UnicodeText.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/sharemodel/ShareDates.h"
#include "Platform/Paths.h"
#include "Support/JsonFile.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <vector>

namespace Pelloran::ShareFiles {

namespace fs = std::filesystem;

namespace {

// Five passes, each reading the result of the one before. With "a/b"..c, quotes included, the
// first gives 'a-b'..c and the third 'a-b'.c, which the last two leave alone.
std::string cleanedStem(const std::string& name)
{
    // 1. Separators become dashes, double quotes single ones (a file chooser
    // reads text in double quotes as a list of files), control and line
    // characters blanks.
    std::string mapped;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    // ICU's UTF-8 macros index with 32-bit signed numbers, so a longer name is read only up to
    // that limit.
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(name.size(), std::numeric_limits<std::int32_t>::max()));
    std::int32_t offset = 0;
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 character = 0;
        // Moves offset past the whole sequence and gives a negative value for malformed bytes, so
        // the loop goes on even over broken text.
        U8_NEXT(bytes, offset, length, character);
        if (character < 0) continue; // a broken sequence is dropped
        if (character == '/' || character == '\\' || character == ':') {
            mapped += '-';
        } else if (character == '"') {
            mapped += '\'';
        } else if (u_iscntrl(character) || character == 0x2028 || character == 0x2029 || character == 0x85) {
            mapped += ' ';
        } else {
            // The character's own bytes are copied from the name, from start up to the moved
            // offset, so nothing is encoded again.
            mapped.append(name, static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start));
        }
    }
    // 2. Runs of white space become one blank; none at either end.
    std::string joined;
    // A blank is only noted here and written when another visible character follows. That drops
    // blanks at the end, and the test for an empty result drops those at the start.
    bool pendingBlank = false;
    const auto* mappedBytes = reinterpret_cast<const std::uint8_t*>(mapped.data());
    // The cast fits: the first pass writes at most as many bytes as it read.
    const auto mappedLength = static_cast<std::int32_t>(mapped.size());
    offset = 0;
    while (offset < mappedLength) {
        const std::int32_t start = offset;
        UChar32 character = 0;
        U8_NEXT(mappedBytes, offset, mappedLength, character);
        if (u_isUWhiteSpace(character)) {
            pendingBlank = !joined.empty();
            continue;
        }
        if (pendingBlank) joined += ' ';
        pendingBlank = false;
        joined.append(mapped, static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start));
    }
    // 3. No leading dot (a hidden file) or tilde (a home folder, to a file
    // chooser), and no ".." anywhere.
    std::string dotted;
    // Going byte by byte is enough, as a dot or tilde never occurs inside a longer UTF-8 sequence.
    for (const char character : joined) {
        if ((character == '.' || character == '~') && dotted.empty()) continue;
        // back() has a character to read here, because a dot before any other character was
        // skipped above. "a...b" becomes "a.b".
        if (character == '.' && dotted.back() == '.') continue;
        dotted += character;
    }
    // 4. At most maxNameBytes bytes, cut between whole characters.
    std::string capped;
    for (const std::string& character : DriveKit::UnicodeText::characters(dotted)) {
        // Stops at the first character that does not fit, so the result is an unbroken beginning:
        // after 179 bytes a two-byte character would make 181 and ends the name at 179.
        if (capped.size() + character.size() > maxNameBytes) break;
        capped += character;
    }
    // 5. No blank left at either end, and no dot or tilde left in front.
    while (!capped.empty() && capped.back() == ' ') capped.pop_back();
    // The third pass alone is not enough: ". ~a" leaves it as " ~a", since the blank counts as a
    // first character. Searching for all three together gives "a".
    const auto start = capped.find_first_not_of(". ~");
    capped = start == std::string::npos ? std::string() : capped.substr(start);
    return capped.empty() ? std::string("Pelloran") : capped;
}

// The code is an errno value, which is what the generic category describes.
Failure systemFailure(const std::string& what, int code)
{
    return Failure{what + ": " + std::error_code(code, std::generic_category()).message()};
}

} // namespace

std::string safeFileName(const std::string& name) { return cleanedStem(name); }

// The extension is added after the cleaning, so the length limit cannot cut it off. With "json"
// the longest name is 180 + 1 + 4 = 185 bytes.
std::string fileName(const std::string& what, const std::string& driveName, Support::Date date, ShareFormat format)
{
    const std::string base = formatted("Pelloran %@ – %@ – %@", {what, driveName, ShareDates::dayStamp(date)});
    return safeFileName(base) + "." + std::string(rawValue(format));
}

// The outer folder must pass before "Share" is made inside it; a failure at either level ends the
// call.
Support::Result<fs::path, Failure> shareFolder()
{
    const fs::path own = Platform::Paths::runtimeFolder();
    if (auto made = Platform::Paths::ensurePrivateFolder(own); !made.ok()) return Support::failure(Failure{made.error()});
    const fs::path folder = own / "Share";
    if (auto made = Platform::Paths::ensurePrivateFolder(folder); !made.ok()) return Support::failure(Failure{made.error()});
    return folder;
}

// Hand over only a folder kept for shares: whatever old entries it holds are deleted, subfolders
// with their contents too.
Support::Result<fs::path, Failure> writeFile(const ShareFile& file, const fs::path& folder, Support::Date now)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return Support::failure(Failure{"cannot create " + folder.string() + ": " + error.message()});
    // Clean-up: a failing listing or removal never stops the write.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        // Each entry has its own error codes, because the loop ends as soon as the shared one is
        // set. One unreadable entry thus does not keep the rest from being cleaned up.
        std::error_code timeError;
        const auto changed = fs::last_write_time(entry->path(), timeError);
        if (timeError) continue;
        const auto changedAt = std::chrono::file_clock::to_sys(changed);
        // Exactly a day old still stays, as does an entry dated after now. The time was first
        // moved from the file clock to the system clock, whose starting points can differ.
        if (now - changedAt > std::chrono::seconds(86'400)) {
            std::error_code removeError;
            fs::remove_all(entry->path(), removeError);
        }
    }
    // The name is cleaned once more; a made name comes out as it was.
    const std::string name = file.name;
    // Split at the last dot, so that the length limit applies to the stem and leaves the extension
    // whole: "a.b.png" is cleaned as "a.b" and "png". A name with its only dot in front has no
    // stem and is cleaned as a whole.
    const auto dot = name.rfind('.');
    const std::string cleaned = dot == std::string::npos || dot == 0
                                    ? safeFileName(name)
                                    : safeFileName(name.substr(0, dot)) + "." + safeFileName(name.substr(dot + 1));
    const fs::path path = folder / cleaned;
    auto written = Support::JsonFile::writeAtomically(path, file.data, Support::JsonFile::FileAccess::userMask);
    if (!written.ok()) return Support::failure(Failure{written.error().description});
    return path;
}

// The source is held in memory before the target is written, so both paths may name the same file.
Support::Result<void, Failure> saveCopy(const fs::path& from, const fs::path& to)
{
    std::ifstream in(from, std::ios::binary);
    // A stream that fails to open need not set errno; a plain input/output error then stands in,
    // so the message does not speak of success.
    if (!in) return Support::failure(systemFailure("cannot read " + from.filename().string(), errno ? errno : EIO));
    std::ostringstream contents;
    contents << in.rdbuf();
    if (!in && !in.eof()) return Support::failure(systemFailure("cannot read " + from.filename().string(), EIO));
    auto written = Support::JsonFile::writeAtomically(to, contents.str(), Support::JsonFile::FileAccess::userMask);
    if (!written.ok()) return Support::failure(Failure{written.error().description});
    return {};
}

} // namespace Pelloran::ShareFiles
