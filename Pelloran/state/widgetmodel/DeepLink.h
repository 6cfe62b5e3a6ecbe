#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/state/shell/AppLink.h"

#include <optional>
#include <string>

namespace Pelloran {

// The widget's links into the application, "pelloran://drive?id=…" and
// "pelloran://benchmark?id=…", written and read by the one link type the
// application acts on (AppLink).
enum class DeepLinkHost { drive, benchmark };

// The link of a host with an optional id (a drive's known key or id), the id
// percent-encoded: "pelloran://drive?id=disk4", "pelloran://benchmark".
std::string deepLink(DeepLinkHost host, const std::optional<std::string>& id);

// Whether a widget or a link may offer the drive a benchmark: it is neither
// failing nor failed, not known to be read-only, and mounted.
bool canBenchmark(const DriveSummary& drive);

} // namespace Pelloran
