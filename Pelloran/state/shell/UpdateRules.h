#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pelloran {

// Whether updates are on for this run. The application's information
// dictionary must name an "https" feed with a host, the update signing key
// (base64 of exactly 32 bytes) and turn the installer service on; and the run
// must be an ordinary one. The Linux build's dictionary names no feed, so on
// the host updates are always off ("noFeed"): the program never downloads or
// runs code; the package manager or the source tree updates it.
namespace UpdateRules {

enum class Off { notAnAppRun, noFeed, insecureFeed, noPublicKey, badPublicKey, noInstallerService };

inline constexpr const char* feedKey = "updateFeedURL";
inline constexpr const char* publicKeyKey = "updatePublicKey";
inline constexpr const char* installerServiceKey = "updateInstallerService";

// The case name, as the log shows it.
std::string_view name(Off reason);

struct RunFacts {
    bool underTests = false;
    bool renderLaunch = false;
    bool scanDemo = false;
    bool anotherInstance = false;
};

// The first rule that stops updates, or nothing when they are on.
std::optional<Off> check(const nlohmann::json& info, const RunFacts& facts);

// The information dictionary of the Linux build: it names no feed.
nlohmann::json hostInfo();

// Strict base64 (the standard alphabet, "=" padding, nothing else, no white space).
std::optional<std::vector<std::uint8_t>> base64Decoded(std::string_view text);

// The host of an "https" link with a host, or nothing.
std::optional<std::string> secureFeedHost(std::string_view link);

} // namespace UpdateRules

} // namespace Pelloran
