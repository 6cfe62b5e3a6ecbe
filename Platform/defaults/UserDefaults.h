#pragma once

#include "Support/Clock.h"
#include "Support/IsoDate.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Support {
class Logger;
}

namespace Platform {

// The log of the settings stores and of what is read from them ("settings").
const Support::Logger& settingsLog();

// Named settings kept in a JSON file, with registered defaults that answer for
// keys holding no stored value. Every change is written to the file at once,
// atomically. The file is
//
//   {"version": 1, "values": {"checkMinutes": 5, "hiddenDrives": ["usb:…"], …}}
//
// Keys this program does not know are kept as they are and written back, so a
// setting of another version survives a rewrite. A flat object of values
// without the wrapper (as a person might write one) is read as the values and
// rewritten in the current form at the next change; a file with a "version"
// is never taken for one. A file that cannot be decoded, or one from a newer
// version (in any shape), is moved aside and never overwritten; the store then
// starts empty.
//
// Typed reads convert leniently, as settings stores do: a number is true
// when it is not zero, a fraction is cut to an integer, a text reads as the
// number or truth it spells; anything else reads as false, 0 or nothing.
// Dates are stored as ISO 8601 texts. Safe to use from several threads.
class UserDefaults {
public:
    static constexpr std::int64_t currentVersion = 1;

    // The application's own settings: <config folder>/settings.json.
    static std::filesystem::path standardPath();
    // Settings shared with the widget process: <group container>/group-settings.json.
    static std::filesystem::path groupPath();

    // Reads the file now; with no path the store lives in memory only.
    explicit UserDefaults(std::optional<std::filesystem::path> path,
                          const Support::Clock& clock = Support::SystemClock::shared());

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Adds defaults from a JSON object (key → value); later registrations win.
    void registerDefaults(const nlohmann::json& defaults);

    // The stored value, else the registered default, else nothing.
    std::optional<nlohmann::json> object(std::string_view key) const;
    bool hasStoredValue(std::string_view key) const;

    bool boolean(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    // The same reads, with nothing where the value is absent or cannot be
    // read as that type ("ten", an object): for a reader that tells an
    // unreadable value from false or 0.
    std::optional<bool> readBoolean(std::string_view key) const;
    std::optional<std::int64_t> readInteger(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    // The texts of an array, in order; an element that is no text is left
    // out and logged. Nothing when the value is absent or not an array.
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
    // Nothing when the value is absent or not an ISO 8601 date text.
    std::optional<Support::Date> date(std::string_view key) const;

    void set(std::string_view key, nlohmann::json value);
    void setDate(std::string_view key, Support::Date date);
    void remove(std::string_view key);

    // Every stored value (registered defaults left out), as a JSON object.
    nlohmann::json storedValues() const;

    // Why the last write failed, or nothing after a good one. Failures are logged too.
    std::optional<std::string> lastWriteFailure() const;
    // False when an unusable file could not be moved aside: the store then never writes.
    bool writesAllowed() const;

    // The values of a decoded settings document, or why it cannot be used.
    struct Decoded {
        nlohmann::json document; // the whole document, in the current form
        bool migrated = false;   // read from a flat object of values
    };
    static std::optional<Decoded> decode(const nlohmann::json& document, std::string* problem);

private:
    const nlohmann::json* find(std::string_view key) const;
    void writeLocked();

    std::optional<std::filesystem::path> path_;
    const Support::Clock& clock_;
    mutable std::mutex mutex_;
    nlohmann::json document_;   // {"version": …, "values": {…}, and members of other versions}
    nlohmann::json registered_; // key → default
    bool writesAllowed_ = true;
    std::optional<std::string> lastWriteFailure_;
};

} // namespace Platform
