// One snapshot of every process's write counter on this computer, written to
// stdout as the writes service's reply: what the service does for each call,
// as a whole program, for run.sh to time against ps.
//   writes_snapshot [--state <file>]
// With a state file it also goes on from what the last run remembered and
// writes it back, as a service started again does.

#include "DriveKit/writes/ProcessWritesReader.h"
#include "DriveKit/writes/WritesServiceReply.h"
#include "Platform/processes/HostProcessTable.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

int main(int argc, char** argv)
{
    std::optional<std::filesystem::path> state;
    if (argc == 3 && std::strcmp(argv[1], "--state") == 0) {
        state = argv[2];
    } else if (argc != 1) {
        std::fputs("usage: writes_snapshot [--state <file>]\n", stderr);
        return 2;
    }
    const auto table = Platform::HostProcessTable::open("/proc", state);
    if (!table.ok()) {
        std::fprintf(stderr, "writes_snapshot: %s\n", table.error().c_str());
        return 1;
    }
    const auto processes = DriveKit::ProcessWritesReader(*table.value()).snapshot();
    const auto reply = DriveKit::WritesServiceReply::encode(processes);
    if (!reply.ok()) {
        std::fprintf(stderr, "writes_snapshot: %s\n", reply.error().description.c_str());
        return 1;
    }
    std::fwrite(reply.value().data(), 1, reply.value().size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
