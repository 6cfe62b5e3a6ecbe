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
    const std::int64_t rest = nanoseconds % nanosecondsPerSecond;
    if (rest >= nanosecondsPerSecond / 2) ++seconds;
    else if (rest <= -nanosecondsPerSecond / 2) --seconds;
    return seconds;
}

std::optional<Support::Date> dateOfSeconds(std::int64_t seconds)
{
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / nanosecondsPerSecond;
    if (seconds > limit || seconds < -limit) return std::nullopt;
    return Support::dateFromUnixSeconds(seconds);
}

const nlohmann::json* member(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

std::string WriteBucketsFile::Problem::description() const
{
    if (kind == Kind::newerVersion) {
        return "the file is from a newer version (" + std::to_string(newerVersion) + ") of the format";
    }
    return "the file is damaged";
}

Support::Result<std::string, WriteBucketsFile::EncodeFailure>
WriteBucketsFile::encode(const std::vector<Bucket>& buckets)
{
    nlohmann::json owners = nlohmann::json::array();
    std::unordered_map<std::string, std::uint64_t> indexOf;
    nlohmann::json stored = nlohmann::json::array();
    for (const auto& bucket : buckets) {
        nlohmann::json pairs = nlohmann::json::array();
        for (const auto& [key, bytes] : bucket.bytes) { // a std::map walks its keys in byte order
            auto [found, added] = indexOf.try_emplace(key, indexOf.size());
            if (added) owners.push_back(key);
            pairs.push_back(found->second);
            pairs.push_back(bytes);
        }
        stored.push_back(nlohmann::json{{"t", roundedSeconds(bucket.start)}, {"b", std::move(pairs)}});
    }
    const nlohmann::json document{{"v", version}, {"owners", std::move(owners)}, {"buckets", std::move(stored)}};
    try {
        return document.dump();
    } catch (const nlohmann::json::exception& error) {
        return Support::failure(EncodeFailure{std::string("cannot write the buckets: ") + error.what()});
    }
}

Support::Result<std::vector<Bucket>, Problem> WriteBucketsFile::decode(std::string_view bytes)
{
    const auto document = nlohmann::json::parse(bytes, nullptr, false);
    if (document.is_discarded()) return Support::failure(Problem::damaged());
    return decodeDocument(document);
}

Support::Result<std::vector<Bucket>, Problem> WriteBucketsFile::decodeDocument(const nlohmann::json& document)
{
    // The layout first: every key present and of its type.
    if (!document.is_object()) return Support::failure(Problem::damaged());
    const auto* versionValue = member(document, "v");
    const auto* ownersValue = member(document, "owners");
    const auto* bucketsValue = member(document, "buckets");
    if (!versionValue || !ownersValue || !bucketsValue) return Support::failure(Problem::damaged());
    const auto documentVersion = Support::jsonInt64(*versionValue);
    if (!documentVersion || !ownersValue->is_array() || !bucketsValue->is_array()) {
        return Support::failure(Problem::damaged());
    }
    std::vector<std::string> owners;
    owners.reserve(ownersValue->size());
    for (const auto& owner : *ownersValue) {
        if (!owner.is_string()) return Support::failure(Problem::damaged());
        owners.push_back(owner.get<std::string>());
    }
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

    if (*documentVersion > version) return Support::failure(Problem::newer(*documentVersion));

    std::vector<Bucket> buckets;
    buckets.reserve(stored.size());
    for (const auto& bucket : stored) {
        if (bucket.b.size() % 2 != 0) return Support::failure(Problem::damaged());
        const auto start = dateOfSeconds(bucket.t);
        if (!start) return Support::failure(Problem::damaged());
        Bucket decoded{*start, {}};
        for (std::size_t i = 0; i < bucket.b.size(); i += 2) {
            const std::uint64_t index = bucket.b[i];
            if (index >= owners.size()) return Support::failure(Problem::damaged());
            decoded.bytes[owners[static_cast<std::size_t>(index)]] += bucket.b[i + 1]; // wraps at 2^64
        }
        buckets.push_back(std::move(decoded));
    }
    return buckets;
}

WriteBucketsFile::Loaded WriteBucketsFile::load(const std::filesystem::path& path, Support::Date now)
{
    std::optional<Problem> problem;
    const auto loaded = Support::JsonFile::load<std::vector<Bucket>>(
        path,
        [&problem](const nlohmann::json& document) -> Support::JsonFile::Decoded<std::vector<Bucket>> {
            auto buckets = decodeDocument(document);
            if (buckets.ok()) return std::move(buckets).value();
            problem = buckets.error();
            return Support::failure(buckets.error().description());
        },
        now, maxFileBytes);
    Loaded result;
    if (loaded.state == Support::JsonFile::LoadState::loaded) {
        result.buckets = *loaded.value;
    } else if (loaded.state == Support::JsonFile::LoadState::setAside) {
        result.problem = problem.value_or(Problem::damaged()); // not JSON, or not readable at all
        result.setAsidePath = loaded.setAsidePath;
        result.safeToWrite = loaded.safeToWrite();
    }
    return result;
}

Support::Result<void, std::string> WriteBucketsFile::save(const std::filesystem::path& path,
                                                          const std::vector<Bucket>& buckets)
{
    auto bytes = encode(buckets);
    if (!bytes.ok()) return Support::failure(bytes.error().description);
    auto written = Support::JsonFile::writeAtomically(path, bytes.value());
    if (!written.ok()) return Support::failure(written.error().description);
    return {};
}

} // namespace DriveKit
