// PelloranWrites: answers the snapshot call with every process's write counter.
//   PelloranWrites [--socket <path>] [--idle-seconds <n>]
// The application starts it on demand; it stops by itself after a quiet spell.

#include "DriveKit/discovery/ShownMachine.h"
#include "DriveKit/writes/ProcessWritesReader.h"
#include "DriveKit/writes/WritesServiceChannel.h"
#include "Platform/Machine.h"
#include "Platform/processes/ProcessTable.h"
#include "Support/Logger.h"
#include "Support/Wording.h"
#include "WritesService/Listener.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

int usage()
{
    std::fputs("usage: PelloranWrites [--socket <path>] [--idle-seconds <n>]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    static const Support::Logger log{"writes-helper"};

    WritesService::Listener::Options options;
    std::optional<std::filesystem::path> socket;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string_view value = argv[++i];
        if (argument == "--socket") {
            socket = std::string(value);
        } else if (argument == "--idle-seconds") {
            unsigned seconds = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (error != std::errc{} || end != value.data() + value.size() || seconds == 0) return usage();
            options.idleTimeout = std::chrono::seconds(seconds);
        } else {
            return usage();
        }
    }

    // The machine every program shows (Platform::chooseMachine): this
    // computer, unless PELLORAN_MACHINE names one or the computer has no drive.
    if (auto started = Platform::Machine::startUp(); !started.ok()) {
        log.error("cannot read the machine: {}", started.error());
        return 1;
    }
    const auto choice = DriveKit::chooseShownMachine(PELLORAN_STAND_IN_MACHINE);
    if (!choice.ok()) {
        log.error("cannot read the machine: {}", choice.error());
        return 1;
    }
    const Platform::Machine& machine = choice.value().machine;
    Support::Localization::setWording(machine.wording());
    // The socket of the machine every program shows here, unless the starter names one.
    options.socketPath = socket ? *socket : DriveKit::WritesServiceChannel::socketPath(machine);
    // Beside the socket, in the private runtime folder: what the counters
    // remember outlives this process, so a service started again answers as this one would.
    const auto stateFile = DriveKit::WritesServiceChannel::statePath(options.socketPath);
    auto table = Platform::processTableFor(machine, Support::SystemClock::shared(), stateFile);
    if (!table.ok()) {
        log.error("cannot read processes: {}", table.error());
        return 1;
    }
    const std::shared_ptr<const Platform::ProcessTable> processes = table.value();
    auto read = [processes] { return DriveKit::ProcessWritesReader(*processes).snapshot(); };

    WritesService::Listener::handleSignals();
    auto listener = WritesService::Listener::open(options, read, log);
    if (!listener.ok()) {
        if (listener.error().problem == WritesService::Listener::OpenProblem::alreadyRunning) return 0;
        log.error("cannot serve: {}", listener.error().description);
        return 1;
    }
    listener.value()->run();
    return 0;
}
