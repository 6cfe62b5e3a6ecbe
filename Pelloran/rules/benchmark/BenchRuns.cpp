/*
 * Holds the speeds of a benchmark as four lists and derives from them the mean per test, the
 * disagreement between runs and a JSON form. Each list is judged by itself, so lists may be empty
 * or differ in length. Reading JSON checks the shape before any value is used and gives either
 * complete runs or an error text.
 */
#include "Pelloran/rules/benchmark/BenchRuns.h"

#include "Support/Numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Pelloran {

BenchRuns BenchRuns::fromLists(const std::vector<std::vector<double>>& lists)
{
    BenchRuns runs;
    for (std::size_t i = 0; i < lists.size() && i < runs.samples.size(); ++i) {
        runs.samples[i].insert(runs.samples[i].end(), lists[i].begin(), lists[i].end());
    }
    return runs;
}

double BenchRuns::average(int test) const
{
    if (test < 0 || test > 3) return 0;
    const auto& list = samples[static_cast<std::size_t>(test)];
    if (list.empty()) return 0;
    return std::accumulate(list.begin(), list.end(), 0.0) / static_cast<double>(list.size());
}

std::optional<int> BenchRuns::spread() const
{
    double largest = 0;
    bool found = false;
    for (const auto& list : samples) {
        // One speed cannot disagree with itself, so a test needs two finished runs to count.
        if (list.size() < 2) continue;
        const double mean = std::accumulate(list.begin(), list.end(), 0.0) / static_cast<double>(list.size());
        // Written as a negation so that a NaN mean is skipped along with zero and negative ones.
        if (!(mean > 0)) continue;
        const auto [low, high] = std::minmax_element(list.begin(), list.end());
        const double ratio = (*high - *low) / mean;
        if (!found || ratio > largest) largest = ratio;
        found = true;
    }
    // Speeds of 400, 440 and 480 have a mean of 440 and a range of 80, a ratio of 0.18, reported
    // as 18. A ratio of exactly 0.1 still counts as agreement.
    if (!found || !(largest > 0.1)) return std::nullopt;
    const auto percent = Support::Numbers::checkedIntegral<int>(Support::Numbers::roundHalfAwayFromZero(largest * 100));
    if (!percent) return std::nullopt; // only a list of non-finite speeds gets here
    return *percent;
}

nlohmann::json BenchRuns::toJson() const
{
    auto lists = nlohmann::json::array();
    for (const auto& list : samples) {
        auto values = nlohmann::json::array();
        // The JSON library writes NaN and infinity as null, which fromJson would refuse as a
        // non-number.
        for (const double value : list) values.push_back(std::isfinite(value) ? value : 0.0);
        lists.push_back(std::move(values));
    }
    return nlohmann::json{{"samples", std::move(lists)}};
}

Support::Result<BenchRuns, std::string> BenchRuns::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) return Support::failure(std::string("runs: not an object"));
    const auto found = json.find("samples");
    if (found == json.end()) return Support::failure(std::string("runs: no samples"));
    if (!found->is_array() || found->size() != 4) {
        return Support::failure(std::string("runs: samples is not a list of four lists"));
    }
    BenchRuns runs;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& list = (*found)[i];
        if (!list.is_array()) return Support::failure("runs: samples " + std::to_string(i) + " is not a list");
        // Integers are accepted too and become doubles; the number of speeds in a list is not
        // checked.
        for (const auto& value : list) {
            if (!value.is_number()) return Support::failure("runs: samples " + std::to_string(i) + " holds a non-number");
            runs.samples[i].push_back(value.get<double>());
        }
    }
    return runs;
}

} // namespace Pelloran
