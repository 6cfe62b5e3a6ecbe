#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/state/store/StoreTypes.h"
#include "Support/Clock.h"

#include <optional>
#include <string>

// The tray panel's texts that depend on the drives and the time: pure
// functions of their arguments and the current language and locale.
namespace Pelloran::PanelWording {

// When the drives were last read, inside "3 drives · checked %@": "just now"
// before the first read and for anything under a minute ago (a reading in the
// future included), else the relative phrase ("5 minutes ago").
std::string checkedPhrase(const std::optional<Support::Date>& lastRefresh, Support::Date now);

// The line under the computer's own disk: "88% life left · 5–9 years left",
// each part only when the drive has it; the span never breaks at its dash.
// Empty with neither.
std::string ownDriveLine(const DriveSummary& drive);

// A drive row's usual line: "USB · 91% life left", "Thunderbolt · Watch".
std::string rowLine(const DriveSummary& drive);

// A fact's value: the byte count in the system's style, digits for zero.
std::string factValue(std::uint64_t bytes);

// A live speed in whole megabytes a second, truncated, in the locale's
// digits; a speed that is no finite number (or below zero) shows as "—".
std::string speedFigure(double bytesPerSecond);

// The eject button's help and its name for screen readers: a RAID member's
// name the whole set, as ejecting it ejects the set.
std::string ejectHelp(const DriveSummary& drive);
std::string ejectLabel(const DriveSummary& drive);

// The row is dimmed: the drive was just ejected, is being mounted again or
// could not be, or (without such a state, or while ejecting or refused) it
// is an external drive with volumes, none of them mounted.
bool dimmed(const DriveSummary& drive, const std::optional<EjectState>& state);

} // namespace Pelloran::PanelWording
