/*
 * Turns the facts of a drive into the name a person sees and into the reasons it cannot be
 * captured. A startup name is tried first, then a real model, a volume, the USB enclosure and last
 * a placeholder; an SD card skips the model and goes by its volume. Names taken from a model are
 * tidied only when shown, so the chosen DisplayName still holds the model as read. Placeholders
 * can be matched back to their English keys and translated again.
 */
#include "DriveKit/discovery/DriveNaming.h"

#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/usb/Bridge.h"
#include "Support/Joined.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace DriveKit {

namespace {

// Only the bytes A to Z change, so multi-byte UTF-8 characters stay whole and the result does not
// depend on the locale.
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

bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }
bool isASCIISpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The model without a capacity at its very end: white space, digits with an
// optional fraction, at most one white space, then "TB" or "GB".
std::string_view withoutTrailingCapacity(std::string_view model)
{
    if (!model.ends_with("TB") && !model.ends_with("GB")) return model;
    // Read from the back, "Disk 1.5 TB" loses the unit, one space, "5", then ".", "1" and the
    // space before it, leaving "Disk".
    std::size_t end = model.size() - 2;
    if (end > 0 && isASCIISpace(model[end - 1])) --end;
    const std::size_t digitsEnd = end;
    while (end > 0 && isASCIIDigit(model[end - 1])) --end;
    // A unit without digits before it is part of the name, so the model is returned whole.
    if (end == digitsEnd) return model;
    if (end >= 2 && model[end - 1] == '.' && isASCIIDigit(model[end - 2])) {
        --end;
        while (end > 0 && isASCIIDigit(model[end - 1])) --end;
    }
    while (end > 0 && isASCIISpace(model[end - 1])) --end;
    return model.substr(0, end);
}

// "SSD " and one of Samsung's series numbers (830 to 870, 950 to 990), alone or followed by a space.
bool isSamsungSeriesWithoutMaker(std::string_view model)
{
    // Seven characters are needed before the series can be read. "SSD 870 EVO" passes; "SSD 8700"
    // fails because a further digit follows the series.
    if (!model.starts_with("SSD ") || model.size() < 7) return false;
    const std::string_view series = model.substr(4, 3);
    const bool sata = series[0] == '8' && series[1] >= '3' && series[1] <= '7';
    const bool nvme = series[0] == '9' && series[1] >= '5' && series[1] <= '9';
    return (sata || nvme) && series[2] == '0' && (model.size() == 7 || model[7] == ' ');
}

} // namespace

bool hasRealModel(const Drive& drive)
{
    // The array size must equal the number of words: a spare element would be an empty word, which
    // is found in every text, and each model would be rejected. The words must be lower case, as
    // the model is lowered before the search.
    static constexpr std::array<std::string_view, 20> genericWords{
        "external", "usb",     "storage", "media",     "enclosure",     "disk box",    "mass storage",
        "generic",  "jmicron", "asmedia", "realtek",   "via labs",      "ugreen",      "orico",
        "sabrent",  "unknown drive",     "sata bridge", "sdxc reader", "card reader", "reader"};
    const std::string lower = lowerASCII(drive.model);
    if (characterCount(lower) < 3) return false;
    // A generic word anywhere in the model rejects it, so "Acme USB Disk" is no real model.
    for (const auto word : genericWords) {
        if (contains(lower, word)) return false;
    }
    // Discovery's placeholder in another language is no model either.
    return drive.model != text("Unknown drive");
}

DisplayName displayName(const Drive& drive, const Platform::MountConventions& conventions)
{
    if (drive.transport == Transport::sdCard) {
        // Only the first mounted user volume is considered. If its name is missing or a
        // placeholder, later volumes are not tried and the card gets the general name.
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
        // A volume without roles passes, since all_of is true for an empty list; one role outside
        // the three, even beside "Data", drops the volume.
        const bool dataRoles = std::all_of(volume.roles.begin(), volume.roles.end(), [](const std::string& role) {
            return role == "Data" || role == "User" || role == "Backup";
        });
        if (dataRoles) candidates.push_back(&volume);
    }
    // Mounted user volumes are tried before unmounted ones, so a mounted "Photos" wins over an
    // unmounted "Old" listed earlier. A volume mounted anywhere else is used by neither loop.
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
        // On a Mac the transport alone decides; neither the boot flag nor the volumes are looked
        // at.
        if (drive.transport == Transport::internalNVMe) return DisplayName{"Macintosh HD", false};
        return std::nullopt;
    case Platform::MountConventions::Kind::linux:
        break;
    }
    if (!drive.hostsBootVolume) return std::nullopt;
    // From here on a name is certain: the named boot volume first, then the model, then whatever
    // displayName finds.
    for (const auto& volume : drive.volumes) {
        if (volume.mountPoint && conventions.isBootVolume(*volume.mountPoint) && volume.name && !volume.name->empty()) {
            return DisplayName{*volume.name, false, true};
        }
    }
    if (hasRealModel(drive)) return DisplayName{drive.model, true};
    return displayName(drive, conventions);
}

namespace {

// The names this library gives a drive that names itself no better, as keys.
constexpr std::array<std::string_view, 3> placeholderNames{"Internal drive", "External drive", "SD card"};

} // namespace

std::string languageFreeName(std::string_view name)
{
    const auto& placeholders = placeholderNames;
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

std::string nameShown(std::string_view name)
{
    // The name is brought back to its key first, so a placeholder kept in another language can be
    // looked up afresh with text(). Other names come back unchanged.
    const std::string key = languageFreeName(name);
    if (std::find(placeholderNames.begin(), placeholderNames.end(), key) == placeholderNames.end()) {
        return std::string(name);
    }
    return text(key);
}

std::optional<std::string> enclosureName(const Drive& drive)
{
    if (!drive.usb) return std::nullopt;
    const std::string vendor = trimmedSpaces(drive.usb->vendorName.value_or(""));
    const std::string product = trimmedSpaces(drive.usb->productName.value_or(""));
    const std::string maker = lowerASCII(Bridge::identify(drive.usb->vendorID, drive.usb->productID).vendor);

    const std::string lowerVendor = lowerASCII(vendor);
    // A vendor text containing the bridge maker's name describes the chip, not the box, so
    // "JMicron Tech" is passed over when the maker is "jmicron", and the product name is tried
    // next.
    if (!vendor.empty() && !contains(lowerVendor, maker) && !contains(lowerVendor, "unknown")) {
        return formatted("%@ enclosure", {vendor});
    }
    const std::string lowerProduct = lowerASCII(product);
    if (!product.empty() && !contains(lowerProduct, maker) && lowerProduct != "external") return product;
    return std::nullopt;
}

std::string cleanModelName(std::string_view model)
{
    // "SSD 870 EVO 1TB" first loses its capacity, then its leading "SSD " is replaced, giving
    // "Samsung 870 EVO". A model that is only a capacity, such as "2TB", would end up empty and is
    // returned as it was.
    std::string cleaned(withoutTrailingCapacity(model));
    if (isSamsungSeriesWithoutMaker(cleaned)) cleaned.replace(0, 4, "Samsung ");
    return cleaned.empty() ? std::string(model) : cleaned;
}

std::string shownName(const DisplayName& shown)
{
    // Volume names are left alone: a volume called "Backup 2TB" keeps its capacity.
    return shown.fromModel ? cleanModelName(shown.name) : shown.name;
}

std::string shownDriveName(const Drive& drive, const Platform::MountConventions& conventions)
{
    if (auto startup = startupDriveName(drive, conventions)) return shownName(*startup);
    return shownName(displayName(drive, conventions));
}

std::vector<std::string> captureBlockers(const Drive& drive)
{
    // The checks are independent, so a drive can collect several reasons; an empty list means none
    // applied.
    std::vector<std::string> reasons;
    if (drive.transport != Transport::usb) reasons.push_back(text("not a USB drive"));
    if (drive.isRAIDMember) reasons.push_back(text("it is a member of a software RAID set"));
    if (drive.hostsCurrentDirectory) reasons.push_back(text("it holds the folder you are working in"));
    if (drive.hostsBootVolume) reasons.push_back(text("it holds the startup volume"));
    if (!drive.heldSystemFolders.empty()) {
        reasons.push_back(formatted("it holds %@, which the system is using", {Support::joined(drive.heldSystemFolders, ", ")}));
    }
    if (drive.holdsActiveSwap) reasons.push_back(text("it holds swap space the system is using"));
    if (!drive.stackedLayers.empty()) {
        reasons.push_back(text("storage the system is using is built on it (encryption, LVM or RAID)"));
    }
    return reasons;
}

} // namespace DriveKit
