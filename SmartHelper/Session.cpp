/*
 * Serves one client over a pair of file descriptors: `serve` reads a fixed-size request, has the
 * session handle it and writes the reply, until input ends, a request is malformed, time runs out
 * or output fails. A session must open its one disk first; that stores the node and the ATA or
 * NVMe interface which later commands use. Failed commands come back as a status in the reply and
 * do not end the loop.
 */
#include "SmartHelper/Session.h"

#include "Platform/DiskName.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <vector>

namespace SmartHelper {

namespace {

using namespace Platform::SMARTHelperProtocol;
using Platform::IOReturn;
namespace Code = Platform::IOReturnCode;
using Clock = std::chrono::steady_clock;

Reply answer(Operation operation, IOReturn status) { return Reply{operation, status, false, 0, {}}; }

// A page read into a buffer of the operation's size, carried only on success.
template <class Read>
Reply page(Operation operation, Read read)
{
    // The buffer has its full size before the read, since the readers below take fixed-size parts
    // of it. After a failure its partly filled bytes are left out of the reply.
    std::vector<std::uint8_t> bytes(payloadSize(operation), 0);
    Reply reply = answer(operation, read(std::span<std::uint8_t>(bytes)));
    if (reply.status == Code::success) reply.payload = std::move(bytes);
    return reply;
}

enum class Read { whole, closedAtStart, brokeOff, idle };

Read readRequest(int input, std::span<std::uint8_t> into, std::chrono::milliseconds idle)
{
    // One deadline for the whole request, not renewed as bytes arrive, so a sender that trickles
    // them cannot stretch the wait.
    const auto deadline = Clock::now() + idle;
    std::size_t done = 0;
    while (done < into.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Read::idle;
        pollfd wanted{input, POLLIN, 0};
        // The cap keeps the value within an `int`; longer waits go on in the next round. With 150
        // s left, the polls last up to 60, 60 and 30 s.
        const int ready = ::poll(&wanted, 1, static_cast<int>(std::min<long long>(left, 60'000)));
        if (ready < 0 && errno != EINTR) return done == 0 ? Read::closedAtStart : Read::brokeOff;
        // Zero means this slice of the wait ran out, a negative value here an interrupting signal;
        // both go back to the deadline check.
        if (ready <= 0) continue;
        const ssize_t got = ::read(input, into.data() + done, into.size() - done);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // End of input before the first byte is a client that has finished; after, say, 3 bytes it
        // is a request cut short.
        if (got <= 0) return done == 0 ? Read::closedAtStart : Read::brokeOff;
        done += static_cast<std::size_t>(got);
    }
    return Read::whole;
}

bool writeAll(int output, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A pipe or socket may take only part of the bytes, so each round goes on from where the
        // last one stopped.
        const ssize_t written = ::write(output, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

Reply Session::handle(const Request& request)
{
    if (request.operation == Operation::open) return open(request);
    // `node_` is set only by a successful open, so past this line the matching interface exists
    // too.
    if (!node_) return answer(request.operation, Code::badArgument);
    const auto protocol = protocolOf(request.operation);
    // An operation that belongs to no protocol gives an empty optional, which equals no node's
    // protocol, so it ends here and the dereference below has a value.
    if (protocol != node_->protocol) return answer(request.operation, Code::unsupported);
    return *protocol == Platform::SMARTProtocol::ata ? ata(request) : nvme(request);
}

Reply Session::open(const Request& request)
{
    // One disk per connection, asked for once.
    if (openAsked_) return answer(Operation::open, Code::badArgument);
    // Set before the checks, so an open that fails for its name or its device uses up the one
    // attempt as well.
    openAsked_ = true;
    const auto protocol = protocolOf(request.argument);
    if (!protocol || !Platform::DiskName::isPlain(request.disk)) return answer(Operation::open, Code::badArgument);
    auto located = access_.locate(request.disk, *protocol);
    if (!located.ok()) return answer(Operation::open, located.error());
    if (*protocol == Platform::SMARTProtocol::ata) {
        auto opened = access_.openATA(located.value());
        if (!opened.ok()) return answer(Operation::open, opened.error());
        ata_ = std::move(opened).value();
    } else {
        auto opened = access_.openNVMe(located.value());
        if (!opened.ok()) return answer(Operation::open, opened.error());
        nvme_ = std::move(opened).value();
    }
    // Stored last: after a failure above, `node_` stays empty and later commands are answered with
    // `badArgument`.
    node_ = std::move(located).value();
    return answer(Operation::open, Code::success);
}

Reply Session::ata(const Request& request)
{
    const Operation operation = request.operation;
    switch (operation) {
    case Operation::ataIdentify: {
        std::uint32_t reportedSize = 0;
        Reply reply = page(operation, [&](std::span<std::uint8_t> bytes) { return ata_->getATAIdentifyData(bytes, reportedSize); });
        // A drive may report more than one 512-byte sector; 4096, for example, goes out as 512.
        if (reply.status == Code::success) reply.reportedSize = std::min<std::uint32_t>(reportedSize, 512);
        return reply;
    }
    case Operation::ataReadData:
        // `first<512>()` requires a buffer at least that long, so `payloadSize` must not give less
        // for this operation.
        return page(operation, [&](std::span<std::uint8_t> bytes) { return ata_->smartReadData(bytes.first<512>()); });
    case Operation::ataReadThresholds:
        return page(operation, [&](std::span<std::uint8_t> bytes) { return ata_->smartReadDataThresholds(bytes.first<512>()); });
    case Operation::ataReturnStatus: {
        bool thresholdExceeded = false;
        Reply reply = answer(operation, ata_->smartReturnStatus(thresholdExceeded));
        // The flag counts only when the command succeeded; otherwise the reply says false.
        reply.thresholdExceeded = reply.status == Code::success && thresholdExceeded;
        return reply;
    }
    case Operation::ataCheckPowerMode: {
        std::uint8_t mode = 0;
        Reply reply = answer(operation, ata_->checkPowerMode(mode));
        if (reply.status == Code::success) reply.powerMode = mode;
        return reply;
    }
    case Operation::ataReadLog:
        if (request.argument != selfTestLogAddress) return answer(operation, Code::badArgument);
        return page(operation, [&](std::span<std::uint8_t> bytes) { return ata_->smartReadLogAtAddress(selfTestLogAddress, bytes); });
    case Operation::ataSelfTest:
        if (request.argument != shortSelfTest && request.argument != extendedSelfTest) return answer(operation, Code::badArgument);
        // A self-test makes the drive do work instead of just reporting, so the user must be able
        // to open the disk without the helper's capabilities. This is asked anew for each test.
        if (!access_.callerMayRead(*node_)) return answer(operation, Code::notPrivileged);
        return answer(operation, ata_->smartExecuteOffLineImmediate(request.argument == extendedSelfTest));
    default: return answer(operation, Code::unsupported);
    }
}

Reply Session::nvme(const Request& request)
{
    const Operation operation = request.operation;
    switch (operation) {
    case Operation::nvmeReadLog:
        if (request.argument != nvmeHealthLog) return answer(operation, Code::badArgument);
        return page(operation, [&](std::span<std::uint8_t> bytes) { return nvme_->smartReadData(bytes.first<512>()); });
    case Operation::nvmeIdentify:
        if (request.argument != nvmeIdentifyController) return answer(operation, Code::badArgument);
        return page(operation, [&](std::span<std::uint8_t> bytes) { return nvme_->getIdentifyData(bytes.first<4096>(), 0); });
    default: return answer(operation, Code::unsupported);
    }
}

Ending serve(Session& session, int input, int output, std::chrono::milliseconds idle)
{
    // Reused for every request; only a completely filled buffer gets parsed, so no bytes of an
    // earlier request show through.
    std::array<std::uint8_t, requestSize> bytes{};
    for (;;) {
        switch (readRequest(input, bytes, idle)) {
        case Read::whole: break;
        case Read::closedAtStart: return {Ending::Kind::inputClosed, {}};
        case Read::brokeOff: return {Ending::Kind::malformed, "a request broke off"};
        case Read::idle: return {Ending::Kind::idle, {}};
        }
        const auto request = parseRequest(bytes);
        // A request that does not parse ends the loop without a reply, whereas one that parses but
        // is refused gets a reply with an error status.
        if (!request.ok()) return {Ending::Kind::malformed, request.error()};
        if (!writeAll(output, encode(session.handle(request.value())))) return {Ending::Kind::outputClosed, {}};
    }
}

} // namespace SmartHelper
