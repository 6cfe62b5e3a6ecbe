#pragma once

#include "Pelloran/rules/benchmark/SavedBenchmark.h"
#include "Support/IsoDate.h"

#include <functional>

class QWidget;

namespace Pelloran {

// What the benchmark views ask of their host.
struct BenchViewHooks {
    // The current time, for the finish clock (wall time, as the model's ranAt).
    std::function<Support::Date()> now;
    // The Share control of a result that can be shared; left empty where
    // sharing is not offered: the result then shows no Share control.
    std::function<QWidget*(const SavedBenchmark&, QWidget* parent)> shareControl;
    // Spoken by screen readers as a benchmark finishes.
    std::function<void(const std::string&)> announce;
};

} // namespace Pelloran
