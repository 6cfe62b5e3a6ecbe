#pragma once

#include "Pelloran/state/actions/EjectJob.h"
#include "Pelloran/state/intents/EjectDriveIntent.h"
#include "Pelloran/state/shell/InstanceChannel.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Pelloran {

class DriveStore;

// The running application's side of the eject action: each request from the
// command-line front is served on a thread of its own, which waits for the
// drive store, prepares the eject job and, for an eject, starts it and
// watches it, touching the store only on its main thread, then answers the
// request with its own outcome.
class EjectRequests {
public:
    // What the requests ask of the application; every function but
    // `awaitStore` and `sleep` runs on the main thread.
    struct Services {
        // Waits (off the main thread) for a store that has finished a refresh; false when none came.
        std::function<bool(double seconds)> awaitStore;
        // Runs work on the main thread, in order.
        std::function<void(std::function<void()>)> onMain;
        // The job for a drive, or the problem that stops it; changes nothing.
        std::function<Support::Result<EjectJob, IntentProblem>(const EjectDriveIntent::Request&)> prepare;
        // Starts the job's eject.
        std::function<void(const EjectJob&)> start;
        // What the store shows of the drive being ejected.
        std::function<EjectDriveIntent::Look(const EjectJob&)> look;
        std::function<void(double seconds)> sleep;

        // The application's: its one drive store, its wait for a refreshed
        // store (AppRequests::awaitRefresh), its main thread, its clock. A refusal left by an earlier eject of the job's
        // drives is forgotten when this request starts its own, so that the
        // watch reads only this request's outcome.
        static Services forStore(DriveStore& store, std::function<bool(double seconds)> awaitStore,
                                 std::function<void(std::function<void()>)> onMain, Support::Clock& clock);
    };

    // Starts the job's eject in the store, the earlier refusals of its drives forgotten first.
    static void startFresh(DriveStore& store, const EjectJob& job);
    // What the store shows of the job's drive.
    static EjectDriveIntent::Look lookAt(const DriveStore& store, const EjectJob& job);

    explicit EjectRequests(Services services);
    // Stops waiting: requests still running are answered at once as not
    // answered in time, and their threads are joined. Main thread.
    ~EjectRequests();
    EjectRequests(const EjectRequests&) = delete;
    EjectRequests& operator=(const EjectRequests&) = delete;

    // The channel's request handler (any thread): a message whose request
    // does not read is answered at once.
    void serve(const InstanceChannel::Message& message, std::shared_ptr<InstanceChannel::Reply> reply);

    // The answer to one request, worked out on the calling thread (not the main one).
    EjectDriveIntent::Answer answer(const EjectDriveIntent::Request& request);

private:
    struct Shared;
    // Runs on the main thread and waits for it; nothing once stopping.
    template <typename T>
    std::optional<T> onMain(std::function<T()> work);

    Services services_;
    std::shared_ptr<Shared> shared_;
    std::mutex threadsMutex_;
    std::vector<std::thread> threads_;
};

} // namespace Pelloran
