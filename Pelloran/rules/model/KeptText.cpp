/*
 * Caches catalog texts in a process-wide map, so a repeated request costs a map search instead of
 * another catalog lookup.
 */
#include "Pelloran/rules/model/KeptText.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/Locale.h"
#include "Support/Wording.h"

#include <map>
#include <mutex>
#include <tuple>

namespace Pelloran {

std::string keptText(std::string_view key)
{
    using Entry = std::tuple<std::string, std::string, Support::Wording>;
    static std::mutex mutex;
    static std::map<Entry, std::string, std::less<>> kept;
    Entry entry{std::string(key), Support::Localization::language(), Support::Localization::wording()};
    const std::lock_guard lock(mutex);
    const auto found = kept.find(entry);
    if (found != kept.end()) return found->second;
    // The lookup runs with the lock held, so text must not call back into keptText: the mutex is
    // not recursive.
    return kept.emplace(std::move(entry), text(key)).first->second;
}

} // namespace Pelloran
