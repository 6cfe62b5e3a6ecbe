/*
 * Turns lists of history buckets into compact JSON and back, and keeps that JSON on disk. Buckets
 * refer to owner keys by their position in one shared list, so that list and the numbers in the
 * buckets must stay in step. Two readers share the same layout check: decode stops at the first
 * bad bucket, while salvage leaves bad buckets out and counts them. Loading goes through salvage
 * and moves the file aside when something could not be read; saving goes through encode and then
 * an atomic write. No state is kept between calls, and save does not look at safeToWrite, so the
 * caller has to.
 */
#include "DriveKit/writes/WriteBucketsFile.h"

#include "Support/JsonFile.h"
#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <unordered_map>

namespace DriveKit {

namespace {

using Bucket = WriteHistory::Bucket;
using Problem = WriteBucketsFile::Problem;

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

// Whole seconds since 1970, halves away from zero.
std::int64_t roundedSeconds(Support::Date date)
{
    const std::int64_t nanoseconds = date.time_since_epoch().count();
    std::int64_t seconds = nanoseconds / nanosecondsPerSecond;
    // The remainder takes the sign of the dividend, so dates before 1970 need the negative branch
    // below: -1.5 s gives -1 with a rest of -500,000,000 and ends as -2, just as 1.5 s ends as 2.
    const std::int64_t rest = nanoseconds % nanosecondsPerSecond;
    if (rest >= nanosecondsPerSecond / 2) ++seconds;
    else if (rest <= -nanosecondsPerSecond / 2) --seconds;
    return seconds;
}

std::optional<Support::Date> dateOfSeconds(std::int64_t seconds)
{
    // The limit is 9,223,372,036 seconds, the most whose nanoseconds still fit 64 signed bits.
    // Testing it before the conversion keeps a huge number in a file from overflowing the date.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / nanosecondsPerSecond;
    if (seconds > limit || seconds < -limit) return std::nullopt;
    return Support::dateFromUnixSeconds(seconds);
}

// Gives a pointer into the object itself, or null when the key is absent. The pointer holds only
// while the document lives unchanged.
const nlohmann::json* member(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// The document's own layout: an object with "v" (an integer), "owners" and
// "buckets" (lists); nothing when it is not that.
struct Layout {
    std::int64_t version = 0;
    // Both lists are borrowed from the parsed document, which has to outlive this struct.
    const nlohmann::json* owners = nullptr;
    const nlohmann::json* buckets = nullptr;
};

std::optional<Layout> layoutOf(const nlohmann::json& document)
{
    if (!document.is_object()) return std::nullopt;
    const auto* versionValue = member(document, "v");
    const auto* ownersValue = member(document, "owners");
    const auto* bucketsValue = member(document, "buckets");
    if (!versionValue || !ownersValue || !bucketsValue) return std::nullopt;
    const auto documentVersion = Support::jsonInt64(*versionValue);
    // The version is only read here, not judged, because the two readers compare it at different
    // points.
    if (!documentVersion || !ownersValue->is_array() || !bucketsValue->is_array()) return std::nullopt;
    return Layout{*documentVersion, ownersValue, bucketsValue};
}

} // namespace

std::string WriteBucketsFile::Problem::description() const
{
    if (kind == Kind::newerVersion) {
        return "the file is from a newer version (" + std::to_string(newerVersion) + ") of the format";
    }
    return "the file is damaged";
}

// Builds the owner list and the bucket list in one pass, giving a key its index when it is first
// met. Buckets {a: 5, b: 7} and {b: 2} give the owners [a, b] and the pair lists [0, 5, 1, 7] and
// [1, 2].
Support::Result<std::string, WriteBucketsFile::EncodeFailure>
WriteBucketsFile::encode(const std::vector<Bucket>& buckets)
{
    nlohmann::json owners = nlohmann::json::array();
    std::unordered_map<std::string, std::uint64_t> indexOf;
    nlohmann::json stored = nlohmann::json::array();
    for (const auto& bucket : buckets) {
        nlohmann::json pairs = nlohmann::json::array();
        for (const auto& [key, bytes] : bucket.bytes) { // a std::map walks its keys in byte order
            // The map's size is taken before the insertion, so a new key gets the next free
            // number, which is also its position in the owner list as long as both grow together
            // here.
            auto [found, added] = indexOf.try_emplace(key, indexOf.size());
            if (added) owners.push_back(key);
            pairs.push_back(found->second);
            pairs.push_back(bytes);
        }
        // A braced list of pairs that start with a string becomes a JSON object, not an array.
        // Fractions of a second are lost: a start at 10.6 s reads back as 11 s.
        stored.push_back(nlohmann::json{{"t", roundedSeconds(bucket.start)}, {"b", std::move(pairs)}});
    }
    // The library's default objects keep their keys sorted, so the text has "buckets" first
    // whatever order is given here. The readers look keys up by name and do not depend on it.
    const nlohmann::json document{{"v", version}, {"owners", std::move(owners)}, {"buckets", std::move(stored)}};
    try {
        // By default the writer throws on a string that is not UTF-8; the catch turns that into a
        // failure result for the caller.
        return document.dump();
    } catch (const nlohmann::json::exception& error) {
        return Support::failure(EncodeFailure{std::string("cannot write the buckets: ") + error.what()});
    }
}

Support::Result<std::vector<Bucket>, Problem> WriteBucketsFile::decode(std::string_view bytes)
{
    // With exceptions turned off, a syntax error comes back as a discarded value, which must be
    // tested before anything else is read from it.
    const auto document = nlohmann::json::parse(bytes, nullptr, false);
    if (document.is_discarded()) return Support::failure(Problem::damaged());
    return decodeDocument(document);
}

// Works in two passes: the first checks the types of all owners, starts and numbers and copies
// them out, the second checks what the numbers mean. The version test stands between them.
Support::Result<std::vector<Bucket>, Problem> WriteBucketsFile::decodeDocument(const nlohmann::json& document)
{
    // The layout first: every key present and of its type.
    const auto layout = layoutOf(document);
    if (!layout) return Support::failure(Problem::damaged());
    const auto* ownersValue = layout->owners;
    const auto* bucketsValue = layout->buckets;
    std::vector<std::string> owners;
    owners.reserve(ownersValue->size());
    for (const auto& owner : *ownersValue) {
        if (!owner.is_string()) return Support::failure(Problem::damaged());
        owners.push_back(owner.get<std::string>());
    }
    // Holds a bucket's raw numbers between the two passes, before its indexes and date have been
    // checked.
    struct StoredBucket {
        std::int64_t t = 0;
        std::vector<std::uint64_t> b;
    };
    std::vector<StoredBucket> stored;
    stored.reserve(bucketsValue->size());
    for (const auto& bucketValue : *bucketsValue) {
        if (!bucketValue.is_object()) return Support::failure(Problem::damaged());
        const auto* start = member(bucketValue, "t");
        const auto* pairs = member(bucketValue, "b");
        if (!start || !pairs || !pairs->is_array()) return Support::failure(Problem::damaged());
        const auto seconds = Support::jsonInt64(*start);
        if (!seconds) return Support::failure(Problem::damaged());
        StoredBucket bucket{*seconds, {}};
        bucket.b.reserve(pairs->size());
        for (const auto& number : *pairs) {
            const auto value = Support::jsonUInt64(number);
            if (!value) return Support::failure(Problem::damaged());
            bucket.b.push_back(*value);
        }
        stored.push_back(std::move(bucket));
    }

    // Placed ahead of the checks on meaning, so a version 2 document with the same types but an
    // odd pair list is reported as newer, not as damaged.
    if (layout->version > version) return Support::failure(Problem::newer(layout->version));

    std::vector<Bucket> buckets;
    buckets.reserve(stored.size());
    for (const auto& bucket : stored) {
        // An even count is what lets the loop below read the entry after each index without
        // running past the end.
        if (bucket.b.size() % 2 != 0) return Support::failure(Problem::damaged());
        const auto start = dateOfSeconds(bucket.t);
        if (!start) return Support::failure(Problem::damaged());
        Bucket decoded{*start, {}};
        for (std::size_t i = 0; i < bucket.b.size(); i += 2) {
            const std::uint64_t index = bucket.b[i];
            // Compared at 64 bits before the cast to size_t, so a large index cannot be shortened
            // into a valid one.
            if (index >= owners.size()) return Support::failure(Problem::damaged());
            // Adding rather than assigning joins repeats: with "system" as owner 0, the pairs [0,
            // 5, 0, 7] give 12 bytes.
            decoded.bytes[owners[static_cast<std::size_t>(index)]] += bucket.b[i + 1]; // wraps at 2^64
        }
        buckets.push_back(std::move(decoded));
    }
    return buckets;
}

Support::Result<WriteBucketsFile::Salvaged, Problem> WriteBucketsFile::salvage(const nlohmann::json& document)
{
    const auto layout = layoutOf(document);
    if (!layout) return Support::failure(Problem::damaged());
    // Tested before any owner or bucket is looked at, so parts of a newer format are never taken
    // for this one. A newer document with an owner that is not text is therefore newer here, but
    // damaged for decodeDocument.
    if (layout->version > version) return Support::failure(Problem::newer(layout->version));
    const auto* ownersValue = layout->owners;
    const auto* bucketsValue = layout->buckets;

    // An owner that is not text stays in its place, so the indexes of the others hold.
    std::vector<std::optional<std::string>> owners;
    owners.reserve(ownersValue->size());
    for (const auto& owner : *ownersValue) {
        owners.push_back(owner.is_string() ? std::optional<std::string>(owner.get<std::string>()) : std::nullopt);
    }
    // Reads a bucket whole or not at all. One bad pair discards the pairs already added, so a kept
    // bucket never holds a partial sum.
    const auto readBucket = [&owners](const nlohmann::json& value) -> std::optional<Bucket> {
        if (!value.is_object()) return std::nullopt;
        const auto* start = member(value, "t");
        const auto* pairs = member(value, "b");
        if (!start || !pairs || !pairs->is_array() || pairs->size() % 2 != 0) return std::nullopt;
        const auto seconds = Support::jsonInt64(*start);
        const auto date = seconds ? dateOfSeconds(*seconds) : std::nullopt;
        if (!date) return std::nullopt;
        Bucket bucket{*date, {}};
        for (std::size_t i = 0; i < pairs->size(); i += 2) {
            const auto index = Support::jsonUInt64((*pairs)[i]);
            const auto bytes = Support::jsonUInt64((*pairs)[i + 1]);
            if (!index || !bytes || *index >= owners.size()) return std::nullopt;
            const auto& owner = owners[static_cast<std::size_t>(*index)];
            // With the owners ["a", 7, "b"], index 1 ends here, while index 2 still finds "b".
            if (!owner) return std::nullopt;
            bucket.bytes[*owner] += *bytes; // wraps at 2^64
        }
        return bucket;
    };
    Salvaged salvaged;
    salvaged.buckets.reserve(bucketsValue->size());
    for (const auto& value : *bucketsValue) {
        if (auto bucket = readBucket(value)) salvaged.buckets.push_back(std::move(*bucket));
        else ++salvaged.dropped;
    }
    return salvaged;
}

// Leaves the file in place in just two cases: it is missing, or all its buckets could be read.
// Otherwise it is moved aside, with a reason that tells the cases apart.
WriteBucketsFile::Loaded WriteBucketsFile::load(const std::filesystem::path& path, Support::Date now)
{
    Loaded result;
    std::string reason;
    auto bytes = Support::JsonFile::readBytes(path, maxFileBytes);
    // The read result has two layers: an error, or success with or without contents. The defaults
    // of the result fit a missing file, with no problem and writing allowed.
    if (bytes.ok() && !bytes.value()) return result; // missing: an empty list
    if (!bytes.ok()) {
        reason = bytes.error();
        result.problem = Problem::damaged();
    } else {
        const auto document = nlohmann::json::parse(**bytes, nullptr, false);
        // Parsing is done here rather than through decode, so the reason can tell invalid JSON
        // from a document of the wrong shape.
        auto salvaged = document.is_discarded() ? Support::Result<Salvaged, Problem>(Support::failure(Problem::damaged()))
                                                : salvage(document);
        if (salvaged.ok() && salvaged->dropped == 0) {
            result.buckets = std::move(salvaged->buckets);
            return result;
        }
        // Some buckets were lost: the caller gets the readable ones together with a problem, so a
        // problem does not mean that the list is empty.
        if (salvaged.ok()) {
            result.buckets = std::move(salvaged->buckets);
            result.dropped = salvaged->dropped;
            result.problem = Problem::damaged();
            reason = std::to_string(result.dropped) + " of its buckets cannot be read";
        } else {
            result.problem = salvaged.error();
            reason = document.is_discarded() ? std::string("not valid JSON") : salvaged.error().description();
        }
    }
    result.setAsidePath = Support::JsonFile::setAside(path, reason, now);
    // An empty path means that the file is still in its place, and a save would then replace the
    // data that could not be read.
    result.safeToWrite = !result.setAsidePath.empty();
    return result;
}

Support::Result<void, std::string> WriteBucketsFile::save(const std::filesystem::path& path,
                                                          const std::vector<Bucket>& buckets)
{
    // Encoding is finished before the disk is touched, so a key that cannot be written leaves the
    // stored file as it was.
    auto bytes = encode(buckets);
    if (!bytes.ok()) return Support::failure(bytes.error().description);
    auto written = Support::JsonFile::writeAtomically(path, bytes.value());
    if (!written.ok()) return Support::failure(written.error().description);
    return {};
}

} // namespace DriveKit
