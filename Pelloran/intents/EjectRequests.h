#pragma once

#include "Pelloran/intents/EjectDriveIntent.h"
#include "Pelloran/shell/InstanceChannel.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Pelloran {

// The running application's side of the eject action: each request from the
// command-line front is served on a thread of its own, which waits for the
// drive store, prepares the eject job and, for an eject, starts it and
// watches it, touching the store only on its main thread, then answers the
// request with its own outcome.
class EjectRequests {
public:
    // An eject job as the store prepared it.
    struct Job {
        std::string driveID;      // the chosen drive's id, whose eject state the watch reads
        std::string name;         // the drive's or its RAID set's name
        std::string confirmation; // the question the person confirms
        std::string result;       // the answer once it is ejected
    };

    // What the requests ask of the application; every function but
    // `awaitStore` and `sleep` runs on the main thread.
    struct Services {
        // Waits (off the main thread) for a store that has finished a refresh; false when none came.
        std::function<bool(double seconds)> awaitStore;
        // Runs work on the main thread, in order.
        std::function<void(std::function<void()>)> onMain;
        // The job for a drive, or the problem that stops it; changes nothing.
        std::function<Support::Result<Job, IntentProblem>(const EjectDriveIntent::Request&)> prepare;
        // Starts the job's eject.
        std::function<void(const Job&)> start;
        // What the store shows of the drive being ejected.
        std::function<EjectDriveIntent::Look(const Job&)> look;
        std::function<void(double seconds)> sleep;
    };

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
