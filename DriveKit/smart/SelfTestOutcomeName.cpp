/*
 * Translates self-test outcomes to and from fixed, untranslated names. Both directions search one
 * table, so a name written by one is understood by the other. A new outcome needs a row there, and
 * the array's size must grow with it.
 */
#include "DriveKit/smart/SelfTestOutcomeName.h"

#include <array>
#include <utility>

namespace DriveKit::SelfTest {

namespace {

// The outcomes in their declared order, with the name each is written as.
constexpr std::array<std::pair<Outcome, std::string_view>, 11> outcomeNames{{
    {Outcome::passed, "passed"},
    {Outcome::abortedByHost, "abortedByHost"},
    {Outcome::interruptedByReset, "interruptedByReset"},
    {Outcome::fatalError, "fatalError"},
    {Outcome::unknownFailure, "unknownFailure"},
    {Outcome::electricalFailure, "electricalFailure"},
    {Outcome::servoFailure, "servoFailure"},
    {Outcome::readFailure, "readFailure"},
    {Outcome::handlingDamage, "handlingDamage"},
    {Outcome::inProgress, "inProgress"},
    {Outcome::unknown, "unknown"},
}};

} // namespace

std::string_view outcomeName(Outcome outcome)
{
    for (const auto& [candidate, name] : outcomeNames) {
        if (candidate == outcome) return name;
    }
    // An outcome without a row is written as "unknown", so reading it back gives Outcome::unknown.
    return "unknown";
}

// The match is exact and case-sensitive. Unlike outcomeName, it has no fallback, so callers can
// tell bad text from a real "unknown".
std::optional<Outcome> outcomeNamed(std::string_view name)
{
    for (const auto& [candidate, candidateName] : outcomeNames) {
        if (candidateName == name) return candidate;
    }
    return std::nullopt;
}

} // namespace DriveKit::SelfTest
