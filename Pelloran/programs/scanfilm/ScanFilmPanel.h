#pragma once

#include "DriveKit/scan/Result.h"
#include "Pelloran/rules/model/DriveSummary.h"

#include <QtGui/QImage>

#include <cstdint>

namespace Pelloran {

// The drive the film's panel shows being scanned: the first sample USB
// drive's health, as "USB Drive" of the scan's size, with no volumes.
DriveSummary scanFilmDrive(std::uint64_t bytes);

// The application's menu-bar panel over a sample store whose USB drive is
// being scanned as far as `result`, drawn at `scale` on its raised colour
// with round corners. Reads and writes no settings or files. Main thread.
QImage scanFilmPanel(const DriveKit::SurfaceScan::Result& result, bool dark, double scale);

} // namespace Pelloran
