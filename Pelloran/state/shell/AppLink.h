#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Pelloran {

// A link of the application's own scheme, as the widget and the command-line
// front make them: "pelloran://drive?id=…" opens a drive (or the application,
// without an id) and "pelloran://benchmark?id=…" a drive's benchmark.
//
// Links come from outside the process, so they are read strictly: only
// printable ASCII (anything else must be percent-encoded), no user, password
// or port, no path beyond "/", well-formed percent escapes, and an id of
// valid UTF-8 without control characters and at most `maxIdBytes` long. The
// id is only ever compared with the ids of known drives; it names no file.
struct AppLink {
    enum class Kind { drive, benchmark };

    static constexpr std::string_view scheme = "pelloran";
    static constexpr std::size_t maxLinkBytes = 2048;
    static constexpr std::size_t maxIdBytes = 256;

    Kind kind = Kind::drive;
    std::optional<std::string> id; // absent: the link names no drive

    // The link's meaning: the host "drive" gives a drive link with the first
    // "id" query item; "benchmark" gives a benchmark link when an id is
    // present and a drive link without one otherwise. An empty id counts as
    // none. Any other scheme or host, or a malformed link, gives nothing.
    static std::optional<AppLink> parse(std::string_view text);

    // The link as text, its id percent-encoded.
    std::string text() const;

    bool operator==(const AppLink&) const = default;
};

} // namespace Pelloran
