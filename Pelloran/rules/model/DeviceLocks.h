#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Pelloran {

// Keeps two reads from sending commands to the same device at once: a read
// holds the device's lock while it talks to the drive. Passes that overlap
// (a refresh while the previous one still runs) thus take turns per device,
// while different devices are read side by side. Safe to use from several
// threads; one object is shared by the whole process.
class DeviceLocks {
public:
    struct Table; // the devices held now

    // Holds one device until destroyed.
    class Hold {
    public:
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&&) = delete;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

    private:
        friend class DeviceLocks;
        Hold(std::shared_ptr<Table> table, std::string device);

        std::shared_ptr<Table> table_;
        std::string device_;
    };

    DeviceLocks();

    // The device's lock, waiting while another read holds it; nothing when it
    // is still held after `limit` (a drive that does not answer keeps its
    // read waiting on the drive's own time limits).
    std::optional<Hold> acquire(std::string_view device, std::chrono::milliseconds limit) const;
    // True while a read holds the device.
    bool isHeld(std::string_view device) const;

    // The process's one set of locks.
    static const std::shared_ptr<DeviceLocks>& processWide();

private:
    std::shared_ptr<Table> table_;
};

} // namespace Pelloran
