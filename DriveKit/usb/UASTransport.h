#pragma once

#include "DriveKit/model/DiagnosticsLog.h"
#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/usb/IOBufferPool.h"
#include "DriveKit/usb/InFlight.h"
#include "Platform/usbhost/USBDescriptors.h"
#include "Platform/usbhost/USBHost.h"
#include "Support/Result.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace DriveKit {

// How long a USB Attached SCSI command waits beyond its own time-out.
struct UASTiming {
    double dataAfterStatusSeconds = 0.5;   // for the data once the status is in
    double dataWithoutStatusSeconds = 0.1; // for the data when the status did not come
    double drainSeconds = 2.0;             // for aborted reads to come back, and at close
};

// SCSI commands to a captured drive whose enclosure speaks USB Attached SCSI
// over SuperSpeed bulk streams: the status and data reads are queued on stream
// 1 of the status and data-in pipes, the Command IU goes out on the command
// pipe, and the caller waits for the reads' completions, which run on the USB
// backend's thread. Only commands without data or with data from the device
// are sent. A command whose status never comes leaves reads queued that only
// a reset of the drive clears: the transport is then wedged, refuses every
// further command and does not close (its capture resets the device before it
// gives it back).
class UASTransport {
public:
    class Failure {
    public:
        enum class Kind {
            setup,     // "UAS setup: " + text
            transport, // "UAS transfer: " + text
            timeout,   // "UAS timed out waiting for " + text + "."
            status,    // "The enclosure rejected the command (SCSI status N)."
        };

        static Failure setup(std::string text) { return Failure(Kind::setup, std::move(text), 0); }
        static Failure transport(std::string text) { return Failure(Kind::transport, std::move(text), 0); }
        static Failure timeout(std::string text) { return Failure(Kind::timeout, std::move(text), 0); }
        static Failure status(std::uint8_t scsiStatus) { return Failure(Kind::status, {}, scsiStatus); }

        Kind kind() const { return kind_; }
        const std::string& text() const { return text_; }
        std::uint8_t scsiStatus() const { return scsiStatus_; }
        // The sentence shown to people, localized.
        std::string description() const;
        // The same sentence in English, for diagnostics lines.
        std::string englishDescription() const;

        bool operator==(const Failure&) const = default;

    private:
        FailureText sentence() const;
        Failure(Kind kind, std::string text, std::uint8_t scsiStatus)
            : kind_(kind), text_(std::move(text)), scsiStatus_(scsiStatus)
        {
        }
        Kind kind_;
        std::string text_;
        std::uint8_t scsiStatus_;
    };

    // Pipe id (1 command, 2 status, 3 data-in, 4 data-out) → endpoint address.
    using PipeMap = std::map<std::uint8_t, std::uint8_t>;

    using Timing = UASTiming;

    // The largest read one command makes: data from a device is bounded
    // before it sizes a buffer.
    static constexpr std::int64_t maxTransferBytes = 16 * 1024 * 1024;

    // The pipe map of one alternate setting: each Pipe Usage descriptor of the
    // setting gives its pipe id the endpoint it follows (a repeated id takes
    // the later endpoint).
    static PipeMap pipeMap(const Platform::USBConfigurationDescriptor& configuration, std::uint8_t interfaceNumber,
                           std::uint8_t alternate);

    // Sets the transport up on an open interface already in its UAS setting:
    // copies the four pipes, enables streams on the status, data-in and
    // data-out pipes and takes stream 1 of the first two.
    static Support::Result<std::unique_ptr<UASTransport>, Failure>
    make(std::shared_ptr<Platform::USBInterface> interface, const PipeMap& pipes, std::shared_ptr<DiagnosticsLog> log,
         Timing timing = {});

    ~UASTransport();
    UASTransport(const UASTransport&) = delete;
    UASTransport& operator=(const UASTransport&) = delete;

    // Sends one command block (at most 16 bytes); `dataIn` bytes come back
    // (0 or less for none). The received bytes, valid until the next command;
    // when `into` is memory `readMemory` lent, they land there.
    Support::Result<std::span<const std::uint8_t>, Failure> command(std::span<const std::uint8_t> commandBlock,
                                                                    std::int64_t dataIn, double timeoutSeconds,
                                                                    std::span<std::uint8_t> into = {});
    // Memory the next read's data can land in with nothing copied: the
    // device's own where its data-in pipe lends some, else the transfer
    // buffer for that size. Ask again for every read.
    std::span<std::uint8_t> readMemory(std::size_t bytes);

    bool wedged() const { return wedged_; }
    // Stops waiting: the command waiting now aborts its reads and fails at
    // once, and so does every later one. A command the device was given is
    // left unfinished, so the transport is then wedged (its capture resets
    // the device before it gives it back). Safe from any thread; never waits.
    void giveUp();
    // Waits for queued reads to come back and turns the streams off: true
    // when closed, false when the device must be reset first (wedged, or reads
    // still out after the drain time).
    bool close();
    // Reads queued now whose completion has not run.
    std::int64_t inFlight() const { return inFlight_->count(); }

    // Transports alive in this process (a wedged one is never freed).
    static std::int64_t liveCount();

private:
    struct Results;

    UASTransport(std::shared_ptr<Platform::USBInterface> interface, std::shared_ptr<DiagnosticsLog> log, Timing timing);

    Support::Result<void, Platform::USBError> enqueue(Platform::USBStream& stream,
                                                      std::shared_ptr<Platform::USBBuffer> buffer, std::size_t length,
                                                      Platform::USBStream::Completion completion);
    void abort(Platform::USBStream& stream, const std::string& name);
    void wedge(const std::string& reason);
    std::shared_ptr<Platform::USBBuffer> makeIOBuffer(std::size_t size);

    std::shared_ptr<Platform::USBInterface> interface_;
    std::shared_ptr<Platform::USBPipe> commandPipe_;
    std::shared_ptr<Platform::USBPipe> statusPipe_;
    std::shared_ptr<Platform::USBPipe> dataInPipe_;
    std::shared_ptr<Platform::USBPipe> dataOutPipe_;
    std::shared_ptr<Platform::USBStream> status_;
    std::shared_ptr<Platform::USBStream> dataIn_;
    std::shared_ptr<DiagnosticsLog> log_;
    std::shared_ptr<InFlight> inFlight_; // shared with the completions
    bool wedged_ = false;
    std::atomic<bool> givenUp_{false};
    std::mutex waitingLock_;
    std::shared_ptr<Results> waiting_; // the command's results while it waits, for `giveUp` to wake
    IOBufferPool buffers_;
    Timing timing_;
};

} // namespace DriveKit
