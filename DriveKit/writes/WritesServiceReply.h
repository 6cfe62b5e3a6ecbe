#pragma once

#include "DriveKit/writes/ProcessWrites.h"
#include "Support/Result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace DriveKit {

// The writes service's name and the format of its reply: UTF-8 JSON, one
// array (possibly empty) with one object per process in the reader's order,
// each with "pid", "started", "path" and "written", and "user" (the user id
// it runs as) when known. Written compact, with "/" escaped as "\/"; read
// with the members in any order and any whitespace, every member but "user"
// required, and each in range.
namespace WritesServiceReply {

inline constexpr std::string_view serviceName = "com.tamsel.pelloran.writes";
// The largest reply either side handles; a larger list fails to encode.
inline constexpr std::size_t maxBytes = 64u * 1024u * 1024u;

struct Failure {
    std::string description;
};

// The reply data. Fails for a path that is not UTF-8 or a reply larger than
// `limitBytes` (the channel's `maxBytes` unless a caller needs less).
Support::Result<std::string, Failure> encode(const std::vector<ProcessWrites>& processes,
                                             std::size_t limitBytes = maxBytes);
// The list, or a failure for anything but a whole, valid reply (zero bytes included).
Support::Result<std::vector<ProcessWrites>, Failure> decode(std::string_view data);

} // namespace WritesServiceReply

} // namespace DriveKit
