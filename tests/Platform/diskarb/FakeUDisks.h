#pragma once

#include "Platform/diskarb/UDisks.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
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
    };

    explicit FakeUDisks(std::vector<Object> objects);
    ~FakeUDisks();
    FakeUDisks(const FakeUDisks&) = delete;
    FakeUDisks& operator=(const FakeUDisks&) = delete;

    Support::Result<Platform::UDisks::Connection, Platform::UDisks::Reply> connect();

    // The next call of `member` ("Unmount", "Mount") on the object fails with this error.
    void failNext(const std::string& path, const std::string& member, std::string errorName, std::string message);

    // "Unmount <path>", "Mount <path>", "GetManagedObjects", in the order they came.
    std::vector<std::string> calls() const;
    std::vector<std::string> mountPointsOf(const std::string& path) const;

    struct Served; // one connection's server side

private:
    friend struct Served;
    int handle(void* message);

    mutable std::mutex mutex_;
    std::vector<Object> objects_;
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> failures_;
    std::vector<std::string> calls_;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> servers_;
};
