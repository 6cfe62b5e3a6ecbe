#pragma once

#include "Pelloran/model/KnownDrives.h"
#include "Pelloran/model/SharedState.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The readers of the two large shared files, shared-state.json and
// known-drives.json, as the widget and the command-line front take them:
// straight from the text into the records, with no JSON document in between,
// for these files are read on every question the front answers. They decide
// exactly as parsing the text into a document and decoding it with
// SharedState::fromJson and KnownDrives::fromJson would: the same text is
// accepted (the last of repeated keys counts, unknown keys are passed over),
// and the same values come out.
namespace Pelloran::SharedFileScan {

// The state the text holds; nothing when it is not JSON, is of a newer
// version, or any part of it does not read.
std::optional<SharedState> sharedState(std::string_view text);

// The entries that read, by key (an entry that does not read is left out);
// nothing when the text is not JSON, is of a newer version, or holds no
// object of entries.
std::optional<std::map<std::string, KnownDrives::Entry>> knownDrives(std::string_view text);

} // namespace Pelloran::SharedFileScan
