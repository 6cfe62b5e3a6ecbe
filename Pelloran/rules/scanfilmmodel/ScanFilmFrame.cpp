/*
 * Turns one film frame into its JSON object, leaving out the keys of parts that hold nothing.
 * Numbers pass through filmNumber, which picks the integer or the fractional form; text and counts
 * go in as they are.
 */
#include "Pelloran/rules/scanfilmmodel/ScanFilmFrame.h"

#include "Support/Numbers.h"

#include <cmath>

namespace Pelloran {

nlohmann::json filmNumber(double value)
{
    // Whole values up to 2^53 are exact as integers too.
    constexpr double exact = 9007199254740992.0;
    // 63.0 passes and goes out as 63, 63.5 fails the trunc test; the bound also keeps the cast
    // within what an int64 can hold.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) <= exact) {
        return static_cast<std::int64_t>(value);
    }
    return Support::Numbers::finite(value);
}

nlohmann::json filmNumbers(const std::vector<double>& values)
{
    nlohmann::json list = nlohmann::json::array();
    for (const double value : values) list.push_back(filmNumber(value));
    return list;
}

// 2.00006 becomes 20000.6, then 20001, then 2.0001.
double roundedToFour(double value) { return Support::Numbers::roundHalfAwayFromZero(value * 10000) / 10000; }

nlohmann::json ScanFilmFrame::toJson() const
{
    nlohmann::json object{{"f", f}, {"t", filmNumber(t)}, {"reads", reads}, {"pct", pct}};
    const auto lists = [](const std::vector<std::vector<double>>& values) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& list : values) out.push_back(filmNumbers(list));
        return out;
    };
    if (dock) object["dock"] = *dock;
    // A list that is set but empty still gets its key, as [].
    if (head) object["head"] = filmNumbers(*head);
    if (bolts) object["bolts"] = lists(*bolts);
    if (thrown) object["thrown"] = lists(*thrown);
    if (problems) object["problems"] = lists(*problems);
    if (landed) object["landed"] = *landed;
    if (falcon) object["falcon"] = *falcon;
    return object;
}

} // namespace Pelloran
