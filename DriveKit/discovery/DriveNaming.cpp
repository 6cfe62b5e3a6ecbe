#include "DriveKit/discovery/DriveNaming.h"

#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/usb/Bridge.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace DriveKit {

namespace {

std::string lowerASCII(std::string_view text)
{
    std::string lower(text);
    for (auto& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::size_t characterCount(std::string_view text)
{
    // UTF-8 continuation bytes do not start a character.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// White space other than line breaks, removed from both ends.
std::string trimmedSpaces(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

} // namespace

bool hasRealModel(const Drive& drive)
{
    static constexpr std::array<std::string_view, 20> genericWords{
        "external", "usb",     "storage", "media",     "enclosure",     "disk box",    "mass storage",
        "generic",  "jmicron", "asmedia", "realtek",   "via labs",      "ugreen",      "orico",
        "sabrent",  "unknown drive",     "sata bridge", "sdxc reader", "card reader", "reader"};
    const std::string lower = lowerASCII(drive.model);
    if (characterCount(lower) < 3) return false;
    for (const auto word : genericWords) {
        if (contains(lower, word)) return false;
    }
    // Discovery's placeholder in another language is no model either.
    return drive.model != text("Unknown drive");
}

DisplayName displayName(const Drive& drive, const Platform::MountConventions& conventions)
{
    if (drive.transport == Transport::sdCard) {
        const auto card = std::find_if(drive.volumes.begin(), drive.volumes.end(), [&](const Volume& volume) {
            return volume.mountPoint && conventions.isUserVolume(*volume.mountPoint);
        });
        if (card != drive.volumes.end() && card->name && !card->name->empty()) {
            static constexpr std::array<std::string_view, 4> placeholders{"NO NAME", "UNTITLED", "Untitled", "NONAME"};
            if (std::find(placeholders.begin(), placeholders.end(), *card->name) == placeholders.end()) {
                return {*card->name, false, true};
            }
        }
        return {text("SD card"), false};
    }

    if (hasRealModel(drive)) return {drive.model, true};

    std::vector<const Volume*> candidates;
    for (const auto& volume : drive.volumes) {
        if (!volume.name || volume.name->empty()) continue;
        const bool dataRoles = std::all_of(volume.roles.begin(), volume.roles.end(), [](const std::string& role) {
            return role == "Data" || role == "User" || role == "Backup";
        });
        if (dataRoles) candidates.push_back(&volume);
    }
    for (const auto* volume : candidates) {
        if (volume->mountPoint && conventions.isUserVolume(*volume->mountPoint)) return {*volume->name, false, true};
    }
    for (const auto* volume : candidates) {
        if (!volume->mountPoint) return {*volume->name, false, true};
    }
    if (auto enclosure = enclosureName(drive)) return {std::move(*enclosure), false};
    // A Mac's internal drives always report a model; a Linux machine's need not
    // (a virtio or MMC disk has none), and calling one of those "External drive"
    // would be untrue.
    return {drive.isInternal ? text("Internal drive") : text("External drive"), false};
}

std::optional<DisplayName> startupDriveName(const Drive& drive, const Platform::MountConventions& conventions)
{
    switch (conventions.kind()) {
    case Platform::MountConventions::Kind::mac:
        if (drive.transport == Transport::internalNVMe) return DisplayName{"Macintosh HD", false};
        return std::nullopt;
    case Platform::MountConventions::Kind::linux:
        break;
    }
    if (!drive.hostsBootVolume) return std::nullopt;
    for (const auto& volume : drive.volumes) {
        if (volume.mountPoint && conventions.isBootVolume(*volume.mountPoint) && volume.name && !volume.name->empty()) {
            return DisplayName{*volume.name, false, true};
        }
    }
    if (hasRealModel(drive)) return DisplayName{drive.model, true};
    return displayName(drive, conventions);
}

std::string languageFreeName(std::string_view name)
{
    static constexpr std::array<std::string_view, 3> placeholders{"Internal drive", "External drive", "SD card"};
    for (const auto key : placeholders) {
        if (name == key) return std::string(key);
    }
    const auto& bundle = texts();
    for (const auto& language : bundle.languages()) {
        for (const auto key : placeholders) {
            if (name == bundle.text(key, language)) return std::string(key);
        }
    }
    return std::string(name);
}

std::optional<std::string> enclosureName(const Drive& drive)
{
    if (!drive.usb) return std::nullopt;
    const std::string vendor = trimmedSpaces(drive.usb->vendorName.value_or(""));
    const std::string product = trimmedSpaces(drive.usb->productName.value_or(""));
    const std::string maker = lowerASCII(Bridge::identify(drive.usb->vendorID, drive.usb->productID).vendor);

    const std::string lowerVendor = lowerASCII(vendor);
    if (!vendor.empty() && !contains(lowerVendor, maker) && !contains(lowerVendor, "unknown")) {
        return formatted("%@ enclosure", {vendor});
    }
    const std::string lowerProduct = lowerASCII(product);
    if (!product.empty() && !contains(lowerProduct, maker) && lowerProduct != "external") return product;
    return std::nullopt;
}

std::vector<std::string> captureBlockers(const Drive& drive)
{
    std::vector<std::string> reasons;
    if (drive.transport != Transport::usb) reasons.push_back(text("not a USB drive"));
    if (drive.isRAIDMember) reasons.push_back(text("it is a member of a software RAID set"));
    if (drive.hostsCurrentDirectory) reasons.push_back(text("it holds the folder you are working in"));
    if (drive.hostsBootVolume) reasons.push_back(text("it holds the startup volume"));
    if (!drive.heldSystemFolders.empty()) {
        std::string folders;
        for (const auto& folder : drive.heldSystemFolders) {
            if (!folders.empty()) folders += ", ";
            folders += folder;
        }
        reasons.push_back(formatted("it holds %@, which the system is using", {folders}));
    }
    if (drive.holdsActiveSwap) reasons.push_back(text("it holds swap space the system is using"));
    if (!drive.stackedLayers.empty()) {
        reasons.push_back(text("storage the system is using is built on it (encryption, LVM or RAID)"));
    }
    return reasons;
}

} // namespace DriveKit
