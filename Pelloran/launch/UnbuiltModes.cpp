/*
 * Finds a launch flag that this build must refuse and words the refusal, leaving the output and
 * the exit to the caller.
 */
#include "Pelloran/launch/UnbuiltModes.h"

#include "Pelloran/catalog/PelloranText.h"

#include <algorithm>

namespace Pelloran {

const std::vector<std::string_view>& UnbuiltModes::flags()
{
    static const std::vector<std::string_view> unbuilt{
        "--render-scan-frames",
    };
    return unbuilt;
}

std::optional<std::string> UnbuiltModes::requested(const std::vector<std::string>& arguments)
{
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        // The whole argument has to match: "--render-scan-frames=1" is not found.
        if (std::find(flags().begin(), flags().end(), arguments[index]) != flags().end()) return arguments[index];
    }
    return std::nullopt;
}

std::string UnbuiltModes::refusal(const std::string& flag)
{
    return formatted("pelloran: %@ is not part of this build yet; nothing was done", {flag});
}

} // namespace Pelloran
