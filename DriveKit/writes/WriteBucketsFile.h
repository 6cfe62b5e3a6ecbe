#pragma once

#include "DriveKit/writes/WriteHistory.h"
#include "Support/IsoDate.h"
#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DriveKit {

// The versioned JSON form of a list of history buckets, the format of
// "writes-slots.json" and "writes-days.json":
//   {"v": 1, "owners": ["system", "app:/Applications/Safari.app", …],
//    "buckets": [{"t": <start in whole seconds since 1970>, "b": [owner index, bytes, …]}, …]}
// Owner keys are written once, in the order first used; each bucket's pairs
// follow its keys in byte order. No whitespace, slashes unescaped.
class WriteBucketsFile {
public:
    static constexpr std::int64_t version = 1;
    static constexpr std::uintmax_t maxFileBytes = 64u * 1024u * 1024u;

    // Why a document cannot be read: it is from a newer version (carrying that
    // version), or it is damaged (anything else it cannot take in).
    struct Problem {
        enum class Kind { newerVersion, damaged };
        Kind kind = Kind::damaged;
        std::int64_t newerVersion = 0; // the document's version, for `newerVersion`

        static Problem damaged() { return Problem{Kind::damaged, 0}; }
        static Problem newer(std::int64_t documentVersion) { return Problem{Kind::newerVersion, documentVersion}; }
        std::string description() const;
        bool operator==(const Problem&) const = default;
    };

    struct EncodeFailure {
        std::string description;
    };

    // The document's bytes. Fails only when the JSON writer does (an owner key
    // that is not UTF-8).
    static Support::Result<std::string, EncodeFailure> encode(const std::vector<WriteHistory::Bucket>& buckets);

    // The buckets in document order (not sorted). Every key must be present
    // and of its type; a version above 1 is `newerVersion` (checked after the
    // layout, so a newer document of another layout is `damaged`); an odd
    // pair list or an owner index out of range is `damaged`; repeated owners
    // in one bucket add up. The first failing check ends the read. A start
    // too far from 1970 for a date to hold (beyond about 292 years) is damaged.
    static Support::Result<std::vector<WriteHistory::Bucket>, Problem> decode(std::string_view bytes);
    // The same for a document already parsed.
    static Support::Result<std::vector<WriteHistory::Bucket>, Problem> decodeDocument(const nlohmann::json& document);

    // Every bucket of a document that can be read, one by one: a bucket that
    // is not of its layout, has an odd pair list, names an owner that is out
    // of range or not text, or starts too far from 1970 is left out and
    // counted, and the others are kept. The document's own layout (an object
    // with "v", "owners" and "buckets" of their types) and its version are
    // checked as `decode` does.
    struct Salvaged {
        std::vector<WriteHistory::Bucket> buckets;
        std::size_t dropped = 0;
    };
    static Support::Result<Salvaged, Problem> salvage(const nlohmann::json& document);

    // A stored file as the application keeps it: a missing file is an empty
    // list; a file that cannot be read (an I/O or permission error alike),
    // is damaged or is newer is never written over but moved aside as
    // "<name>.unreadable-<date>" and logged, and the list starts empty. A
    // file of which only some buckets cannot be read keeps the others, and
    // is moved aside all the same, since the next save would drop the rest.
    struct Loaded {
        std::vector<WriteHistory::Bucket> buckets;
        std::optional<Problem> problem;        // why the file, or some of its buckets, were not read
        std::size_t dropped = 0;               // buckets left out of a file otherwise read
        std::filesystem::path setAsidePath;    // where it went
        bool safeToWrite = true;               // false when it could not be moved aside
    };
    static Loaded load(const std::filesystem::path& path, Support::Date now);
    // Writes atomically (0600).
    static Support::Result<void, std::string> save(const std::filesystem::path& path,
                                                   const std::vector<WriteHistory::Bucket>& buckets);
};

} // namespace DriveKit
