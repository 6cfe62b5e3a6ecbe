/*
 * Works out what the plug-in card shows from a few plain fields. Position is the base: it maps the
 * read state, the cancelled step or the quick counter to a line number, and completion, markers,
 * tones and buttons are derived from it together with the failed and cancelled tests. Lines count
 * from 0, and a position equal to the step count means that the flow has passed its last line. The
 * step count and the list built by the steps method must therefore agree.
 */
#include "Pelloran/rules/handover/ArrivalProgress.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/PieceLine.h"

#include <algorithm>

namespace Pelloran {

namespace {

int lineOf(USBStep step)
{
    switch (step) {
    case USBStep::unmounting:
    case USBStep::waitingForAssignment: return 1;
    case USBStep::reading: return 2;
    case USBStep::returning: return 3;
    }
    return 1;
}

// Removes each "USB " with its space: "USB 3.2 Gen 2" becomes "3.2 Gen 2", while "USB4" stays
// whole.
std::string withoutUSBWord(std::string link)
{
    for (auto at = link.find("USB "); at != std::string::npos; at = link.find("USB ")) link.erase(at, 4);
    return link;
}

std::string capacity(const DriveSummary& drive)
{
    // A capacity below zero is shown as 0 bytes, since the cast to unsigned would otherwise turn
    // it into an enormous size.
    return DriveKit::HealthText::bytes(drive.capacityBytes > 0 ? static_cast<std::uint64_t>(drive.capacityBytes) : 0);
}

} // namespace

std::vector<std::string> ArrivalProgress::usbSteps()
{
    return {text("Unmounting for a few seconds"), text("Reading health data"), text("Giving the drive back to macOS")};
}

int ArrivalProgress::stepCount() const { return usbFlow ? static_cast<int>(usbSteps().size()) + 2 : 3; }

bool ArrivalProgress::failed() const { return usbFlow && state && std::holds_alternative<CheckProblem>(*state); }

int ArrivalProgress::position() const
{
    if (!usbFlow) return quickStep;
    // A present state wins over a remembered cancel and over the finished flag. A failure stays on
    // the line of the step it happened in, so one while reading gives 2.
    if (state) {
        if (const auto* step = std::get_if<USBStep>(&*state)) return lineOf(*step);
        return lineOf(std::get<CheckProblem>(*state).step);
    }
    // Tested before the finished flag, so a cancelled read stays on the line where it was
    // cancelled instead of moving past the end.
    if (cancelledStep) return lineOf(*cancelledStep);
    return finished ? stepCount() : 0;
}

bool ArrivalProgress::complete() const
{
    if (!usbFlow) return quickStep >= 3;
    // A cancel alone does not complete the card: the read must also have ended, as the drive may
    // still be on its way back.
    return failed() || position() >= stepCount() || (cancelled() && finished);
}

bool ArrivalProgress::succeeded() const
{
    if (!usbFlow) return quickStep >= 3;
    // A cancelled read that has ended counts as a success here; only a failure does not.
    return !failed() && (position() >= stepCount() || (cancelled() && finished));
}

bool ArrivalProgress::isStopped() const { return usbFlow && (failed() || (cancelled() && finished)); }

int ArrivalProgress::lastStep() const
{
    if (!usbFlow) return 0;
    // Failure comes before cancel, so a read that was cancelled and then failed closes with
    // "Stopped".
    if (failed()) return 1;
    if (cancelled()) return 2;
    return 0;
}

int ArrivalProgress::stage() const
{
    // Has to come before the completion test, which is also true for a failure and would report it
    // as done.
    if (usbFlow && failed()) return stopped;
    if (complete()) return done;
    return usbFlow ? readingUSB : reading;
}

bool ArrivalProgress::checkOffered() const
{
    // In the USB flow the check is offered again only after a cancelled read has ended; a failed
    // read gets the retry button instead.
    return (!usbFlow || (cancelled() && finished)) && tier == Tier::limited && offersUSBCheck;
}

bool ArrivalProgress::showsActions() const { return usbFlow || quickStep >= 3; }

bool ArrivalProgress::showsMeterLabel() const { return !(checkOffered() && complete()); }

bool ArrivalProgress::showsGuideHint() const
{
    return state && std::holds_alternative<USBStep>(*state) && std::get<USBStep>(*state) == USBStep::waitingForAssignment;
}

int ArrivalProgress::leadingButton() const
{
    if (!usbFlow) return countdownButton;
    if (failed()) return dismissButton;
    if (position() >= stepCount()) return countdownButton;
    if (cancelled() && finished) return countdownButton;
    return cancelButton;
}

int ArrivalProgress::trailingButtons() const
{
    // In the quick flow the offer can hold from the start, so the button also waits for the card
    // to complete.
    if (checkOffered() && complete()) return openAndCheck;
    if (usbFlow && failed()) return openAndRetry;
    return openOnly;
}

int ArrivalProgress::marker(int line) const
{
    // Once the flow has run through, the position equals the step count and matches no line, so no
    // marker is drawn.
    if (line != position()) return 0;
    return isStopped() ? 2 : 1;
}

int ArrivalProgress::tone(int line) const
{
    const int current = position();
    if (!isStopped()) {
        if (line == current) return 0;
        return line < current ? 1 : 2;
    }
    if (line == current) return 0;
    if (line < current) return 1;
    if (line == stepCount() - 1) return 1;
    return 2;
}

std::vector<std::string> ArrivalProgress::steps(const DriveSummary& drive) const
{
    std::string detected;
    if (drive.kind == DriveSummary::Kind::sdCard || !drive.link) {
        detected = formatted("Detected: %@", {drive.connectionWord()});
    } else {
        detected = formatted("Detected: %@ \u00b7 %@", {drive.connectionWord(), withoutUSBWord(*drive.link)});
    }
    if (!usbFlow) {
        return {detected,
                tier == Tier::limited ? text("Reading what macOS shares about it") : text("Reading health data"),
                text("Done. Nothing was written to the drive.")};
    }
    std::vector<std::string> lines{detected};
    // The loop keeps the returned list alive until it ends, so the titles can be moved out of it.
    for (auto& title : usbSteps()) lines.push_back(std::move(title));
    switch (lastStep()) {
    case 1: lines.push_back(text("Stopped. Nothing was written to the drive.")); break;
    case 2: lines.push_back(text("Cancelled. Nothing was written to the drive.")); break;
    default: lines.push_back(text("Done. Nothing was written to the drive.")); break;
    }
    return lines;
}

std::string ArrivalProgress::factsLine(const DriveSummary& drive, const std::optional<std::string>& extra)
{
    std::vector<std::string> facts;
    // The model is left out when it would only repeat the name, and for a limited drive.
    if (drive.tier != Tier::limited && !drive.model.empty() && drive.model != drive.name) facts.push_back(drive.model);
    facts.push_back(capacity(drive));
    if (drive.lifeLeft) facts.push_back(formatted("%@ life left", {DriveKit::LocalFormat::percent(*drive.lifeLeft)}));
    if (drive.forecast) facts.push_back(drive.forecast->text());
    if (extra) facts.push_back(*extra);
    return Support::PieceLine::joined(facts);
}

std::string ArrivalProgress::facts(const DriveSummary& drive, bool usbCapable) const
{
    switch (stage()) {
    case stopped: return formatted("%@ \u00b7 health not read", {capacity(drive)});
    case readingUSB: return text("Checking its health. It's unavailable for a few seconds.");
    case reading: return text("Checking its health\u2026");
    default: break;
    }
    std::optional<std::string> extra;
    // The first reason that applies is the one shown. An offered check comes first, then the
    // obstacles of the enclosure and the RAID set, and the system requirement is named only when
    // none of these holds.
    if (drive.tier == Tier::limited && drive.kind == DriveSummary::Kind::usb) {
        if (checkOffered()) extra = text("check its health over USB");
        else if (drive.usbNVMeBridge.value_or(false)) extra = text("NVMe enclosure, health not readable over USB");
        else if (drive.raid || drive.isRAIDMember) extra = text("in a RAID set, not checked over USB");
        else if (usbCapable) extra = text("health not read");
        else extra = text("health over USB needs macOS 27");
    }
    return factsLine(drive, extra);
}

std::string ArrivalProgress::dismissLabel(int seconds)
{
    // The number that selects the plural form is unsigned, so it is held at 0 or above before the
    // cast.
    return formattedPlural("Dismiss, closes in %lld seconds", static_cast<std::uint64_t>(std::max(seconds, 0)),
                           {static_cast<std::int64_t>(seconds)});
}

DriveSummary ArrivalProgress::liveDrive(const DriveSummary& drive, const std::vector<DriveSummary>& drives)
{
    if (auto listed = DriveSummary::listedAs(drives, drive.listKey())) return std::move(*listed);
    return drive;
}

bool ArrivalProgress::readEnded(const std::optional<USBReadState>& from, const std::optional<USBReadState>& to,
                                bool usbFlow)
{
    // Going from reading to none or to a problem is an end; going from reading to returning is
    // not, nor is a problem that appears where no state was set before.
    return usbFlow && from.has_value() && (!to || std::holds_alternative<CheckProblem>(*to));
}

} // namespace Pelloran
