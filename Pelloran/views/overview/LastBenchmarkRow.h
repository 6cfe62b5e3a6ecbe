#pragma once

#include "Pelloran/rules/benchmark/BenchmarkModel.h"
#include "Pelloran/rules/benchmark/SavedBenchmark.h"
#include "Pelloran/rules/benchmark/LocalTime.h"
#include "Pelloran/views/kit/Palette.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <string>

namespace Pelloran {

// The Activity card's footer that recalls the drive's last benchmark while
// no benchmark is under way: when it ran, its best sequential speed, its
// share of the link's ceiling and the verdict's mark, under a hairline. The
// saved benchmark is judged again each time the row is built.
class LastBenchmarkRow : public QWidget {
public:
    // `shareControl` builds the button that shares the result; none: no button.
    LastBenchmarkRow(const SavedBenchmark& saved, const Palette& palette,
                     const std::function<QWidget*(const SavedBenchmark&, QWidget*)>& shareControl = {},
                     QWidget* parent = nullptr);

    // Whether the card shows the row: only while its benchmark is idle, for a
    // saved benchmark that measured something.
    static bool shows(const std::optional<SavedBenchmark>& saved, BenchmarkModel::Phase::Case phase);
    // "Last benchmark · Oct 7, 2026, 2:14 PM", in normal case (the view upper-cases it).
    static std::string header(const SavedBenchmark& saved, const TimeStyle& style = TimeStyle::current());
    // "1,598 MB/s sequential read, 94% of the link’s ceiling. Link maxed out."
    static std::string sentence(const SavedBenchmark& saved);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Palette palette_;
};

} // namespace Pelloran
