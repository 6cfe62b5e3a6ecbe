#pragma once

#include "Pelloran/model/DriveSummary.h"

#include <string>
#include <vector>

namespace HealthPageTesting {

struct Sample {
    std::string name;
    Pelloran::DriveSummary drive;
    bool host = false; // shown in the host's wording, as on this Linux computer
};

// The drives the pages are shown with: a healthy NVMe SSD, a worn ATA disk, a
// failing drive, a limited USB drive and a RAID member, read by the read pass
// from the fixture machines, and a Linux computer's own virtual disk, which
// offers no health data.
const std::vector<Sample>& sampleDrives();

// The Linux computer's own disk: a virtio disk holding "/" without a label.
Pelloran::DriveSummary hostVirtualDisk();

} // namespace HealthPageTesting
