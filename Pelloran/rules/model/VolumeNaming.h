#pragma once

#include "DriveKit/model/Volume.h"

#include <string>
#include <vector>

// How every place that lists a drive's volumes names them: the overview and
// the volumes card, the Volumes row of the Health data page, the share
// panel's note, the Health report and its JSON.
namespace Pelloran::VolumeNaming {

// A volume's name, as plain text: its label; without one, the startup
// volume ("/", which only a file system without a label leaves unnamed) by
// the name file managers give the root file system, and any other volume by
// the last part of its mount point ("/Volumes/Untitled 1" → "Untitled 1"),
// the name the system mounted it under. Empty for an unnamed volume that is
// not mounted.
std::string name(const DriveKit::Volume& volume);

// The names in their order, each once: two volumes of a drive that share a
// name read as one name in a list.
std::vector<std::string> distinct(const std::vector<std::string>& names);

} // namespace Pelloran::VolumeNaming
