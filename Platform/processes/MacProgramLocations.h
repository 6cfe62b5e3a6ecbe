#pragma once

#include "Platform/processes/ProgramLocations.h"

namespace Platform {

// A Mac's program folders.
//   system:        /System/, /usr/bin/, /usr/sbin/, /usr/libexec/, /usr/lib/, /bin/, /sbin/,
//                  /Library/Apple/, /private/var/db/, /Library/Developer/CoreSimulator/Volumes/
//   application:   the outermost bundle: the path up to its first ".app/" (any letter case)
//   system apps:   /System/Applications/, /System/Volumes/Preboot/Cryptexes/App/System/Applications/,
//                  /System/Library/CoreServices/Finder.app/
//   web content:   a path holding both "/WebKit.framework/" and "/XPCServices/"
class MacProgramLocations final : public ProgramLocations {
public:
    bool isSystemPath(std::string_view path) const override;
    std::optional<std::string> applicationOf(std::string_view path) const override;
    bool isSystemApplication(std::string_view path) const override;
    bool isWebContent(std::string_view path) const override;
};

} // namespace Platform
