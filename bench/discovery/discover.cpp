// Runs one discovery of this computer's drives and prints each drive: name,
// size in bytes, transport, whether it is solid-state, and its volumes.

#include "DriveKit/discovery/Discovery.h"
#include "Platform/devicetree/HostDeviceTree.h"

#include <cstdio>
#include <string>

int main()
{
    const Platform::HostDeviceTree tree;
    const DriveKit::Discovery discovery(tree);
    std::string out;
    for (const auto& drive : discovery.allDrives()) {
        out += drive.bsdName;
        out += '\t';
        out += std::to_string(drive.sizeBytes);
        out += " bytes\t";
        out += DriveKit::transportRawValue(drive.transport);
        out += '\t';
        out += !drive.isSolidState ? "solid-state unknown" : *drive.isSolidState ? "solid-state" : "not solid-state";
        out += '\n';
        for (const auto& volume : drive.volumes) {
            out += "\tvolume ";
            out += volume.bsdName;
            if (volume.name) out += " \"" + *volume.name + "\"";
            if (volume.fileSystem) out += " " + *volume.fileSystem;
            if (volume.mountPoint) out += " at " + *volume.mountPoint;
            out += '\n';
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
