/*
 * Converts health documents to JSON text and back. For writing, a toJson function per record
 * builds its object, the document's toJson joins them, and encode refuses non-finite numbers
 * before it dumps the text. For reading, read parses the bytes, fromJson checks the top level and
 * the schema version before anything else, and nested and records hand the inner values to one
 * reader function per record. Errors gather in a JsonReader and climb from record to parent, so
 * one bad member refuses the whole document. The keys are spelled out in both halves, so a member
 * that is added or renamed must change in both.
 */
#include "DriveKit/document/HealthDocument.h"

#include "Support/JsonReader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <utility>

// Writing and reading the health document. nlohmann::json keeps an object's
// keys in a std::map, so every object comes out with its keys sorted
// bytewise; the document's keys are ASCII, which makes that the plain
// alphabetical order. Dumping with an indent of two puts every member on its
// own line, never escapes "/" and writes non-ASCII characters as they are.
namespace DriveKit {

namespace {

using Json = nlohmann::json;
// What reading one record gives: the record, or a plain error text. fromJson wraps that text in a
// ReadFailure at the end, so the record readers need not know the failure kinds.
template <class T>
using Read = Support::Result<T, std::string>;

// ---- Writing

template <class T>
void putOptional(Json& json, const char* key, const std::optional<T>& value)
{
    // Indexing with [] creates the member, so the test has to come first; otherwise an absent
    // value would leave a null in the output.
    if (value) json[key] = *value;
}

// JSON has no date type, so a date travels as text, which date() below reads back.
void putDate(Json& json, const char* key, Support::Date date) { json[key] = Support::formatIsoDate(date); }

Json toJson(const HealthDocument::Generator& generator)
{
    // nlohmann::json takes a braced list as an object when each element is a pair that starts with
    // a string. One element of another shape would turn the whole list into an array.
    return Json{{"name", generator.name}, {"version", generator.version}};
}

Json toJson(const HealthDocument::DriveInfo& drive)
{
    Json json = Json::object();
    json["name"] = drive.name;
    putOptional(json, "model", drive.model);
    json["device"] = drive.device;
    json["kind"] = HealthDocument::text(drive.kind);
    json["capacityBytes"] = drive.capacityBytes;
    putOptional(json, "firmware", drive.firmware);
    json["connection"] = drive.connection;
    putOptional(json, "link", drive.link);
    putOptional(json, "linkCeilingMBps", drive.linkCeilingMBps);
    // The transfer mode writes itself through its own toJson, so it cannot go through putOptional,
    // which assigns the value directly.
    if (drive.transferMode) json["transferMode"] = drive.transferMode->toJson();
    putOptional(json, "serial", drive.serial);
    putOptional(json, "serialMasked", drive.serialMasked);
    json["volumes"] = drive.volumes;
    return json;
}

Json toJson(const HealthDocument::Forecast& forecast)
{
    return Json{{"lowYears", forecast.lowYears},
                {"highYears", forecast.highYears},
                {"confidence", forecast.confidence},
                {"text", forecast.text}};
}

Json toJson(const HealthDocument::Health& health)
{
    Json json = Json::object();
    json["tier"] = HealthDocument::text(health.tier);
    putOptional(json, "score", health.score);
    json["title"] = health.title;
    json["line"] = health.line;
    json["findings"] = health.findings;
    if (health.forecast) json["forecast"] = toJson(*health.forecast);
    json["readOnly"] = health.readOnly;
    return json;
}

Json toJson(const HealthDocument::Figures& figures)
{
    // Starting from an explicit object matters here: with every figure absent the result is still
    // {}, where a default Json would be null, and fromJson refuses a null under the required key
    // "figures".
    Json json = Json::object();
    putOptional(json, "lifeUsedPercent", figures.lifeUsedPercent);
    putOptional(json, "lifeLeftPercent", figures.lifeLeftPercent);
    putOptional(json, "dataWrittenBytes", figures.dataWrittenBytes);
    putOptional(json, "powerOnHours", figures.powerOnHours);
    putOptional(json, "temperatureC", figures.temperatureC);
    putOptional(json, "sparePercent", figures.sparePercent);
    putOptional(json, "dataErrors", figures.dataErrors);
    putOptional(json, "unsafeShutdowns", figures.unsafeShutdowns);
    return json;
}

Json toJson(const HealthDocument::Indicator& indicator)
{
    Json json = Json::object();
    json["label"] = indicator.label;
    json["value"] = indicator.value;
    json["status"] = HealthDocument::text(indicator.status);
    putOptional(json, "percent", indicator.percent);
    return json;
}

Json toJson(const HealthDocument::SelfTestRun& run)
{
    Json json = Json::object();
    json["kind"] = run.kind;
    // The stored outcome word is written, not outcomeLabel, so the document does not depend on the
    // language the program runs in.
    json["outcome"] = run.outcome;
    json["failed"] = run.failed;
    json["powerOnHours"] = run.powerOnHours;
    putOptional(json, "failingLBA", run.failingLBA);
    return json;
}

Json toJson(const HealthDocument::Benchmark& benchmark)
{
    Json json = Json::object();
    putDate(json, "date", benchmark.date);
    json["runs"] = benchmark.runs;
    json["sequentialReadMBps"] = benchmark.sequentialReadMBps;
    json["sequentialWriteMBps"] = benchmark.sequentialWriteMBps;
    json["randomReadMBps"] = benchmark.randomReadMBps;
    json["randomWriteMBps"] = benchmark.randomWriteMBps;
    putOptional(json, "link", benchmark.link);
    putOptional(json, "linkCeilingMBps", benchmark.linkCeilingMBps);
    putOptional(json, "spreadPercent", benchmark.spreadPercent);
    return json;
}

Json toJson(const HealthDocument::Scan& scan)
{
    Json json = Json::object();
    putDate(json, "date", scan.date);
    json["mode"] = SurfaceScan::rawValue(scan.mode);
    json["finished"] = scan.finished;
    putOptional(json, "stopped", scan.stopped);
    // nlohmann::json keeps unsigned 64-bit integers as such, so byte counts above the signed range
    // are written unchanged and not as negative numbers.
    json["bytesRead"] = scan.bytesRead;
    json["plannedBytes"] = scan.plannedBytes;
    json["seconds"] = scan.seconds;
    json["averageMBps"] = scan.averageMBps;
    json["slowReads"] = scan.slowReads;
    json["unreadableReads"] = scan.unreadableReads;
    // Written as [] even when no block was unreadable, because readScan requires the key.
    json["unreadableBlocks"] = scan.unreadableBlocks;
    json["blockSize"] = scan.blockSize;
    return json;
}

Json toJson(const HealthDocument::Reading& reading)
{
    return Json{{"method", HealthDocument::text(reading.method)}, {"description", reading.description}};
}

// The path of the first floating value that is not finite, if any.
std::optional<std::string> nonFinitePath(const Json& value, const std::string& path)
{
    // Only floating values can be infinite or NaN; integers, texts and booleans fall through to
    // the empty result.
    if (value.is_number_float()) {
        // The path is empty only when the value handed to encode is itself the bad number.
        if (!std::isfinite(value.get<double>())) return path.empty() ? std::string("the value") : path;
        return std::nullopt;
    }
    if (value.is_object()) {
        // The path grows on the way down. In a list of documents, an infinite read speed in the
        // first one is reported as "[0].benchmark.sequentialReadMBps": the list adds "[0]", then
        // each object adds a dot and its key. Members are visited in sorted order, so that order
        // decides which of several bad numbers is named.
        for (const auto& [key, member] : value.items()) {
            if (auto found = nonFinitePath(member, path.empty() ? key : path + "." + key)) return found;
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (auto found = nonFinitePath(value[i], path + "[" + std::to_string(i) + "]")) return found;
        }
    }
    return std::nullopt;
}

// ---- Reading

// A floating member: any JSON number that is finite (1e999 is refused rather than read as infinity).
double finiteNumber(Support::JsonReader& reader, std::string_view key)
{
    const double value = reader.number(key);
    if (!std::isfinite(value)) reader.fail("the key \"" + std::string(key) + "\" is not a finite number");
    return value;
}

// An internet date-time in whole seconds ("2026-03-01T09:30:00Z"; a numeric
// offset in place of Z is read too). Fractions of a second are refused.
std::optional<Support::Date> date(Support::JsonReader& reader, std::string_view key, bool required)
{
    const auto text = required ? std::optional<std::string>(reader.string(key)) : reader.optionalString(key);
    // An absent optional date returns nothing without failing the reader, which is how checkedAt
    // can be missing from a valid document. For a required date, an empty result always comes with
    // a failed reader.
    if (!text || !reader.ok()) return std::nullopt;
    // "2026-03-01T09:30:00" is 19 characters long, so index 19 is the one right after the seconds.
    // "2026-03-01T09:30:00.5Z" has a dot there and gets its own message before the parser sees it.
    // The size test keeps the index within the text.
    if (text->size() > 19 && (*text)[19] == '.') {
        reader.fail("the key \"" + std::string(key) + "\" has fractions of a second");
        return std::nullopt;
    }
    auto parsed = Support::parseIsoDate(*text);
    if (!parsed) reader.fail("the key \"" + std::string(key) + "\" is not an ISO 8601 date");
    return parsed;
}

// Reads a required text and turns it into a case through the given function. `what` ends the error
// message, as in "is not a tier". The fallback is only a filler for the return value: it is
// returned solely when the reader has failed, and finish then drops the record, so an unknown text
// never passes for a real case.
template <class Enum>
Enum enumeration(Support::JsonReader& reader, std::string_view key, std::optional<Enum> (*fromText)(std::string_view),
                 Enum fallback, const char* what)
{
    const std::string text = reader.string(key);
    // This is also true when an earlier key failed; the text then says nothing about this key and
    // must not be judged.
    if (!reader.ok()) return fallback;
    const auto value = fromText(text);
    if (!value) {
        reader.fail("the key \"" + std::string(key) + "\" is not " + what);
        return fallback;
    }
    return *value;
}

// A required list of texts.
std::vector<std::string> texts(Support::JsonReader& reader, std::string_view key)
{
    // The reference is used only after ok() below has confirmed that the key was there.
    const Json& list = reader.value(key);
    std::vector<std::string> result;
    if (!reader.ok()) return result;
    if (!list.is_array()) {
        reader.fail("the key \"" + std::string(key) + "\" is not a list");
        return result;
    }
    result.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].is_string()) {
            reader.fail("the key \"" + std::string(key) + "\" holds something other than text at " + std::to_string(i));
            // One wrong element discards the whole list, including the texts already read. The
            // position in the message counts from 0.
            return {};
        }
        result.push_back(list[i].get<std::string>());
    }
    return result;
}

// A required or optional nested record, read by `read`. Errors name the way
// down from the top: "health document: drive: transfer mode: …".
template <class T, class ReadRecord>
std::optional<T> nested(Support::JsonReader& reader, std::string_view key, bool required, ReadRecord read)
{
    // The pointer lets both kinds share the code below. A missing required value shows as a failed
    // reader, a missing optional one as a null pointer without any failure.
    const Json* value = required ? &reader.value(key) : reader.optionalValue(key);
    if (!value || !reader.ok()) return std::nullopt;
    // The key becomes the context of the inner reader, and the inner error text is then failed
    // into this one. Each level adds its own name that way, which builds the path in the message.
    Read<T> result = read(*value, std::string(key));
    if (!result.ok()) {
        reader.fail(result.error());
        return std::nullopt;
    }
    return std::move(result).value();
}

// A required list of records, each read under "key[i]".
template <class T, class ReadRecord>
std::vector<T> records(Support::JsonReader& reader, std::string_view key, ReadRecord read)
{
    const Json& list = reader.value(key);
    std::vector<T> result;
    if (!reader.ok()) return result;
    if (!list.is_array()) {
        reader.fail("the key \"" + std::string(key) + "\" is not a list");
        return result;
    }
    result.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The third indicator, for instance, is read with the context "indicators[2]", so its
        // error tells which row is at fault.
        Read<T> element = read(list[i], std::string(key) + "[" + std::to_string(i) + "]");
        if (!element.ok()) {
            reader.fail(element.error());
            // The elements read so far are dropped; a list is returned whole or empty with the
            // reader failed.
            return {};
        }
        result.push_back(std::move(element).value());
    }
    return result;
}

// The gate at the end of the record readers. They fill a record key after key without checking in
// between, so after a failure it may hold fillers; this one check makes sure such a record is
// never handed on.
template <class T>
Read<T> finish(const Support::JsonReader& reader, T value)
{
    if (!reader.ok()) return Support::failure(reader.error());
    return value;
}

// Shows the pattern of the record readers that follow: a JsonReader over the value with the
// context for its errors, one call for each key, then finish.
Read<HealthDocument::Generator> readGenerator(const Json& json, const std::string& context)
{
    Support::JsonReader reader(json, context);
    HealthDocument::Generator generator;
    generator.name = reader.string("name");
    generator.version = reader.string("version");
    return finish(reader, std::move(generator));
}

// Gives TransferMode::fromJson the two-parameter shape that nested calls. The context goes unused
// because fromJson takes none.
Read<TransferMode> readTransferMode(const Json& json, const std::string&) { return TransferMode::fromJson(json); }

Read<HealthDocument::DriveInfo> readDriveInfo(const Json& json, const std::string& context)
{
    Support::JsonReader reader(json, context);
    HealthDocument::DriveInfo drive;
    drive.name = reader.string("name");
    drive.model = reader.optionalString("model");
    drive.device = reader.string("device");
    // An unknown kind fails the document and is not read as `other`, which serves only as the
    // filler here.
    drive.kind = enumeration(reader, "kind", &HealthDocument::driveKindFromText, HealthDocument::DriveKind::other,
                             "a drive kind");
    drive.capacityBytes = reader.int64("capacityBytes");
    drive.firmware = reader.optionalString("firmware");
    drive.connection = reader.string("connection");
    drive.link = reader.optionalString("link");
    drive.linkCeilingMBps = reader.optionalInt64("linkCeilingMBps");
    // Optional means that the key may be missing or null. A transfer mode that is present but
    // malformed still fails the drive, and with it the document.
    drive.transferMode = nested<TransferMode>(reader, "transferMode", false, readTransferMode);
    drive.serial = reader.optionalString("serial");
    drive.serialMasked = reader.optionalBoolean("serialMasked");
    drive.volumes = texts(reader, "volumes");
    return finish(reader, std::move(drive));
}

Read<HealthDocument::Forecast> readForecast(const Json& json, const std::string& context)
{
    Support::JsonReader reader(json, context);
    HealthDocument::Forecast forecast;
    forecast.lowYears = finiteNumber(reader, "lowYears");
    forecast.highYears = finiteNumber(reader, "highYears");
    forecast.confidence = reader.string("confidence");
    forecast.text = reader.string("text");
    return finish(reader, std::move(forecast));
}

Read<HealthDocument::Health> readHealth(const Json& json, const std::string& context)
{
    Support::JsonReader reader(json, context);
    HealthDocument::Health health;
    health.tier = enumeration(reader, "tier", &HealthDocument::tierFromText, HealthDocument::Tier::limited, "a tier");
    health.score = reader.optionalInt64("score");
    health.title = reader.string("title");
    health.line = reader.string("line");
    health.findings = texts(reader, "findings");
    health.forecast = nested<HealthDocument::Forecast>(reader, "forecast", false, readForecast);
    health.readOnly = reader.boolean("readOnly");
    return finish(reader, std::move(health));
}

// Each figure is optional, so {} is a valid record with all of them absent, although the "figures"
// key itself is required. The counters are read as unsigned, the temperature as signed because it
// can lie below zero.
Read<HealthDocument::Figures> readFigures(const Json& json, const std::string& context)
{
    Support::JsonReader reader(json, context);
    HealthDocument::Figures figures;
    figures.lifeUsedPercent = reader.optionalInt64("lifeUsedPercent");
    figures.lifeLeftPercent = reader.optionalInt64("lifeLeftPercent");
    figures.dataWrittenBytes = reader.optionalUInt64("dataWrittenBytes");
    figures.powerOnHours = reader.optionalUInt64("powerOnHours");
    figures.temperatureC = reader.optionalInt64("temperatureC");
    figures.sparePercent = reader.optionalInt64("sparePercent");
    figures.dataErrors = reader.optionalUInt64("dataErrors");
    figures.unsafeShutdowns = reader.optionalUInt64("unsafeShutdowns");
    return finish(reader, figures);
}

Read<HealthDocument::Indicator> readIndicator(const Json& json, const std::string& context)
{
    Support::JsonReader reader(json, context);
    HealthDocument::Indicator indicator;
    indicator.label = reader.string("label");
    indicator.value = reader.string("value");
    indicator.status = enumeration(reader, "status", &HealthDocument::statusFromText,
                                   HealthDocument::Indicator::Status::info, "an indicator status");
    indicator.percent = reader.optionalInt64("percent");
    return finish(reader, std::move(indicator));
}

Read<HealthDocument::SelfTestRun> readSelfTestRun(const Json& json, const std::string& context)
{
    Support::JsonReader reader(json, context);
    HealthDocument::SelfTestRun run;
    run.kind = reader.string("kind");
    // Any text is accepted, so an outcome word from a newer document survives reading and writing;
    // outcomeLabel then shows the word itself.
    run.outcome = reader.string("outcome");
    run.failed = reader.boolean("failed");
    run.powerOnHours = reader.int64("powerOnHours");
    if (const auto lba = reader.optionalUInt64("failingLBA")) {
        // The value is read with 64 bits and checked before it is narrowed. 4294967295 is the
        // largest one accepted; without the test, 4294967296 would become block 0.
        if (*lba > std::numeric_limits<std::uint32_t>::max()) {
            reader.fail("the key \"failingLBA\" is not an integer in range");
        } else {
            run.failingLBA = static_cast<std::uint32_t>(*lba);
        }
    }
    return finish(reader, std::move(run));
}

Read<HealthDocument::Benchmark> readBenchmark(const Json& json, const std::string& context)
{
    Support::JsonReader reader(json, context);
    HealthDocument::Benchmark benchmark;
    // For a required date, date() returns nothing only with the reader failed. The default Date is
    // therefore a filler that finish discards, never a date a caller sees.
    benchmark.date = date(reader, "date", true).value_or(Support::Date{});
    benchmark.runs = reader.int64("runs");
    benchmark.sequentialReadMBps = finiteNumber(reader, "sequentialReadMBps");
    benchmark.sequentialWriteMBps = finiteNumber(reader, "sequentialWriteMBps");
    benchmark.randomReadMBps = finiteNumber(reader, "randomReadMBps");
    benchmark.randomWriteMBps = finiteNumber(reader, "randomWriteMBps");
    benchmark.link = reader.optionalString("link");
    benchmark.linkCeilingMBps = reader.optionalInt64("linkCeilingMBps");
    benchmark.spreadPercent = reader.optionalInt64("spreadPercent");
    return finish(reader, std::move(benchmark));
}

Read<HealthDocument::Scan> readScan(const Json& json, const std::string& context)
{
    Support::JsonReader reader(json, context);
    HealthDocument::Scan scan;
    scan.date = date(reader, "date", true).value_or(Support::Date{});
    // The scan mode's texts come from SurfaceScan itself, the same pair of functions toJson uses,
    // and not from the text functions of the document.
    scan.mode = enumeration(reader, "mode", &SurfaceScan::modeFromRawValue, SurfaceScan::Mode::quick, "a scan mode");
    scan.finished = reader.boolean("finished");
    scan.stopped = reader.optionalString("stopped");
    scan.bytesRead = reader.uint64("bytesRead");
    scan.plannedBytes = reader.uint64("plannedBytes");
    scan.seconds = finiteNumber(reader, "seconds");
    scan.averageMBps = finiteNumber(reader, "averageMBps");
    scan.slowReads = reader.int64("slowReads");
    scan.unreadableReads = reader.int64("unreadableReads");
    // Read in place because the elements are bare numbers: records expects a reader that returns a
    // record, and texts accepts only strings.
    const Json& blocks = reader.value("unreadableBlocks");
    if (reader.ok()) {
        if (!blocks.is_array()) {
            reader.fail("the key \"unreadableBlocks\" is not a list");
        } else {
            scan.unreadableBlocks.reserve(blocks.size());
            // The loop ends at the first bad element. The addresses stored before it do no harm,
            // since finish drops the scan once the reader has failed.
            for (std::size_t i = 0; i < blocks.size() && reader.ok(); ++i) {
                const auto block = Support::jsonUInt64(blocks[i]);
                if (!block) {
                    reader.fail("the key \"unreadableBlocks\" holds something other than a block address at " +
                                std::to_string(i));
                } else {
                    scan.unreadableBlocks.push_back(*block);
                }
            }
        }
    }
    scan.blockSize = reader.int64("blockSize");
    return finish(reader, std::move(scan));
}

Read<HealthDocument::Reading> readReading(const Json& json, const std::string& context)
{
    Support::JsonReader reader(json, context);
    HealthDocument::Reading reading;
    reading.method = enumeration(reader, "method", &HealthDocument::methodFromText, HealthDocument::Reading::Method::none,
                                 "a reading method");
    reading.description = reader.string("description");
    return finish(reader, std::move(reading));
}

// Every failure that fromJson finds after the version check is reported with this kind, whatever
// key caused it.
HealthDocument::ReadFailure invalid(std::string description)
{
    return {HealthDocument::ReadFailure::Kind::invalid, std::move(description)};
}

} // namespace

nlohmann::json HealthDocument::toJson() const
{
    Json json = Json::object();
    // The document's own version is written, not the constant, so a document that was read goes
    // out with the number it came with.
    json["schemaVersion"] = schemaVersion;
    // The qualifier is needed: inside this member function a plain toJson would find the member
    // itself, which takes no argument and hides the overloads for the records.
    json["generator"] = DriveKit::toJson(generator);
    putDate(json, "generatedAt", generatedAt);
    if (checkedAt) putDate(json, "checkedAt", *checkedAt);
    json["drive"] = DriveKit::toJson(drive);
    json["health"] = DriveKit::toJson(health);
    json["figures"] = DriveKit::toJson(figures);
    // Set to an empty array first so that a drive without rated rows still gets "indicators": [].
    // Reading requires the list, and without this line an empty one would leave no key at all. The
    // self-tests below follow the same rule.
    json["indicators"] = Json::array();
    for (const auto& indicator : indicators) json["indicators"].push_back(DriveKit::toJson(indicator));
    json["smartStatus"] = smartStatusRawValue(smartStatus);
    json["selfTests"] = Json::array();
    for (const auto& run : selfTests) json["selfTests"].push_back(DriveKit::toJson(run));
    if (benchmark) json["benchmark"] = DriveKit::toJson(*benchmark);
    if (surfaceScan) json["surfaceScan"] = DriveKit::toJson(*surfaceScan);
    json["reading"] = DriveKit::toJson(reading);
    return json;
}

Support::Result<std::string, HealthDocument::WriteFailure> HealthDocument::encode(const nlohmann::json& value)
{
    // Checked before dumping because nlohmann::json writes NaN and infinity as null without any
    // error. The number would be lost silently, and a required one would make the document
    // unreadable afterwards.
    if (const auto path = nonFinitePath(value, "")) {
        return Support::failure(WriteFailure{"the number at " + *path + " is not finite, so it cannot be written as JSON"});
    }
    // Texts that are not valid UTF-8 have each bad sequence written as U+FFFD
    // rather than failing the whole document.
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

Support::Result<std::string, HealthDocument::WriteFailure> HealthDocument::json() const { return encode(toJson()); }

// One document with a non-finite number fails the whole list, and the path in the error starts
// with its index. An empty list gives "[]".
Support::Result<std::string, HealthDocument::WriteFailure> HealthDocument::json(const std::vector<HealthDocument>& documents)
{
    Json list = Json::array();
    for (const auto& document : documents) list.push_back(document.toJson());
    return encode(list);
}

Support::Result<HealthDocument, HealthDocument::ReadFailure> HealthDocument::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) return Support::failure(ReadFailure{ReadFailure::Kind::notAnObject, "the health document is not a JSON object"});

    // The version comes first: a newer document may be shaped differently, and
    // its version is the one thing worth telling about it.
    const auto version = json.find("schemaVersion");
    // A version that is missing, null or not an integer is not judged here. It falls through to
    // the reader below, which reports it as invalid like any other bad member.
    if (version != json.end() && !version->is_null()) {
        const auto number = Support::jsonInt64(*version);
        // With version 1 as the current one, a document of version 2 stops here even if none of
        // its other keys would be readable, so the caller learns that it is newer and not merely
        // broken.
        if (number && *number > currentSchemaVersion) {
            return Support::failure(ReadFailure{
                ReadFailure::Kind::newerSchemaVersion,
                "the health document has schema version " + std::to_string(*number) +
                    ", newer than the version this program reads (" + std::to_string(currentSchemaVersion) + ")"});
        }
    }

    // This name heads the error messages, and the nested records add theirs after it.
    Support::JsonReader reader(json, "health document");
    HealthDocument document;
    document.schemaVersion = reader.int64("schemaVersion");
    // The section is taken over only when it was read. Otherwise the default stays in place and
    // the code runs on, which is harmless because the check at the end returns no document once
    // the reader has failed.
    if (auto generator = nested<Generator>(reader, "generator", true, readGenerator)) document.generator = *generator;
    document.generatedAt = date(reader, "generatedAt", true).value_or(Support::Date{});
    // A missing or null check time leaves this absent, but one that is present and malformed fails
    // the document.
    document.checkedAt = date(reader, "checkedAt", false);
    if (auto drive = nested<DriveInfo>(reader, "drive", true, readDriveInfo)) document.drive = std::move(*drive);
    if (auto health = nested<Health>(reader, "health", true, readHealth)) document.health = std::move(*health);
    if (auto figures = nested<Figures>(reader, "figures", true, readFigures)) document.figures = *figures;
    document.indicators = records<Indicator>(reader, "indicators", readIndicator);
    const std::string status = reader.string("smartStatus");
    // Parsed only while the reader is still good; after an earlier failure the text need not be
    // the document's and would put the blame on the wrong key.
    if (reader.ok()) {
        if (const auto parsed = smartStatusFromRawValue(status)) {
            document.smartStatus = *parsed;
        } else {
            reader.fail("the key \"smartStatus\" is not a SMART status");
        }
    }
    document.selfTests = records<SelfTestRun>(reader, "selfTests", readSelfTestRun);
    document.benchmark = nested<Benchmark>(reader, "benchmark", false, readBenchmark);
    document.surfaceScan = nested<Scan>(reader, "surfaceScan", false, readScan);
    if (auto reading = nested<Reading>(reader, "reading", true, readReading)) document.reading = std::move(*reading);
    // The one check for the whole document: whatever failed above, at any depth, ends here, so a
    // partly filled document is never returned.
    if (!reader.ok()) return Support::failure(invalid(reader.error()));
    return document;
}

Support::Result<HealthDocument, HealthDocument::ReadFailure> HealthDocument::read(std::string_view bytes)
{
    // The last argument turns exceptions off, so bad text yields a discarded value that is tested
    // below. The parser must consume the whole input, which means that text after the closing
    // brace also counts as not JSON.
    const Json json = Json::parse(bytes, nullptr, false);
    if (json.is_discarded()) return Support::failure(ReadFailure{ReadFailure::Kind::notJSON, "the health document is not JSON"});
    // Valid JSON of another shape is refused there. A list written by json(documents), for
    // example, parses well but comes back as notAnObject, so its elements have to be passed to
    // fromJson one at a time.
    return fromJson(json);
}

} // namespace DriveKit
