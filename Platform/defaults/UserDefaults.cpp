/*
 * Keeps a settings document in memory, loaded once at construction, and writes the whole of it
 * back after each change. Reads look a key up among the stored values and then among the
 * registered defaults, and convert what they find to the type asked for. One mutex guards the
 * document, the defaults and the write state: public methods take it, while the private helpers
 * expect it to be held already. Without a path, or when the file on disk may not be replaced,
 * changes work as usual but stay in memory.
 */
#include "Platform/defaults/UserDefaults.h"

#include "Platform/Paths.h"
#include "Support/JsonFile.h"
#include "Support/JsonReader.h"
#include "Support/Logger.h"
#include "Support/Numbers.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace Platform {

namespace fs = std::filesystem;

// A local static is built at the first call, and the language makes that safe when several threads
// arrive together.
const Support::Logger& settingsLog()
{
    static const Support::Logger logger{"settings"};
    return logger;
}

namespace {

// A settings file is small; anything near this is not one.
constexpr std::uintmax_t maxSettingsBytes = 8u * 1024u * 1024u;

// The result is a view into the caller's text and lives no longer than it. The casts matter
// because `std::isspace` is undefined for negative values, which a plain char can have for bytes
// above 127.
std::string_view settingsTextTrimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The whole text has to be one number that fits 64 bits: " 12 " and "+12" give 12, while "12 min",
// "1.5" and "" give nothing.
std::optional<std::int64_t> integerText(std::string_view text)
{
    text = settingsTextTrimmed(text);
    // `std::from_chars` takes a minus sign but no plus sign, so the plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// A value as a truth: a JSON truth, a number (true when not zero), or a text
// spelling one ("true", "yes", "false", "no", a number); nothing otherwise.
std::optional<bool> booleanOf(const nlohmann::json& value)
{
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer() || value.is_number_unsigned()) return value != 0;
    if (value.is_number_float()) return value.get<double>() != 0.0;
    if (value.is_string()) {
        std::string text(settingsTextTrimmed(value.get_ref<const std::string&>()));
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (text == "true" || text == "yes") return true;
        if (text == "false" || text == "no") return false;
        // Reached by texts that are no known word: "0" is false, "-3" is true, and "1.5" or "on"
        // falls through to nothing.
        if (const auto number = integerText(text)) return *number != 0;
    }
    return std::nullopt;
}

// A value as a whole number: a number (a fraction cut), a truth (1 or 0), or
// a text spelling a whole number; nothing otherwise.
std::optional<std::int64_t> integerOf(const nlohmann::json& value)
{
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // Must be asked before the signed case: `is_number_integer` is also true for unsigned values,
    // and reading one above the signed maximum as signed would turn it negative.
    if (value.is_number_unsigned()) return Support::Numbers::clampToInt64(value.get<std::uint64_t>());
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) return Support::Numbers::checkedInt64(value.get<double>());
    if (value.is_string()) return integerText(value.get_ref<const std::string&>());
    return std::nullopt;
}

} // namespace

fs::path UserDefaults::standardPath() { return Paths::configFolder() / "settings.json"; }

fs::path UserDefaults::groupPath() { return Paths::groupContainer() / "group-settings.json"; }

// Works on the given document alone and touches no store. `problem` may be null when the caller
// does not need the reason; it is written only on failure.
std::optional<UserDefaults::Decoded> UserDefaults::decode(const nlohmann::json& document, std::string* problem)
{
    auto fail = [problem](std::string text) -> std::optional<Decoded> {
        if (problem) *problem = std::move(text);
        return std::nullopt;
    };
    if (!document.is_object()) return fail("settings are not a JSON object");
    const auto version = document.find("version");
    const auto values = document.find("values");
    if (version != document.end()) {
        // A versioned document, whatever its shape: a newer one may keep its
        // settings elsewhere than under "values", and is never read as a flat
        // list (a rewrite would turn it into an old file of our own).
        const auto number = Support::jsonInt64(*version);
        if (!number || *number < 1) return fail("settings have an unusable version");
        if (*number > currentVersion) return fail("settings of a newer version (" + std::to_string(*number) + ")");
        if (values == document.end() || !values->is_object()) return fail("settings without their values");
        Decoded decoded;
        // The whole document is copied, not just its values, so members beside "version" and
        // "values" are still there at the next write.
        decoded.document = document;
        decoded.document["version"] = currentVersion;
        return decoded;
    }
    // A flat object of values: every member is a setting, known or not.
    Decoded decoded;
    // For example, {"checkMinutes": 5} becomes {"version": 1, "values": {"checkMinutes": 5}}.
    decoded.document = nlohmann::json{{"version", currentVersion}, {"values", document}};
    decoded.migrated = true;
    return decoded;
}

// The document starts as a valid empty one, so the lookups can rely on "values" being there even
// when no file is given or nothing usable is loaded.
UserDefaults::UserDefaults(std::optional<fs::path> path, const Support::Clock& clock)
    : path_(std::move(path)), clock_(clock), document_{{"version", currentVersion}, {"values", nlohmann::json::object()}},
      registered_(nlohmann::json::object())
{
    if (!path_) return;
    bool migrated = false;
    // The decoder returns only the document, so whether it was a flat list travels out through the
    // captured flag.
    const auto loaded = Support::JsonFile::load<nlohmann::json>(
        *path_,
        [&migrated](const nlohmann::json& document) -> Support::JsonFile::Decoded<nlohmann::json> {
            std::string problem;
            auto decoded = decode(document, &problem);
            if (!decoded) return Support::failure(problem);
            migrated = decoded->migrated;
            return std::move(decoded->document);
        },
        clock_.now(), maxSettingsBytes);
    if (loaded.value) {
        document_ = *loaded.value;
        if (migrated) settingsLog().notice("read {} as a flat list of settings; it is rewritten in the current form at the next change", path_->string());
    }
    // Once this is false, nothing in this class sets it back: the store does not write for the
    // rest of its life.
    writesAllowed_ = loaded.safeToWrite();
    if (!writesAllowed_) {
        settingsLog().error("{} could not be moved aside; settings changes stay in memory", path_->string());
    }
}

// Merges key by key at the top level: a later default replaces an earlier one whole, even when
// both are objects. Anything but an object is ignored. Defaults are kept apart from the document
// and so never reach the file.
void UserDefaults::registerDefaults(const nlohmann::json& defaults)
{
    if (!defaults.is_object()) return;
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults.items()) registered_[key] = value;
}

// The caller must hold `mutex_` and be done with the pointer before releasing it, since it points
// into the live document or defaults. A stored value hides the default even when it is null or of
// the wrong type: with "ten" stored over a default of 5, `readInteger` gives nothing, not 5.
const nlohmann::json* UserDefaults::find(std::string_view key) const
{
    const auto& values = document_.at("values");
    if (const auto stored = values.find(key); stored != values.end()) return &*stored;
    if (const auto fallback = registered_.find(key); fallback != registered_.end()) return &*fallback;
    return nullptr;
}

// Hands out a copy, which stays valid after the lock is released.
std::optional<nlohmann::json> UserDefaults::object(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    if (const auto* value = find(key)) return *value;
    return std::nullopt;
}

bool UserDefaults::hasStoredValue(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    return document_.at("values").contains(key);
}

// Takes no lock itself, because `readBoolean` does and the mutex cannot be locked twice by one
// thread.
bool UserDefaults::boolean(std::string_view key) const { return readBoolean(key).value_or(false); }

std::int64_t UserDefaults::integer(std::string_view key) const { return readInteger(key).value_or(0); }

std::optional<bool> UserDefaults::readBoolean(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    const auto* value = find(key);
    return value ? booleanOf(*value) : std::nullopt;
}

std::optional<std::int64_t> UserDefaults::readInteger(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    const auto* value = find(key);
    return value ? integerOf(*value) : std::nullopt;
}

// Truths, fractions, arrays and objects are not turned into text; they read as nothing.
std::optional<std::string> UserDefaults::string(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    const auto* value = find(key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    // A whole number reads as its text.
    if (value->is_number_integer() || value->is_number_unsigned()) return value->dump();
    return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    const auto* value = find(key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(value->size());
    // Counts the skipped elements too, so the logged position, from 0, is the place in the stored
    // array and not in the result.
    std::size_t index = 0;
    for (const auto& element : *value) {
        if (element.is_string()) {
            texts.push_back(element.get<std::string>());
        } else {
            // One bad element costs only itself: dropping the whole list would
            // lose the good ones at the next write of the setting.
            const std::string kind = element.type_name();
            // The article follows the first letter of the JSON type name: "a number", but "an
            // object" and "an array".
            settingsLog().notice("\"{}\" holds {} {} at position {} where a text belongs; the list is read without it",
                                 key, std::string_view("aeiou").find(kind.front()) == std::string_view::npos ? "a" : "an",
                                 kind, index);
        }
        ++index;
    }
    return texts;
}

std::optional<Support::Date> UserDefaults::date(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    const auto* value = find(key);
    if (!value || !value->is_string()) return std::nullopt;
    return Support::parseIsoDate(value->get_ref<const std::string&>());
}

// The change takes effect in memory before the write and is kept if the write fails; the next
// successful write then carries it to the file. Callers learn of a failure through
// `lastWriteFailure`, not from this call.
void UserDefaults::set(std::string_view key, nlohmann::json value)
{
    std::lock_guard lock(mutex_);
    document_["values"][std::string(key)] = std::move(value);
    writeLocked();
}

// Leaves the locking to `set`; locking here as well would deadlock.
void UserDefaults::setDate(std::string_view key, Support::Date date) { set(key, Support::formatIsoDate(date)); }

// Removing a key that is not stored writes nothing. After a removal, a registered default for the
// key answers again.
void UserDefaults::remove(std::string_view key)
{
    std::lock_guard lock(mutex_);
    auto& values = document_["values"];
    const auto found = values.find(key);
    if (found == values.end()) return;
    values.erase(found);
    writeLocked();
}

nlohmann::json UserDefaults::storedValues() const
{
    std::lock_guard lock(mutex_);
    return document_.at("values");
}

std::optional<std::string> UserDefaults::lastWriteFailure() const
{
    std::lock_guard lock(mutex_);
    return lastWriteFailure_;
}

bool UserDefaults::writesAllowed() const
{
    std::lock_guard lock(mutex_);
    return writesAllowed_;
}

// The caller must hold `mutex_`, so that the document cannot change while it is written and writes
// from several threads do not overlap. A store that may not write returns quietly and leaves
// `lastWriteFailure_` as it was.
void UserDefaults::writeLocked()
{
    if (!path_ || !writesAllowed_) return;
    // The folder comes first: if it cannot be had, the file is not attempted and the reason is
    // kept.
    if (auto folder = Paths::ensurePrivateFolder(path_->parent_path()); !folder.ok()) {
        lastWriteFailure_ = folder.error();
        settingsLog().error("cannot save settings: {}", folder.error());
        return;
    }
    const auto written = Support::JsonFile::write(*path_, document_);
    if (written.ok()) {
        lastWriteFailure_.reset();
        return;
    }
    lastWriteFailure_ = written.error().description;
    settingsLog().error("cannot save settings: {}", written.error().description);
}

} // namespace Platform
