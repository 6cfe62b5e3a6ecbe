#include "Pelloran/programs/app/StoreRequestTarget.h"

#include "Pelloran/state/store/DriveStore.h"

namespace Pelloran {

StoreRequestTarget::StoreRequestTarget(DriveStore& store) : store_(store)
{
    store_.awaitRefresh([finished = finished_] { finished->store(true); });
}

void StoreRequestTarget::refresh(std::function<void()> done)
{
    store_.refresh([&store = store_, finished = finished_, done = std::move(done)]() mutable {
        finished->store(true);
        // The refresh has queued its shared files for writing; what asked
        // for it goes on once they are written.
        store.afterPublished(std::move(done));
    });
}

std::vector<std::string> StoreRequestTarget::phraseKeys() const
{
    std::vector<std::string> keys;
    for (const auto& drive : store_.drives()) keys.push_back(drive.knownKey());
    return keys;
}

} // namespace Pelloran
