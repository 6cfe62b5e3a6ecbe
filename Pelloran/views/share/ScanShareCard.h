#pragma once

#include "Pelloran/rules/scan/SavedScan.h"
#include "Pelloran/views/share/DocLayout.h"
#include "Pelloran/rules/sharemodel/ShareFormat.h"

#include <functional>
#include <string>

namespace Pelloran {

// The share image of a drive's last surface scan: a dark card of 1200 × 675
// points with the scan's picture, a verdict mark, the drive's name, the
// scan's sentences and four figures.
namespace ScanShareCard {

inline constexpr double width = 1200;
inline constexpr double height = 675;

// The card's one style: dark, screen, 18.
DocStyle cardStyle();
std::string markSymbol(const DriveKit::SurfaceScan::Result& result);
std::string markTitle(const DriveKit::SurfaceScan::Result& result);
// The drive's name on the card: its model unless that is empty or a placeholder.
std::string driveName(const SavedScan& saved);
// Whole MB/s of a result; 0 without time or for a quotient that is no number.
std::int64_t wholeMBps(const DriveKit::SurfaceScan::Result& result);

// Draws the scan's picture in the card's square; none: the scan's map as a
// strip across the square's middle.
using Picture = std::function<void(QPainter&, const QRectF& square, const SavedScan& saved)>;
void setPicture(Picture picture);

DocViewPtr make(const SavedScan& saved, const AppVersion& version, Support::Date generated, bool framed);

} // namespace ScanShareCard

} // namespace Pelloran
