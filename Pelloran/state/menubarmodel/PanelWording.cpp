/*
 * Turns a drive summary, an eject state, a time or a number into the short texts of the panel, and
 * decides when a row is dimmed. The functions keep no state and don't call one another; the
 * DriveKit, Support and catalog helpers do the formatting. In checkedPhrase and speedFigure the
 * checks for a missing, negative or non-finite value come first, so the formatters get a real time
 * or a bounded number.
 */
#include "Pelloran/state/menubarmodel/PanelWording.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/model/CommonWording.h"
#include "Support/Locale.h"
#include "Support/NumberText.h"
#include "Support/Numbers.h"
#include "Support/PieceLine.h"
#include "Support/RelativeDateText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace Pelloran::PanelWording {

std::string checkedPhrase(const std::optional<Support::Date>& lastRefresh, Support::Date now)
{
    if (!lastRefresh) return text("just now");
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - *lastRefresh).count();
    // A last reading later than `now` gives a negative count and passes this test too; 59.9 s
    // truncates to 59, while 60 s goes on to the relative phrase.
    if (elapsed < 60) return text("just now");
    return Support::RelativeDateText::namedInSentence(*lastRefresh, now, Support::Locale::current());
}

std::string ownDriveLine(const DriveSummary& drive)
{
    std::string line;
    if (drive.lifeLeft) line = CommonWording::lifeLeft(*drive.lifeLeft);
    if (drive.forecast) {
        const std::string left = formatted("%@ left", {DriveKit::LocalFormat::unbrokenRange(drive.forecast->text())});
        line = Support::PieceLine::joined({line, left});
    }
    return line;
}

std::string rowLine(const DriveSummary& drive)
{
    return Support::PieceLine::joined({drive.connectionWord(), CommonWording::rowStatus(drive)});
}

std::string factValue(std::uint64_t bytes) { return DriveKit::HealthText::bytes(bytes); }

std::string speedFigure(double bytesPerSecond)
{
    // NaN needs the isfinite test: its comparison with 0 is false, so it would otherwise reach the
    // cast below.
    if (!std::isfinite(bytesPerSecond) || bytesPerSecond < 0) return "\u2014";
    const double megabytes = std::trunc(bytesPerSecond / 1'000'000);
    // Far beyond any drive, but a number a cast can hold.
    const double limit = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2);
    // The limit is half the maximum because the full maximum rounds up to 2^63 as a double, which
    // the cast cannot hold. At ordinary speeds only the truncation shows: 1,999,999 bytes a second
    // gives 1.
    return Support::NumberText::integer(static_cast<std::int64_t>(std::min(megabytes, limit)), Support::Locale::current());
}

std::string ejectHelp(const DriveSummary& drive)
{
    if (drive.raid) return CommonWording::raidMemberEjectHelp(drive.raid->setName, drive.raid->memberCount);
    return formatted("Eject %@", {drive.name});
}

std::string ejectLabel(const DriveSummary& drive)
{
    return formatted("Eject %@", {drive.raid ? drive.raid->setName : drive.name});
}

bool dimmed(const DriveSummary& drive, const std::optional<EjectState>& state)
{
    // The switch has no default, so a kind added later would fall to the mount test below, and
    // compilers can warn about the gap.
    if (state) {
        switch (state->kind) {
        case EjectState::Kind::ejected:
        case EjectState::Kind::mounting:
        case EjectState::Kind::mountFailed: return true;
        case EjectState::Kind::ejecting:
        case EjectState::Kind::refused: break;
        }
    }
    return drive.isNotMounted();
}

} // namespace Pelloran::PanelWording
