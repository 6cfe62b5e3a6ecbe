#include "Pelloran/rules/healthdata/Readout.h"
#include "Pelloran/rules/healthdata/ReadoutText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// The readers of numbers in a drive's health-log values, on any bytes: the
// number in a text is never negative, a value read as a counter gives a
// count only for digits with grouping marks (never for a text with a Latin
// letter, always for plain digits), the split into value and unit keeps every
// byte after the split, and the readout of a drive whose log holds the text
// is built whole.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Pelloran::ReadoutText;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto number = ReadoutText::number(text); number && *number < 0) std::abort();

    const auto split = ReadoutText::valueAndUnit(text);
    if (split.unit.size() > text.size() || text.compare(text.size() - split.unit.size(), split.unit.size(), split.unit) != 0) {
        std::abort();
    }

    const std::vector<Pelloran::DriveSummary::Field> log{{"Read errors", text, "", std::string("Read errors")},
                                                         {"Available spare threshold", text, "", std::string("Available spare threshold")}};
    const auto counted = ReadoutText::count(Pelloran::InsightRow::readErrors, log);
    // A count is read from digits (of any script, as a locale writes them)
    // with at most grouping marks: never from a text holding a Latin letter.
    // Plain ASCII digits that fit in 64 bits are always read.
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // Leading zeros do not make a counter too long to read: "0000…1000" is 1000.
    std::string_view significant = digits;
    while (significant.size() > 1 && significant.front() == '0') significant.remove_prefix(1);
    const bool plain = !digits.empty() && significant.size() <= 19 &&
                       digits.find_first_not_of("0123456789") == std::string_view::npos;
    const bool lettered = text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") != std::string::npos;
    if (counted && lettered) std::abort();
    if (plain && !counted) std::abort();

    Pelloran::DriveSummary drive;
    drive.kind = Pelloran::DriveSummary::Kind::thunderbolt;
    drive.tier = Pelloran::Tier::healthy;
    drive.spare = 50;
    drive.healthLog = log;
    Pelloran::Readout::Facts facts;
    if (Pelloran::Readout::cells(drive, facts).size() != 6) std::abort();
    drive.tier = Pelloran::Tier::limited;
    if (Pelloran::Readout::cells(drive, facts).size() != 6) std::abort();
    return 0;
}
