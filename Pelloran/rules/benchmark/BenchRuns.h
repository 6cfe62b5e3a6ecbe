#pragma once

#include "Support/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// The test index every part of the benchmark shares.
namespace BenchTest {
inline constexpr int sequentialRead = 0;
inline constexpr int sequentialWrite = 1;
inline constexpr int randomRead = 2;  // 4 KiB blocks
inline constexpr int randomWrite = 3; // 4 KiB blocks
} // namespace BenchTest

namespace Bench {
// The order in which one run executes the tests: the sequential write first,
// so the read-back and the random tests have a whole file to read.
inline constexpr std::array<int, 4> order{BenchTest::sequentialWrite, BenchTest::sequentialRead, BenchTest::randomRead,
                                          BenchTest::randomWrite};
inline constexpr int runCount = 3;
} // namespace Bench

// The result of one benchmark: one speed in MB/s (10^6 bytes per second) per
// test and finished run, list i holding test i's speeds in run order.
struct BenchRuns {
    std::array<std::vector<double>, 4> samples;

    // Appends list i of the argument to list i; more than four lists is a caller's error.
    static BenchRuns fromLists(const std::vector<std::vector<double>>& lists);

    // The mean of a test's speeds; 0 for an empty list or a test outside 0…3.
    double average(int test) const;
    // How far the runs disagree: the largest (max − min) / mean over the lists
    // with two or more values and a positive mean, as a whole percent; nothing
    // when no list qualifies or they agree within 10 %.
    std::optional<int> spread() const;

    // {"samples": [[…], […], […], […]}. A speed that is not a finite number is
    // written as 0, so the record always reads back.
    nlohmann::json toJson() const;
    // Needs "samples" with exactly four lists of numbers.
    static Support::Result<BenchRuns, std::string> fromJson(const nlohmann::json& json);

    bool operator==(const BenchRuns&) const = default;
};

} // namespace Pelloran
