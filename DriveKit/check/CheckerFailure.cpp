/*
 * Turns what stopped a check into the sentence shown to the user: a Failure builds its own from
 * its kind and the text or reasons it carries, and any other Error alternative supplies its own
 * description.
 */
#include "DriveKit/check/Checker.h"

#include "DriveKit/text/DriveKitText.h"

namespace DriveKit {

std::string Checker::Failure::description() const
{
    switch (kind_) {
    case Kind::unsafe: {
        std::string reasons;
        const std::string separator = DriveKit::text(", and ");
        for (const auto& reason : reasons_) {
            // Tests the joined text, so the first reason gets no separator: untranslated, A and B
            // give "A, and B".
            if (!reasons.empty()) reasons += separator;
            reasons += reason;
        }
        return formatted("Pelloran won't take over this drive because %@.", {reasons});
    }
    case Kind::unsupported: return text_;
    case Kind::busy:
        // The same in every language: the holders are process names and paths.
        return Support::formatText(
            fixedText("macOS couldn't unmount the drive because something is using it:\n  %@\nClose those files or "
                      "windows (or `cd` out of the drive in Terminal) and try again. Or run `pelloran watch` and plug "
                      "the drive in again: it's checked before it mounts."),
            {text_}, Support::Locale::english());
    case Kind::backupRunning: return DriveKit::text("A Time Machine backup is running. Try again when it finishes.");
    }
    return text_;
}

std::string Checker::describe(const Error& error)
{
    // Compiles only while each alternative of Error has a description(), so a type added to the
    // variant needs one too.
    return std::visit([](const auto& failure) { return failure.description(); }, error);
}

} // namespace DriveKit
