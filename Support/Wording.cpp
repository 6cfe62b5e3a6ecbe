/*
 * Holds the process's wording in a function-local static, so even a lookup during another file's
 * static initialisation finds `mac`, not an unbuilt object.
 */
#include "Support/Wording.h"

#include <atomic>

namespace Support::Localization {

namespace {

std::atomic<Wording>& processWording()
{
    static std::atomic<Wording> shared{Wording::mac};
    return shared;
}

} // namespace

Wording wording() { return processWording().load(std::memory_order_relaxed); }

void setWording(Wording wording) { processWording().store(wording, std::memory_order_relaxed); }

} // namespace Support::Localization
