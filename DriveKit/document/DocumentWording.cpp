/*
 * Builds the health document's sentences by choosing a text from a tier, drive kind or read method
 * and joining in values from findings, forecasts, RAID sets and bridges. Where several sources
 * could speak, the order of the tests decides: a notable finding comes before wear and forecast,
 * and a read method before the drive's transport. No function here keeps state, so they can be
 * called in any order.
 */
#include "DriveKit/document/DocumentWording.h"

#include "DriveKit/discovery/DriveNaming.h"
#include "DriveKit/document/UnicodeText.h"
#include "DriveKit/text/DriveKitText.h"
#include "DriveKit/usb/Bridge.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace DriveKit::DocumentWording {

namespace {

// An unknown verdict tells of missing data, not of a problem, so it must not compete for the worst
// finding; `line` falls back on it separately.
bool isNotable(const Finding& finding)
{
    return finding.verdict != Verdict::healthy && finding.verdict != Verdict::unknown;
}

// substr stops at the end of the text, so a text shorter than the prefix compares unequal instead
// of being read out of bounds.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The bridge of the drive's USB enclosure, when the drive sits below a USB device.
std::optional<Bridge> bridgeOf(const Drive& drive)
{
    if (!drive.usb) return std::nullopt;
    return Bridge::identify(drive.usb->vendorID, drive.usb->productID);
}

// A single one of these roles hides a volume whatever its name is. Matching is exact and
// case-sensitive, as it is for the names below.
constexpr std::array<std::string_view, 9> systemRoles{"Preboot", "Recovery", "VM",        "Hardware",  "xART",
                                                      "Update",  "Prelogin", "Installer", "Enterprise"};
// Catches system volumes by name when their roles don't give them away, for example when the list
// of roles is empty.
constexpr std::array<std::string_view, 7> systemNames{"iSCPreboot", "xART", "Hardware", "Recovery",
                                                      "Preboot",    "VM",   "Update"};

template <std::size_t count>
bool contains(const std::array<std::string_view, count>& list, std::string_view text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

} // namespace

HealthDocument::DriveKind kind(Transport transport)
{
    switch (transport) {
    case Transport::internalNVMe: return HealthDocument::DriveKind::internalSSD;
    case Transport::externalNVMe: return HealthDocument::DriveKind::thunderbolt;
    case Transport::usb: return HealthDocument::DriveKind::usb;
    case Transport::sdCard: return HealthDocument::DriveKind::sdCard;
    case Transport::other: return HealthDocument::DriveKind::other;
    }
    return HealthDocument::DriveKind::other;
}

// `readOnly` changes only the failed title and `kind` only the limited one. The limited tier
// leaves the switch to share the last return, which also serves a value outside the enumeration.
std::string title(HealthDocument::Tier tier, HealthDocument::DriveKind kind, bool readOnly)
{
    using Tier = HealthDocument::Tier;
    switch (tier) {
    case Tier::healthy: return "This drive is healthy.";
    case Tier::watch: return "Worth watching.";
    case Tier::warning: return "This drive needs care.";
    case Tier::failing: return "This drive needs attention.";
    case Tier::failed: return readOnly ? "This drive is read-only." : "This drive has failed.";
    case Tier::limited: break;
    }
    return kind == HealthDocument::DriveKind::sdCard ? "SD cards don't report health data."
                                                     : "Limited health info for this drive.";
}

std::string line(HealthDocument::Tier tier, std::optional<std::int64_t> used, const std::optional<LifeForecast>& forecast,
                 const std::vector<Finding>& findings)
{
    using Tier = HealthDocument::Tier;
    // A healthy tier skips the findings altogether, even notable ones. Each other tier, limited
    // included, lets a notable finding speak before wear or forecast.
    if (tier != Tier::healthy) {
        // The first finding of the highest verdict: a later one wins only when strictly worse.
        const Finding* worst = nullptr;
        for (const auto& finding : findings) {
            if (!isNotable(finding)) continue;
            if (!worst || verdictRawValue(finding.verdict) > verdictRawValue(worst->verdict)) worst = &finding;
        }
        // Only the watch tier adds the advice on backups, so "Some sectors were moved." would
        // become "Some sectors were moved. Keep your backups current." In the other tiers the
        // message stands alone. Without a notable finding, control goes on to the sentences below.
        if (worst) return tier == Tier::watch ? worst->message + " Keep your backups current." : worst->message;
    }

    std::vector<std::string> sentences;
    // With 12 percent used, no forecast and a healthy tier, the result is "It has used 12% of its
    // rated life. Nothing to do." Each part is a full sentence, so leaving one out never breaks
    // the others.
    if (used) sentences.push_back("It has used " + std::to_string(*used) + "% of its rated life.");
    if (forecast) sentences.push_back(forecastSentence(*forecast));
    if (tier == Tier::healthy) sentences.emplace_back("Nothing to do.");

    // A healthy tier has at least "Nothing to do." by now, so this is for the other tiers when
    // neither wear nor forecast is known. The first unknown finding then explains the gap, and the
    // fixed sentence is used when there is none.
    if (sentences.empty()) {
        for (const auto& finding : findings) {
            if (finding.verdict == Verdict::unknown) return finding.message;
        }
        return "Pelloran couldn't read this drive's health data.";
    }
    std::string joined;
    for (const auto& sentence : sentences) {
        if (!joined.empty()) joined += ' ';
        joined += sentence;
    }
    return joined;
}

std::string forecastSentence(const LifeForecast& forecast)
{
    // The phrase now opens a sentence, so its first letter is raised; a phrase that begins with a
    // digit reads the same.
    return UnicodeText::uppercasingFirst(forecast.leftPhrase()) + " at your current usage.";
}

// `nvmeBridge` matters only for the USB kind; the other kinds ignore it. Internal, Thunderbolt and
// other drives share the general sentence at the end.
std::string limitedReason(HealthDocument::DriveKind kind, bool nvmeBridge)
{
    switch (kind) {
    case HealthDocument::DriveKind::sdCard:
        return "SD cards don\u2019t report health data, so there\u2019s no health score.";
    case HealthDocument::DriveKind::usb:
        return nvmeBridge ? fixedText("Its USB enclosure has an NVMe bridge, which doesn\u2019t pass the drive\u2019s "
                                      "health data to the Mac, so there\u2019s no health score.")
                          : "Pelloran hasn\u2019t read this drive\u2019s health data over USB, so there\u2019s no "
                            "health score.";
    case HealthDocument::DriveKind::internalSSD:
    case HealthDocument::DriveKind::thunderbolt:
    case HealthDocument::DriveKind::other: break;
    }
    return "Pelloran couldn\u2019t read this drive\u2019s health data, so there\u2019s no health score.";
}

std::string raidSentence(const RAIDInfo& raid)
{
    std::string level = raid.levelText();
    constexpr std::string_view mirror = "RAID 1 mirror";
    constexpr std::string_view inSentence = "mirror (RAID 1)";
    // Turns "RAID 1 mirror" into "mirror (RAID 1)" wherever it occurs, so that it reads well after
    // the set's name. The search goes on behind the 15 characters just put in, never inside them.
    // A level worded differently, as in another language, stays as it is.
    for (auto at = level.find(mirror); at != std::string::npos; at = level.find(mirror, at + inSentence.size())) {
        level.replace(at, mirror.size(), inSentence);
    }
    return " One of " + std::to_string(raid.memberCount) + " drives in the " + raid.setName + " " + level +
           ", which is " + UnicodeText::lowercased(raid.status) + ".";
}

std::vector<std::string> volumeNames(const Drive& drive)
{
    std::vector<std::string> names;
    for (const auto& volume : drive.volumes) {
        // One system role among several is enough to leave the volume out.
        const bool systemRole = std::any_of(volume.roles.begin(), volume.roles.end(),
                                            [](const std::string& role) { return contains(systemRoles, role); });
        // The test for a missing name must come before the two that read it. Names that pass keep
        // the order of the volumes, and two volumes with the same name are both listed.
        if (systemRole || !volume.name || volume.name->empty() || contains(systemNames, *volume.name)) continue;
        names.push_back(*volume.name);
    }
    return names;
}

// A method that read something settles the sentence. With `none` the transport decides, first SD
// card, then anything that isn't USB, so the rest of the function deals with USB drives only.
std::string readSource(HealthDocument::Reading::Method method, const Drive& drive, bool usbHandOverOffered)
{
    using Method = HealthDocument::Reading::Method;
    switch (method) {
    case Method::nvmeSMART:
        // Any transport but the internal one gets the Thunderbolt sentence, so this method must be
        // given only for drives that it fits.
        return drive.transport == Transport::internalNVMe
                   ? "NVMe SMART, read live from the internal SSD."
                   : "NVMe SMART over Thunderbolt, read live without unmounting anything.";
    case Method::ataSMARTLive:
        return fixedText("ATA SMART through macOS's own USB storage driver, read live without unmounting anything.");
    case Method::ataSMARTHandOver:
        return fixedText("ATA SMART over USB, read through the enclosure's bridge. Pelloran unmounts the drive for a "
                         "few seconds while it reads, then macOS mounts it again.");
    case Method::none: break;
    }
    if (drive.transport == Transport::sdCard) {
        return fixedText("The card in the Mac's built-in SD reader. SD cards don't share health data with the Mac.");
    }
    if (drive.transport != Transport::usb) return fixedText("macOS doesn't report this drive's health.");

    std::string text = "Connected over USB";
    const auto bridge = bridgeOf(drive);
    // A vendor that starts with "0x" is a number rather than a name and would tell a reader
    // nothing. The bridge then goes unnamed and the text begins "Connected over USB. ".
    if (bridge && !startsWith(bridge->vendor, "0x")) text += " through its " + bridge->displayName();
    text += ". ";
    // Tested before the hand-over, so a drive behind an NVMe bridge is never pointed to Check
    // health, even when `usbHandOverOffered` is true. An unidentified bridge goes on to the tests
    // below.
    if (bridge && bridge->kind == Bridge::Kind::nvme) {
        text += "Its enclosure has an NVMe bridge, and Pelloran reads health over USB from SATA drives only.";
    } else if (usbHandOverOffered) {
        text += fixedText("macOS doesn't read this drive's health itself. The Pelloran app's Check health can: it "
                          "borrows the drive for a few seconds.");
    } else {
        text += fixedText("macOS's own USB storage driver gets no health data through this enclosure.");
    }
    return text;
}

} // namespace DriveKit::DocumentWording
