/*
 * Carries a captured drive from opening to giving back. `capture` and `wrap` both run `setUp`,
 * which on success leaves either `uas_` or the two bulk pipes set, and `perform` picks the path
 * for each command by whether `uas_` is there. `send`, `command` and `commandInto` are layers over
 * `perform`, which also records in flags that a command was cut short or the device unplugged.
 * `release` decides from the transport's close and the Bulk-Only flags whether to reset the device
 * before the tear-down. `giveUp` may come from another thread, so `giveUpLock_` covers the two
 * pointers it uses.
 */
#include "DriveKit/usb/CapturedUSBDrive.h"

#include "DriveKit/text/DriveKitText.h"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <variant>

namespace DriveKit {

namespace {

std::mutex& lastLogLock()
{
    static std::mutex lock;
    return lock;
}

// Holds a second reference to the newest log, so its lines can still be read after the capture
// that wrote them is gone. Empty until the first capture is made.
std::shared_ptr<DiagnosticsLog>& lastLogSlot()
{
    static std::shared_ptr<DiagnosticsLog> slot;
    return slot;
}

// Publishes the log as soon as it is made, before the set-up runs. A later capture replaces the
// slot, while an older one keeps writing to its own log.
std::shared_ptr<DiagnosticsLog> makeCaptureLog()
{
    auto log = std::make_shared<DiagnosticsLog>(CapturedUSBDrive::logCapacity);
    log->setNotesSuccesses(true);
    std::lock_guard guard(lastLogLock());
    lastLogSlot() = log;
    return log;
}

// The drive itself answered with an error: a Bulk-Only CSW "command failed"
// (status 1) or a USB Attached SCSI CHECK CONDITION. A phase error, a
// transfer that failed or an answer that never came says nothing of the drive.
bool answeredWithError(const CapturedUSBDrive::CommandError& error)
{
    constexpr std::uint8_t commandFailedStatus = 1;
    constexpr std::uint8_t checkCondition = 0x02;
    if (const auto* own = std::get_if<CapturedUSBDrive::Failure>(&error)) {
        return own->kind() == CapturedUSBDrive::Failure::Kind::commandFailed && own->status() == commandFailedStatus;
    }
    // The variant has two alternatives, so what is not a `Failure` is the transport's. There a
    // SCSI status of 0x02 gives true, 0x08 (busy) false.
    const auto& uas = std::get<UASTransport::Failure>(error);
    return uas.kind() == UASTransport::Failure::Kind::status && uas.scsiStatus() == checkCondition;
}

} // namespace

FailureText CapturedUSBDrive::Failure::sentence() const
{
    switch (kind_) {
    case Kind::captureFailed: return {"macOS wouldn't hand over the device: %@", {text_}};
    case Kind::transport: return {"USB transfer failed: %@", {text_}};
    case Kind::commandFailed: return {"The enclosure rejected the command (status %lld).", {std::int64_t{status_}}};
    case Kind::deviceNotFound: return {"The USB device disappeared.", {}};
    case Kind::notRoot: return {"Reading SMART over USB needs administrator rights. Run with sudo.", {}};
    case Kind::noMassStorageInterface: return {"No USB mass-storage interface found.", {}};
    case Kind::noBulkOnlySetting: return {"This enclosure only speaks UAS; no Bulk-Only fallback found.", {}};
    case Kind::pipes: return {"Couldn't open the enclosure's data pipes.", {}};
    case Kind::notAllowed: return {"macOS didn't allow Pelloran to read the drive.", {}};
    }
    return {"USB transfer failed: %@", {text_}};
}

std::string CapturedUSBDrive::Failure::description() const
{
    return sentence().localized();
}

std::string CapturedUSBDrive::Failure::englishDescription() const
{
    return sentence().english();
}

CapturedUSBDrive::CapturedUSBDrive(std::shared_ptr<Platform::USBDevice> device, bool ownsDevice, Options options)
    : device_(std::move(device)), tag_(options.tagBeforeFirstCommand), log_(makeCaptureLog()), ownsDevice_(ownsDevice),
      options_(std::move(options))
{
    // A null clock is replaced here, so `sleepSeconds` can use it unchecked.
    if (!options_.clock) options_.clock = &Support::SystemClock::shared();
}

CapturedUSBDrive::~CapturedUSBDrive()
{
    release();
}

Support::Result<std::shared_ptr<CapturedUSBDrive>, CapturedUSBDrive::Failure>
CapturedUSBDrive::capture(Platform::USBHost& host, std::int64_t locationID, Options options)
{
    const bool isRoot = options.isRoot ? options.isRoot() : ::geteuid() == 0;
    // Made before the root check, so even a refused capture leaves a log for `lastDiagnostics`. It
    // has no device yet, so freeing it on an early return resets and closes nothing.
    std::shared_ptr<CapturedUSBDrive> drive(new CapturedUSBDrive(nullptr, true, options));
    if (!isRoot) return Support::failure(Failure::of(Failure::Kind::notRoot));

    Platform::USBHost::OpenOptions open;
    open.capture = true;
    open.detachCheck = options.detachCheck;
    auto device = host.open(locationID, open);
    if (!device.ok()) {
        drive->log_->note("device open: " + device.error().error.text());
        if (device.error().kind == Platform::USBHost::OpenFailure::Kind::notFound) {
            return Support::failure(Failure::of(Failure::Kind::deviceNotFound));
        }
        return Support::failure(Failure::captureFailed(device.error().error.description));
    }
    drive->device_ = std::move(device).value();
    if (auto setUp = drive->setUp(); !setUp.ok()) {
        drive->release();
        return Support::failure(setUp.error());
    }
    return drive;
}

Support::Result<std::shared_ptr<CapturedUSBDrive>, CapturedUSBDrive::Failure>
CapturedUSBDrive::wrap(std::shared_ptr<Platform::USBDevice> openedDevice, Options options)
{
    std::shared_ptr<CapturedUSBDrive> drive(new CapturedUSBDrive(std::move(openedDevice), false, std::move(options)));
    if (!drive->device_) {
        drive->released_ = true;
        return Support::failure(Failure::of(Failure::Kind::deviceNotFound));
    }
    if (auto setUp = drive->setUp(); !setUp.ok()) {
        // Undone by hand instead of through `release`: the device belongs to the caller and must
        // be neither reset nor closed. With `released_` set, the destructor's `release` returns at
        // once.
        drive->uas_.reset();
        drive->bulkIn_.reset();
        drive->bulkOut_.reset();
        if (drive->interface_) drive->interface_->destroy();
        drive->interface_.reset();
        drive->released_ = true;
        return Support::failure(setUp.error());
    }
    return drive;
}

bool CapturedUSBDrive::stoppedAnswering() const
{
    return givenUp_.load() || bulkOnlyStopped_ || (uas_ && uas_->wedged());
}

void CapturedUSBDrive::giveUp()
{
    // Only the first call gets past the exchange. The flag goes up before the transfers are ended,
    // so the command that fails because of it finds `givenUp_` set and is marked as cut short.
    if (givenUp_.exchange(true)) return;
    log_->note("given up: no more commands; one in flight ends now");
    // Held while both pointers are used, so `tearDown` on the commands' thread can't let go of
    // them in between.
    std::lock_guard lock(giveUpLock_);
    if (uas_) uas_->giveUp();
    if (device_) device_->abandonTransfers();
}

std::string CapturedUSBDrive::describe(const CommandError& error)
{
    return std::visit([](const auto& failure) { return failure.description(); }, error);
}

std::span<std::uint8_t> CapturedUSBDrive::readMemory(std::size_t bytes)
{
    if (released_ || bytes == 0 || bytes > static_cast<std::size_t>(maxTransferBytes)) return {};
    if (uas_) return uas_->readMemory(bytes);
    if (!bulkIn_) return {};
    // The pipe's memory is used only when it covers the whole read: if 512 bytes are lent for a
    // read of 4096, the pool's "data" buffer is handed out instead.
    if (const auto lent = bulkIn_->readMemory(bytes); lent.size() >= bytes) return lent.first(bytes);
    return bulkOnlyBuffers().buffer("data", bytes)->bytes().first(bytes);
}

Support::Result<std::span<const std::uint8_t>, CapturedUSBDrive::CommandError>
CapturedUSBDrive::perform(std::span<const std::uint8_t> commandBlock, std::int64_t dataIn, double timeoutSeconds,
                          std::span<std::uint8_t> into)
{
    // After `release` there is neither transport nor pipe to send through, so this has to be
    // checked before the path is chosen.
    if (released_) return Support::failure(CommandError(Failure::of(Failure::Kind::pipes)));
    if (givenUp_.load()) return Support::failure(CommandError(Failure::transport("stopped waiting for the device")));
    // Failures of both transports pass through here. A command refused above never reached the
    // device and so doesn't set `cutShort_`, which makes `release` reset a Bulk-Only device.
    const auto failed = [&](CommandError error) {
        if (givenUp_.load()) cutShort_ = true;
        // Only a failure asks: a command that went through needs no second look.
        if (!unplugged_ && device_ && !device_->connected()) {
            unplugged_ = true;
            log_->note("the device was unplugged");
        }
        return Support::failure(std::move(error));
    };
    if (uas_) {
        auto answer = uas_->command(commandBlock, dataIn, timeoutSeconds, into);
        if (!answer.ok()) return failed(CommandError(answer.error()));
        return *answer;
    }
    auto answer = bulkOnlyCommand(commandBlock, dataIn, timeoutSeconds, into);
    if (!answer.ok()) return failed(CommandError(answer.error()));
    return *answer;
}

Support::Result<std::vector<std::uint8_t>, CapturedUSBDrive::CommandError>
CapturedUSBDrive::send(std::span<const std::uint8_t> commandBlock, std::int64_t dataIn, double timeoutSeconds)
{
    auto answer = perform(commandBlock, dataIn, timeoutSeconds);
    if (!answer.ok()) return Support::failure(answer.error());
    // Copied because the bytes `perform` returns are valid only until the next command.
    return std::vector<std::uint8_t>(answer->begin(), answer->end());
}

Support::Result<std::vector<std::uint8_t>, SCSIDrive::CommandFailure>
CapturedUSBDrive::command(std::span<const std::uint8_t> block, std::int64_t dataIn, double timeoutSeconds)
{
    auto answer = send(block, dataIn, timeoutSeconds);
    // Whether the drive itself answered is worked out here, while the error still has its kind and
    // status.
    if (!answer.ok()) return Support::failure(CommandFailure{describe(answer.error()), answeredWithError(answer.error())});
    return std::move(answer).value();
}

Support::Result<std::int64_t, SCSIDrive::CommandFailure>
CapturedUSBDrive::commandInto(std::span<const std::uint8_t> block, std::span<std::uint8_t> dataIn, double timeoutSeconds)
{
    auto answer = perform(block, static_cast<std::int64_t>(dataIn.size()), timeoutSeconds, dataIn);
    if (!answer.ok()) return Support::failure(CommandFailure{describe(answer.error()), answeredWithError(answer.error())});
    // Data that landed in lent memory are already where the caller wants them.
    if (answer->data() != dataIn.data()) std::copy_n(answer->begin(), std::min(answer->size(), dataIn.size()), dataIn.begin());
    // The count received, which may be less than asked: 36 bytes answered into a buffer of 512
    // fill the first 36 and return 36.
    return static_cast<std::int64_t>(answer->size());
}

void CapturedUSBDrive::release()
{
    if (released_) return;
    released_ = true;
    // Reads still queued on a USB Attached SCSI drive's streams, or a
    // command the drive may still be busy with (one that never ended, or one
    // given up half-way): only a reset clears them. Given back without one,
    // the kernel's driver would find a drive that does not answer; kept, the
    // drive would have no driver until the process ends.
    if (uas_ && !uas_->close() && device_) {
        log_->note("UAS: streams still busy; resetting the device before it is given back");
        resetDevice();
    } else if (!uas_ && (bulkOnlyStopped_ || cutShort_) && device_) {
        // Reached only without a USB Attached SCSI transport; one that closed properly needs no
        // reset, even after a command was cut short.
        log_->note("Bulk-Only: a command did not finish; resetting the device before it is given back");
        resetDevice();
    }
    tearDown();
}

void CapturedUSBDrive::resetDevice()
{
    // A failed reset is only noted: the tear-down follows regardless, so the device is still let
    // go of.
    const auto reset = device_->reset();
    log_->note(reset.ok() ? std::string("device reset: done") : "device reset: " + reset.error().text());
}

void CapturedUSBDrive::tearDown()
{
    std::shared_ptr<UASTransport> uas;
    std::shared_ptr<Platform::USBDevice> device;
    {
        // Let go of under the lock, ended outside it: a `giveUp` now finds nothing to give up.
        std::lock_guard lock(giveUpLock_);
        uas.swap(uas_);
        device.swap(device_);
    }
    // What uses the interface goes before the interface, and the device goes last. A wrapped
    // device only loses this reference; `destroy` is called on an owned one alone.
    uas.reset();
    bulkIn_.reset();
    bulkOut_.reset();
    if (ioBuffers_) ioBuffers_->empty();
    if (interface_) interface_->destroy();
    interface_.reset();
    if (ownsDevice_ && device) device->destroy();
}

std::vector<std::string> CapturedUSBDrive::lastDiagnostics()
{
    std::shared_ptr<DiagnosticsLog> log;
    {
        std::lock_guard guard(lastLogLock());
        // Copied out so the lock isn't held while the lines are gathered; the copy keeps the log
        // alive if a new capture takes the slot meanwhile.
        log = lastLogSlot();
    }
    return log ? log->lines() : std::vector<std::string>{};
}

bool CapturedUSBDrive::isNotPermitted(Platform::IOReturn code)
{
    return code == Platform::IOReturnCode::notPermitted || code == Platform::IOReturnCode::notPrivileged;
}

void CapturedUSBDrive::sleepSeconds(double seconds)
{
    // Waits on the clock from the options, so a caller that passes its own controls the set-up's
    // pauses.
    options_.clock->sleepFor(std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds)));
}

} // namespace DriveKit
