#pragma once

#include "Platform/SimulatedMachine.h"
#include "Platform/usbhost/SimulatedSATADrive.h"
#include "Platform/usbhost/USBDescriptors.h"
#include "Platform/usbhost/USBHost.h"
#include "Support/Clock.h"
#include "Support/InterruptibleClock.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace Platform {

// A USB mass-storage enclosure of a simulated machine (the "usbHost" section,
// fixtures/machines/README.md): its descriptors, how it answers the set-up,
// a bridge speaking Bulk-Only and USB Attached SCSI to a simulated SATA drive,
// and the faults it is scripted to make. It keeps a record of what it was
// sent, for tests to read. Bulk-Only transfers are answered on the caller's
// thread (time-outs spent on the given clock). Stream reads that a command
// completes at once complete on the thread that sent the command, once it
// has let go of the target (as on a host whose sending thread handles its
// transfers' events); the others (a late status, an abort) on a thread of the
// target's own, as a host controller's completions do, never before an
// earlier one. Every wait (a time-out, the drive's own time) passes on the
// target's interruptible clock, which the drive's disk shares: a host that
// gives up on the device's transfers ends them at once.
class SimulatedUSBTarget : public std::enable_shared_from_this<SimulatedUSBTarget> {
public:
    // A scripted misbehaviour, hitting the commands it matches.
    struct Fault {
        enum class Kind {
            commandStall,   // the CBW or Command IU is answered with a STALL
            commandTimeout, // the CBW or Command IU is never taken
            dataStall,      // the data phase stalls (the status that follows has `status`, default GOOD)
            dataTimeout,    // the data never comes (Bulk-Only: the bridge drops it and goes on to the status)
            shortData,      // the data phase ends after `bytes` bytes
            statusStall,    // Bulk-Only: the first CSW read stalls; UAS: the status read fails with a STALL
            statusTimeout,  // the status never comes
            lateStatus,     // UAS: the status comes `afterMs` milliseconds late
            phaseError,     // Bulk-Only: CSW status 2, then the bridge wants a reset recovery
            staleStatus,    // Bulk-Only: the previous command's CSW comes before this one's
            wrongTag,       // Bulk-Only: the CSW carries another tag
            badSignature,   // Bulk-Only: the CSW's signature is wrong
            shortStatus,    // the CSW or status IU is only `bytes` long
            checkCondition, // the command fails: CSW status 1, or a Sense IU with `status` (default 2)
            responseIU,     // UAS: a Response IU comes instead of a Sense IU
            vanish,         // the device disappears at `phase`
        };
        enum class Phase { command, data, status };

        Kind kind = Kind::checkCondition;
        std::optional<std::uint64_t> command;  // the n-th command block received (from 1)
        std::optional<std::uint8_t> operation; // or each block with this operation code
        std::uint64_t times = 1;               // how many matching commands it hits; 0 for all
        std::optional<std::size_t> bytes;
        std::optional<std::uint8_t> status;
        double afterMilliseconds = 0;
        bool abortReturns = true; // whether reads stuck by this fault come back when aborted
        Phase phase = Phase::data;
    };

    enum class Setting { bulkOnly, uas };

    // What the machine file says of one enclosure.
    struct Description {
        std::int64_t locationID = 0;
        std::uint16_t vendorID = 0;
        std::uint16_t productID = 0;
        std::vector<Setting> settings;            // alternate settings 0, 1, … of the mass-storage interface
        std::uint8_t interfaceNumber = 0;
        std::uint8_t currentSetting = 0;
        bool superSpeed = true;                    // streams exist only at SuperSpeed
        std::optional<std::vector<std::uint8_t>> configurationDescriptor; // raw bytes instead of the built ones
        bool reportsConfiguration = true;
        bool configured = true;                    // the mass-storage interface exists before any configure
        int interfaceAppearsAfterPolls = 0;        // looks for it that find nothing after a configure
        int massStorageNubs = 1;
        std::string kernelDriver;                  // bound to the interface at the start ("" none)
        std::vector<IOReturn> interfaceOpenFailures; // successive plain opens fail with these first
        std::optional<IOReturn> seizeFailure;
        std::map<std::uint8_t, IOReturn> selectFailures;  // alternate setting → failure
        std::map<std::uint8_t, IOReturn> pipeFailures;    // endpoint address → failure
        std::optional<IOReturn> streamsFailure;
        std::optional<IOReturn> transferMemoryFailure;
        std::optional<IOReturn> resetFailure;             // Bulk-Only Mass Storage Reset
        std::optional<IOReturn> portResetFailure;         // a reset of the device on its port
        std::optional<IOReturn> maxLUNFailure;
        std::optional<std::uint8_t> maxLUN = 0;           // nothing: Get Max LUN answers no byte
        SimulatedSATADrive::Identity identity;
        std::string smartDisk; // the "smart" section's drive whose ATA pages the drive answers with
        std::string disk;      // the "blockDevices" section's disk that reads come from
        std::vector<Fault> faults;

        static Support::Result<Description, std::string> fromJson(const nlohmann::json& json);
    };

    // `waits` times the target and its drive (the drive's disk is opened on it too).
    SimulatedUSBTarget(Description description, std::unique_ptr<SimulatedSATADrive> drive,
                       std::shared_ptr<Support::InterruptibleClock> waits);
    ~SimulatedUSBTarget();
    SimulatedUSBTarget(const SimulatedUSBTarget&) = delete;
    SimulatedUSBTarget& operator=(const SimulatedUSBTarget&) = delete;

    const Description& description() const { return description_; }
    // True while the open device's transfers are given up (until the next open).
    bool abandoned() const { return waits_->interrupted(); }

    // What the target saw, one line per event: "CBW 55D40001 36 in 12", "clear 81",
    // "reset", "port reset", "select 1", "detach usb-storage", "attach usb-storage", …
    std::vector<std::string> events() const;
    bool kernelDriverAttached() const;
    std::uint64_t commandsReceived() const;
    // The most stream reads queued at once, and how many are queued now.
    std::size_t mostQueuedReads() const;
    std::size_t queuedReads() const;
    std::size_t transferBuffersMade() const;
    bool gone() const;

    // Told when the kernel driver is detached (false) and attached again
    // (true), as the system sees its disk go and come back. Called while the
    // target is busy with the caller's request: it must only pass the news on
    // (schedule work), never call back into the target.
    using DriverListener = std::function<void(bool attached)>;
    void setDriverListener(DriverListener listener);

    // The stand-in's view (SimulatedUSBHost).
    Support::Result<std::shared_ptr<USBDevice>, USBError> open(const USBHost::OpenOptions& options);
    USBDeviceFacts facts() const;

private:
    friend class SimulatedUSBDevice;
    friend class SimulatedUSBInterface;
    friend class SimulatedUSBPipe;
    friend class SimulatedUSBStream;

    struct QueuedRead {
        std::uint64_t id = 0;
        std::shared_ptr<USBBuffer> buffer;
        std::size_t length = 0;
        USBStream::Completion completion;
        bool returnsOnAbort = true;
    };
    struct Response {
        IOReturn code = 0;
        std::vector<std::uint8_t> bytes;
        double afterMilliseconds = 0;
        bool returnsOnAbort = true;
        // Or data in the drive's memory (a read's), valid until its next command.
        std::span<const std::uint8_t> lent = {};
    };
    struct StreamQueue {
        std::deque<QueuedRead> reads;
        std::deque<Response> responses;
    };
    enum class BulkPhase { idle, data, status };

    // All below: the caller holds mutex_.
    void record(std::string event);
    std::optional<Fault> faultFor(std::span<const std::uint8_t> block);
    std::vector<std::uint8_t> builtConfiguration() const;
    std::vector<std::uint8_t> configurationBytes() const;
    const USBInterfaceDescriptor* setting(std::uint8_t alternate) const;
    std::optional<Setting> settingKind(std::uint8_t alternate) const;
    // Waits out `seconds`; false when the host gave up on the transfers meanwhile.
    bool spend(double seconds);
    // A transfer given up by the host, or one that waited out its time-out.
    USBError waitedOut(double seconds);
    void vanish();
    // Ends every queued stream read with the code, on the completion thread.
    void endQueuedReads(IOReturn code);
    void portReset();
    void detachDriver();
    void attachDriver();

    Support::Result<std::size_t, USBError> bulkOut(std::span<const std::uint8_t> bytes, double timeoutSeconds);
    Support::Result<std::size_t, USBError> bulkIn(std::span<std::uint8_t> into, double timeoutSeconds);
    Support::Result<std::size_t, USBError> commandIU(std::span<const std::uint8_t> bytes, double timeoutSeconds);
    Support::Result<std::size_t, USBError> controlRequest(const USBSetupPacket& setup, std::span<std::uint8_t> data);
    Support::Result<void, USBError> enqueue(std::uint8_t pipeID, QueuedRead read);
    Support::Result<void, USBError> abort(std::uint8_t pipeID);
    void respond(std::uint8_t pipeID, Response response);
    void match(std::uint8_t pipeID);
    void schedule(double afterMilliseconds, std::function<void()> job);
    // The completions' thread, started on first use.
    struct Completions;
    Completions& completions();

    Description description_;
    std::shared_ptr<Support::InterruptibleClock> waits_; // before the drive, whose disk waits on it
    std::unique_ptr<SimulatedSATADrive> drive_;
    std::optional<USBConfigurationDescriptor> configuration_;

    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    bool gone_ = false;
    bool configured_ = true;
    int pollsUntilInterface_ = 0;
    std::string kernelDriver_;
    bool driverAttached_ = false;
    DriverListener driverListener_;
    bool claimed_ = false;
    std::uint8_t alternate_ = 0;
    std::size_t openFailuresUsed_ = 0;
    std::map<std::size_t, std::uint64_t> faultHits_;
    std::uint64_t commands_ = 0;
    std::size_t buffersMade_ = 0;

    // Bulk-Only.
    BulkPhase phase_ = BulkPhase::idle;
    std::span<const std::uint8_t> pendingData_; // in the drive's memory or in pendingOwned_
    std::vector<std::uint8_t> pendingOwned_;
    std::deque<std::vector<std::uint8_t>> pendingStatus_;
    std::optional<Fault> current_;
    bool inHalted_ = false;
    bool outHalted_ = false;
    bool wantsResetRecovery_ = false;
    bool resetRecoveryAfterStatus_ = false;
    bool statusStallPending_ = false;
    bool dataStalls_ = false;
    bool hangs_ = false;
    std::optional<std::uint32_t> previousTag_;
    std::vector<std::uint8_t> previousStatus_;

    // USB Attached SCSI.
    std::map<std::uint8_t, bool> streamsOn_;
    std::map<std::uint8_t, StreamQueue> streams_; // by pipe id: 2 status, 3 data-in
    std::uint64_t nextReadID_ = 1;
    std::size_t mostQueued_ = 0;

    // Completions, run in due order on the target's thread; those due at
    // once while a command is sent are gathered here for the sending thread.
    std::shared_ptr<Completions> completions_;
    std::vector<std::function<void()>>* atOnce_ = nullptr;
    std::thread worker_;
};

} // namespace Platform
