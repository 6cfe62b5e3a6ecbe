#pragma once

#include "Support/IsoDate.h"
#include "Support/Result.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Support {

// Stored JSON files: written atomically, read back with a clear account of
// what happened. A file that cannot be decoded, or that a newer version of the
// program wrote, is never overwritten: it is moved aside as
// "<name>.unreadable-<UTC date>", logged, and the caller starts empty.
namespace JsonFile {

struct WriteFailure {
    std::string description;
};

// Who may read a written file.
enum class FileAccess {
    ownerOnly, // 0600: the program's own files (settings, readings, shared state)
    userMask,  // 0666 less the user's umask, as any program's new file: what the
               // person saves for others to open (an exported CSV, a report)
};

// Writes the bytes to a temporary file beside the target, flushes it to disk
// and renames it over the target, so a reader sees the old file or the new one,
// never a part. Missing parent folders are made (mode 0700).
Result<void, WriteFailure> writeAtomically(const std::filesystem::path& path, std::string_view contents,
                                           FileAccess access = FileAccess::ownerOnly);

// The same, for contents written a part at a time (a large file need not be
// held whole in memory): `open`, `append` the parts, then `commit`. A writer
// destroyed before `commit` removes its temporary file and leaves the target
// as it was.
class AtomicWriter {
public:
    static Result<AtomicWriter, WriteFailure> open(const std::filesystem::path& path,
                                                   FileAccess access = FileAccess::ownerOnly);
    AtomicWriter(AtomicWriter&& other) noexcept;
    AtomicWriter& operator=(AtomicWriter&&) = delete;
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;
    ~AtomicWriter();

    // False once a part could not be written; `commit` then reports why.
    bool append(std::string_view part);
    Result<void, WriteFailure> commit();

private:
    AtomicWriter(std::filesystem::path path, std::string temporary, int fd);
    void discard();

    std::filesystem::path path_;
    std::string temporary_;
    int fd_ = -1;
    std::string failure_;
};

// Writes the value as JSON; `indent` < 0 writes it on one line.
Result<void, WriteFailure> write(const std::filesystem::path& path, const nlohmann::json& value, int indent = 2);

enum class LoadState {
    loaded,   // the file was read and decoded
    missing,  // there is no file: an empty state
    setAside, // the file could not be used and was moved aside
};

template <class T>
struct Loaded {
    LoadState state = LoadState::missing;
    std::optional<T> value;            // present when loaded
    std::filesystem::path setAsidePath; // where the unusable file went
    std::string problem;                // why it was set aside

    // False when an unusable file could not be moved aside: the caller must
    // then not write over it.
    bool safeToWrite() const { return state != LoadState::setAside || !setAsidePath.empty(); }
};

// What a decoder says of a parsed document.
template <class T>
using Decoded = Result<T, std::string>;

// Moves an unusable file aside and logs it; gives the new path (empty when the move failed).
std::filesystem::path setAside(const std::filesystem::path& path, std::string_view problem, Date now);

// Reads a whole file of at most `maxBytes`; nothing when missing; a failure text otherwise.
Result<std::optional<std::string>, std::string> readBytes(const std::filesystem::path& path,
                                                          std::uintmax_t maxBytes);

// The version key of a document when it names a version newer than `supported`.
bool isNewerVersion(const nlohmann::json& document, std::int64_t supported, std::string_view key = "version");

inline constexpr std::uintmax_t defaultMaxBytes = 64u * 1024u * 1024u;

// Reads, parses and decodes a file. The decoder refuses a document it cannot
// use (including one from a newer version) by returning a failure text.
template <class T>
Loaded<T> load(const std::filesystem::path& path, const std::function<Decoded<T>(const nlohmann::json&)>& decode,
               Date now, std::uintmax_t maxBytes = defaultMaxBytes)
{
    Loaded<T> loaded;
    auto bytes = readBytes(path, maxBytes);
    std::string problem;
    if (!bytes.ok()) {
        problem = bytes.error();
    } else if (!bytes.value()) {
        loaded.state = LoadState::missing;
        return loaded;
    } else {
        auto document = nlohmann::json::parse(**bytes, nullptr, false);
        if (document.is_discarded()) {
            problem = "not valid JSON";
        } else {
            auto decoded = decode(document);
            if (decoded.ok()) {
                loaded.state = LoadState::loaded;
                loaded.value = std::move(decoded).value();
                return loaded;
            }
            problem = decoded.error();
        }
    }
    loaded.state = LoadState::setAside;
    loaded.problem = problem;
    loaded.setAsidePath = setAside(path, problem, now);
    return loaded;
}

} // namespace JsonFile

} // namespace Support
