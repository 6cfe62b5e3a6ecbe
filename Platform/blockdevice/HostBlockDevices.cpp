/*
 * Opens real disks and reads their request limit from sysfs, both under the two root paths given
 * at construction. Opening is left to HostBlockDevice; the limit is parsed here, and a doubtful
 * figure gives nothing.
 */
#include "Platform/blockdevice/HostBlockDevices.h"

#include "Platform/DiskName.h"
#include "Platform/blockdevice/HostBlockDevice.h"
#include "Support/Numbers.h"

#include <array>
#include <charconv>
#include <fstream>

namespace Platform {

HostBlockDevices::HostBlockDevices(std::filesystem::path sysRoot, std::filesystem::path devRoot)
    : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot))
{
}

Support::Result<std::unique_ptr<BlockDevice>, BlockDevices::OpenFailure> HostBlockDevices::open(std::string_view name) const
{
    auto opened = HostBlockDevice::openDisk(name, sysRoot_, devRoot_);
    if (!opened.ok()) return Support::failure(opened.error());
    return std::unique_ptr<BlockDevice>(std::move(opened).value());
}

std::optional<std::int64_t> HostBlockDevices::maxReadBytes(std::string_view name) const
{
    // The name becomes part of a path, so it is checked first.
    if (!DiskName::isPlain(name)) return std::nullopt;
    std::ifstream in(sysRoot_ / "block" / std::string(name) / "queue" / "max_sectors_kb");
    if (!in) return std::nullopt;
    std::array<char, 32> buffer{};
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size() - 1));
    // A file shorter than the buffer sets the stream's fail bit, so the count read decides, not
    // the stream's state.
    std::string_view text(buffer.data(), static_cast<std::size_t>(in.gcount()));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    std::int64_t kilobytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), kilobytes);
    // The whole text must be one positive number: 1280 gives 1310720 bytes, while 0 or 12x gives
    // nothing.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || kilobytes < 1) return std::nullopt;
    const auto bytes = Support::Numbers::saturatingMultiply(kilobytes, std::int64_t{1024});
    return bytes;
}

} // namespace Platform
