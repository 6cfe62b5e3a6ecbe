#pragma once

#include "Platform/diskarb/UDisks.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

// A stand-in for udisks2 that speaks D-Bus over socket pairs, so the host
// arbiter's calls, replies and object listing run for real without a system
// bus (and without touching a disk). Each `connect` serves one connection on
// a thread of its own.
class FakeUDisks {
public:
    struct Object {
        std::string path;                                     // full object path
        bool isBlock = true;                                  // has org.freedesktop.UDisks2.Block
        std::optional<std::string> partitionTable;            // Partition.Table
        std::optional<std::string> cryptoBacking;             // Block.CryptoBackingDevice ("/" when absent)
        std::optional<std::vector<std::string>> mountPoints;  // has Filesystem, with these mount points
        bool hintAuto = true;                                 // Block.HintAuto
        bool hintIgnore = false;                              // Block.HintIgnore
        bool hintSystem = false;                              // Block.HintSystem
        std::optional<Platform::UDisks::DeviceNumber> deviceNumber; // Block.DeviceNumber
        std::optional<std::string> drive{};         // Block.Drive
        std::optional<std::string> mdraid{};        // Block.MDRaid
        std::optional<std::string> logicalVolume{}; // Block.LogicalVolume
    };

    // How the listing (GetManagedObjects) is answered.
    enum class Listing {
        answered, // at once
        held,     // not until `releaseListings`, or the hold's time is up
        hangUp,   // the connection is closed instead of answering
    };

    explicit FakeUDisks(std::vector<Object> objects);
    ~FakeUDisks();
    FakeUDisks(const FakeUDisks&) = delete;
    FakeUDisks& operator=(const FakeUDisks&) = delete;

    Support::Result<Platform::UDisks::Connection, Platform::UDisks::Reply> connect();

    // The next call of `member` ("Unmount", "Mount", "Lock", "Stop",
    // "Deactivate", "Eject") on the object fails with this error.
    void failNext(const std::string& path, const std::string& member, std::string errorName, std::string message);
    // From now on, unmounting the object answers success but leaves it mounted
    // (someone mounts it again at once).
    void keepMounted(const std::string& path);
    void add(Object object);

    // Keeps a mount table in the kernel's format at `file` in step with the
    // objects' mount points (as udisks2's come from the kernel's), with
    // `otherLines` for mounts udisks2 does not list.
    void mirrorMountsTo(std::string file, std::string otherLines = {});

    // From now on, listings are answered as `how`; a held one waits at most `holdFor`.
    void answerListings(Listing how, std::chrono::milliseconds holdFor = std::chrono::seconds(20));
    void releaseListings();
    // How many listings were answered so far.
    int listingsAnswered() const;

    // "Unmount <path>", "Mount <path>", "Lock <path>", "Stop <path>",
    // "Deactivate <path>", "Eject <path>", "GetManagedObjects", in the order they came.
    std::vector<std::string> calls() const;
    std::vector<std::string> mountPointsOf(const std::string& path) const;

    struct Served; // one connection's server side

private:
    friend struct Served;
    int handle(void* message);
    void writeMounts(); // with mutex_ held
    int replyListing(void* message);
    // Answers the held listings of `bus` once they are released; true when `bus` is to hang up.
    bool serve(void* bus);

    mutable std::mutex mutex_;
    std::vector<Object> objects_;
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> failures_;
    std::vector<std::string> calls_;
    std::set<std::string> keptMounted_;
    std::string mountFile_;
    std::string otherMounts_;
    Listing listing_ = Listing::answered;
    std::chrono::steady_clock::time_point holdUntil_;
    bool released_ = false;
    int listingsAnswered_ = 0;
    std::vector<void*> held_;    // held listing calls (referenced messages)
    std::vector<void*> hangUps_; // buses to close
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> servers_;
};
