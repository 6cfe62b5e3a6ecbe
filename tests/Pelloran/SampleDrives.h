#pragma once

#include "Pelloran/rules/model/DriveSummary.h"

#include <string>
#include <vector>

// The drives the pages are drawn with in tests and renders.
namespace PelloranTesting {

struct Sample {
    std::string name;
    Pelloran::DriveSummary drive;
    bool host = false; // shown in the host's wording, as on this Linux computer
};

// The summaries the read pass makes of a fixture machine ("read-pass.json").
std::vector<Pelloran::DriveSummary> readMachine(const std::string& name);

// A healthy NVMe SSD, a worn ATA disk, a failing drive, a limited USB drive
// and a RAID member, read by the read pass from the fixture machines.
const std::vector<Sample>& fixtureSamples();

// A Linux computer's own disk: a virtio disk holding "/" without a label,
// which offers no health data.
Pelloran::DriveSummary hostVirtualDisk();

// The longest name a drive of the fixture machines is shown by, as the read
// pass names it: the name a frame that holds a drive's name is tried with.
const std::string& longestFixtureDriveName();

// The fixture samples, then this computer's own disk.
const std::vector<Sample>& sampleDrives();

} // namespace PelloranTesting
