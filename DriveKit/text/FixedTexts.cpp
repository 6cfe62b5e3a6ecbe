#include "DriveKit/text/FixedTexts.h"

#include <array>

namespace DriveKit {

std::span<const std::string_view> fixedTexts()
{
    static constexpr std::array<std::string_view, 13> listed{
        // The health document: the startup disk's name (DriveNaming.cpp).
        "Macintosh HD",
        // The health document: how the health data was read, and why there is no score (DocumentWording.cpp).
        "ATA SMART through macOS's own USB storage driver, read live without unmounting anything.",
        "ATA SMART over USB, read through the enclosure's bridge. Pelloran unmounts the drive for a few seconds while "
        "it reads, then macOS mounts it again.",
        "The card in the Mac's built-in SD reader. SD cards don't share health data with the Mac.",
        "macOS doesn't report this drive's health.",
        "macOS doesn't read this drive's health itself. The Pelloran app's Check health can: it borrows the drive for "
        "a few seconds.",
        "macOS's own USB storage driver gets no health data through this enclosure.",
        "Its USB enclosure has an NVMe bridge, which doesn\u2019t pass the drive\u2019s health data to the Mac, so "
        "there\u2019s no health score.",
        // Whole-disk unmount and mount failures (DiskArb.cpp).
        "macOS couldn't unmount the drive: %@. Close any open files on it and try again.",
        "macOS couldn't mount the drive again: %@.",
        // The USB hand-over: the busy failure's description, a progress line and the wait's
        // closing line (CheckerFailure.cpp, HandOver.cpp, WaitForReturn.cpp).
        "macOS couldn't unmount the drive because something is using it:\n  %@\nClose those files or windows (or "
        "`cd` out of the drive in Terminal) and try again. Or run `pelloran watch` and plug the drive in again: it's "
        "checked before it mounts.",
        "Giving the device back to macOS\u2026",
        "The drive is back, but macOS hadn't mounted it after %lld s. If it doesn't appear, unplug it and plug it "
        "back in.",
    };
    return listed;
}

} // namespace DriveKit
