#pragma once

#include "Pelloran/rules/model/KnownDrives.h"
#include "Pelloran/rules/model/SharedState.h"

#include <map>
#include <optional>
#include <span>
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

// What a reader keeps of each drive. A `listing` reads and checks each
// drive's health log and insight as `whole` does, so a text reads or does
// not exactly as it would, but leaves them empty: for the readers that list
// drives and never show those (the widget, the scripting actions), which
// then hold one drive's worth of them instead of every drive's.
enum class Keep { whole, listing };

// The state the text holds; nothing when it is not JSON, is of a newer
// version, or any part of it does not read.
std::optional<SharedState> sharedState(std::string_view text, Keep keep = Keep::whole);

// The entries that read, by key (an entry that does not read is left out);
// nothing when the text is not JSON, is of a newer version, or holds no
// object of entries. The entries under the keys of `leaveOut` are passed
// over unread: the answer is the one without them.
std::optional<std::map<std::string, KnownDrives::Entry>> knownDrives(std::string_view text, Keep keep = Keep::whole,
                                                                     std::span<const std::string> leaveOut = {});

} // namespace Pelloran::SharedFileScan
