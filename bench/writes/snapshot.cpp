// One snapshot of every process's write counter on this computer, written to
// stdout as the writes service's reply: what the service does for each call,
// as a whole program, for run.sh to time against ps.

#include "DriveKit/writes/ProcessWritesReader.h"
#include "DriveKit/writes/WritesServiceReply.h"
#include "Platform/processes/HostProcessTable.h"

#include <cstdio>

int main()
{
    const auto table = Platform::HostProcessTable::open();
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
