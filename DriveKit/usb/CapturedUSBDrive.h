#pragma once

#include "DriveKit/model/DiagnosticsLog.h"
#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/usb/BOT.h"
#include "DriveKit/usb/HandedOverDrive.h"
#include "DriveKit/usb/IOBufferPool.h"
#include "DriveKit/usb/UASTransport.h"
#include "Platform/usbhost/USBHost.h"
#include "Support/Clock.h"
#include "Support/Result.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace DriveKit {

// How a CapturedUSBDrive is made.
struct USBCaptureOptions {
    // Times the set-up's waits (interface retries, polls, settling).
    Support::Clock* clock = &Support::SystemClock::shared();
    // Whether the process runs as root; the location way needs it. Empty: the effective user id is 0.
    std::function<bool()> isRoot;
    // Called right before the kernel driver is detached (`capture` only; a
    // caller of `wrap` gives its own to the device it opens).
    Platform::USBHost::DetachCheck detachCheck;
    // The Bulk-Only tag before the first command (the first command carries the next one).
    std::uint32_t tagBeforeFirstCommand = 0x55D40000;
    UASTiming uasTiming;
};

// One USB mass-storage device taken from the kernel's storage driver so this
// process can send it SCSI commands itself (ATA SMART through SCSI-ATA
// translation, INQUIRY, READ (10)/(16) for surface scans), and given back
// afterwards. The drive of every USB health read and USB surface scan.
//
// Two ways in: `capture` finds the device by its location and opens it with
// the capture option (a process running as root); `wrap` takes a device the
// caller already opened (the application's hand-over). Both then open the
// mass-storage interface and choose USB Attached SCSI, else Bulk-Only.
//
// Before either: no file system of the device may be mounted. Opening the
// interface detaches the kernel's storage driver, which under a mounted file
// system loses what it has not written; the caller unmounts first and can
// pass a `detachCheck` (capture) or open its device with one (wrap) that
// looks again right before the detach and refuses it.
//
// One caller at a time: commands must not overlap. Every step writes a line
// into the capture's own diagnostics log.
class CapturedUSBDrive final : public HandedOverDrive {
public:
    class Failure {
    public:
        enum class Kind {
            captureFailed,          // "macOS wouldn't hand over the device: " + text
            transport,              // "USB transfer failed: " + text
            commandFailed,          // "The enclosure rejected the command (status N)."
            deviceNotFound,         // "The USB device disappeared."
            notRoot,                // "Reading SMART over USB needs administrator rights. Run with sudo."
            noMassStorageInterface, // "No USB mass-storage interface found."
            noBulkOnlySetting,      // "This enclosure only speaks UAS; no Bulk-Only fallback found."
            pipes,                  // "Couldn't open the enclosure's data pipes."
            notAllowed,             // "macOS didn't allow Pelloran to read the drive."
        };

        static Failure captureFailed(std::string text) { return Failure(Kind::captureFailed, std::move(text), 0); }
        static Failure transport(std::string text) { return Failure(Kind::transport, std::move(text), 0); }
        static Failure commandFailed(std::uint8_t status) { return Failure(Kind::commandFailed, {}, status); }
        static Failure of(Kind kind) { return Failure(kind, {}, 0); }

        Kind kind() const { return kind_; }
        const std::string& text() const { return text_; }
        std::uint8_t status() const { return status_; }
        // The sentence shown to people, localized.
        std::string description() const;
        // The same sentence in English, for diagnostics lines.
        std::string englishDescription() const;

        bool operator==(const Failure&) const = default;

    private:
        FailureText sentence() const;
        Failure(Kind kind, std::string text, std::uint8_t status) : kind_(kind), text_(std::move(text)), status_(status) {}
        Kind kind_;
        std::string text_;
        std::uint8_t status_;
    };

    // What a command can fail with: the capture's own failure, or the USB
    // Attached SCSI transport's, unchanged.
    using CommandError = std::variant<Failure, UASTransport::Failure>;

    using Options = USBCaptureOptions;

    static constexpr int logCapacity = 400;
    // The largest read one command makes: data from a device is bounded before it sizes a buffer.
    static constexpr std::int64_t maxTransferBytes = UASTransport::maxTransferBytes;

    // Captures the USB device at the location (Platform::UsbLocation). Root only.
    static Support::Result<std::shared_ptr<CapturedUSBDrive>, Failure> capture(Platform::USBHost& host,
                                                                               std::int64_t locationID,
                                                                               Options options = {});
    // Wraps a device the caller opened; the caller keeps it: the capture never closes it.
    static Support::Result<std::shared_ptr<CapturedUSBDrive>, Failure>
    wrap(std::shared_ptr<Platform::USBDevice> openedDevice, Options options = {});

    ~CapturedUSBDrive() override;
    CapturedUSBDrive(const CapturedUSBDrive&) = delete;
    CapturedUSBDrive& operator=(const CapturedUSBDrive&) = delete;

    // One command through USB Attached SCSI when it was set up, else Bulk-Only.
    Support::Result<std::vector<std::uint8_t>, CommandError> send(std::span<const std::uint8_t> commandBlock,
                                                                  std::int64_t dataIn, double timeoutSeconds);

    // SCSIDrive: the same, with the failure's description.
    Support::Result<std::vector<std::uint8_t>, CommandFailure> command(std::span<const std::uint8_t> block,
                                                                       std::int64_t dataIn,
                                                                       double timeoutSeconds) override;
    Support::Result<std::int64_t, CommandFailure> commandInto(std::span<const std::uint8_t> block,
                                                              std::span<std::uint8_t> dataIn,
                                                              double timeoutSeconds) override;
    DiagnosticsLog& log() override { return *log_; }
    // Memory a read's data can land in with nothing copied on the way: the
    // device's own where its pipe lends some, else the transport's transfer
    // buffer for that size. Valid for the next `commandInto`; ask again for
    // every read. Empty once released.
    std::span<std::uint8_t> readMemory(std::size_t bytes) override;
    // True once nothing more can be asked of the device until it is reset:
    // the USB Attached SCSI transport is wedged; a Bulk-Only command timed
    // out and the reset recovery after it failed; or the capture gave up.
    bool stoppedAnswering() const override;
    // The command in flight ends at once (its transfers are given up, and a
    // USB Attached SCSI command's reads aborted), every later one fails at
    // once, and `release` resets the device before it gives it back when a
    // command was cut short.
    void giveUp() override;
    // True once a command failed because the device was unplugged; stays true after `release`.
    bool unplugged() const override { return unplugged_; }

    // Gives the device back: the interface goes back to the kernel driver, an
    // owned device is closed. When the USB Attached SCSI transport does not
    // close (a command never ended, or its reads did not come back), the
    // device is reset first, which ends what it still holds, so the kernel's
    // driver gets a drive that answers. Idempotent; also run when the capture
    // is freed.
    void release() override;

    bool usesUAS() const { return uas_ != nullptr; }
    // USB Attached SCSI reads queued whose completion has not run yet (0 for Bulk-Only).
    std::int64_t readsInFlight() const { return uas_ ? uas_->inFlight() : 0; }
    std::vector<std::string> diagnostics() const { return log_->lines(); }

    // The lines of the most recently made capture's log, even of one whose set-up failed.
    static std::vector<std::string> lastDiagnostics();
    // True for a refusal: not permitted (0xE00002E2) or not privileged (0xE00002C1).
    static bool isNotPermitted(Platform::IOReturn code);
    // The description of a command error, whichever kind.
    static std::string describe(const CommandError& error);

private:
    CapturedUSBDrive(std::shared_ptr<Platform::USBDevice> device, bool ownsDevice, Options options);

    // Runs the command; the bytes received, valid until the next command.
    // When `into` is memory `readMemory` lent, the data land there.
    Support::Result<std::span<const std::uint8_t>, CommandError> perform(std::span<const std::uint8_t> commandBlock,
                                                                         std::int64_t dataIn, double timeoutSeconds,
                                                                         std::span<std::uint8_t> into = {});
    Support::Result<std::span<const std::uint8_t>, Failure> bulkOnlyCommand(std::span<const std::uint8_t> commandBlock,
                                                                            std::int64_t dataIn, double timeoutSeconds,
                                                                            std::span<std::uint8_t> into);
    IOBufferPool& bulkOnlyBuffers();
    // The status of the current command; `timedOut` tells whether its last read waited out its time-out.
    Support::Result<BOT::Status, Failure> readStatus(Platform::USBPipe& pipe, double timeoutSeconds, bool& timedOut);
    Support::Result<void, Failure> resetRecovery();
    std::shared_ptr<Platform::USBBuffer> makeIOBuffer(std::size_t size);

    Support::Result<void, Failure> setUp();
    std::optional<Platform::USBInterfaceNub> massStorageInterface() const;
    Support::Result<std::shared_ptr<Platform::USBInterface>, Failure> openInterface(const Platform::USBInterfaceNub& nub);
    void sleepSeconds(double seconds);
    void resetDevice();
    void tearDown();

    std::shared_ptr<Platform::USBDevice> device_;
    std::shared_ptr<Platform::USBInterface> interface_;
    std::shared_ptr<UASTransport> uas_;
    std::shared_ptr<Platform::USBPipe> bulkIn_;
    std::shared_ptr<Platform::USBPipe> bulkOut_;
    std::uint32_t tag_;
    std::shared_ptr<DiagnosticsLog> log_;
    bool released_ = false;
    bool unplugged_ = false;
    bool ownsDevice_;
    bool needsResetRecovery_ = false;
    // A Bulk-Only command timed out and the reset recovery after it failed.
    bool bulkOnlyStopped_ = false;
    // A command failed after the capture gave up: the device may still be busy with it.
    bool cutShort_ = false;
    std::atomic<bool> givenUp_{false};
    // Guards the transport and the device against `giveUp` from another thread while they are let go.
    std::mutex giveUpLock_;
    std::uint8_t interfaceNumber_ = 0;
    std::optional<IOBufferPool> ioBuffers_;
    Options options_;
};

} // namespace DriveKit
