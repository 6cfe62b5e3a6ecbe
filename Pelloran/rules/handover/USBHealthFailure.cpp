/*
 * Puts a failed hand-over run into words for the user. A free function tells the two alternatives
 * of the error apart: the run's own failure builds its sentence here, and a drive library error
 * goes to the library's description. An unmount failure wraps the sentence of the outcome it
 * carries, so wording by outcome stays in one place.
 */
#include "Pelloran/rules/handover/USBHealthFailure.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <fmt/format.h>

namespace Pelloran::USBHealth {

std::string UnmountOutcome::message() const
{
    switch (kind) {
    case Kind::busy:
        if (text && !text->empty()) return *text;
        return Pelloran::text("Something is still using this drive. Close any files or windows on it, then try again.");
    case Kind::refused:
        // Clearing the lowest bit lets F8DA0008 and F8DA0009 both match. The test comes before the
        // system's own reason, so that reason is not shown for these two codes.
        if ((code & ~1u) == 0xF8DA0008u) return Pelloran::text("macOS didn't let Pelloran eject this drive. Eject it in Finder.");
        if (text && !text->empty()) return *text + ".";
        return Pelloran::text("The drive couldn't be ejected.");
    case Kind::noAnswer: return Pelloran::text("macOS didn't answer in time. Try again.");
    }
    return {};
}

std::string Failure::description() const
{
    switch (kind_) {
    case Kind::unmount: {
        std::string sentence = Pelloran::formatted("Couldn't unmount the drive: %@", {outcome_.message()});
        // The code is filled in for a refusal only, so other outcomes get none; it reads as eight
        // upper-case hex digits, such as " (F8DA0008)".
        if (outcome_.kind == UnmountOutcome::Kind::refused) sentence += fmt::format(" ({:08X})", outcome_.code);
        return sentence;
    }
    case Kind::read: return text_;
    case Kind::unavailable: return Pelloran::text("Reading health over USB needs macOS 27.");
    case Kind::notAssigned:
        return Pelloran::text(
            "The drive wasn't given to Pelloran. Choose \u201CUse with Pelloran\u201D in the menu bar, then try again.");
    case Kind::cancelled: return Pelloran::text("usbHealth.cancelled");
    case Kind::unplugged: return Pelloran::text("The drive was unplugged.");
    }
    return {};
}

std::string describe(const Error& error)
{
    if (const auto* failure = std::get_if<Failure>(&error)) return failure->description();
    return DriveKit::Checker::describe(std::get<DriveKit::Checker::Error>(error));
}

bool isFailure(const Error& error, Failure::Kind kind)
{
    const auto* failure = std::get_if<Failure>(&error);
    return failure && failure->kind() == kind;
}

} // namespace Pelloran::USBHealth
