#pragma once

#include "Pelloran/views/writespages/UndefQtSlotsForWrites.h"

#include "DriveKit/health/LifeForecast.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/writesmodel/WritesRiver.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <optional>

namespace Pelloran {

// The list under the river: one row per stream in the river's order with
// its colour, name, share and bytes, and a rail against the busiest share.
// The picked row (the page's focused stream) is highlighted and opens to
// when it wrote the most, how fast it writes now and what the drive would
// gain without its writes. A click on a row picks its stream for the page.
class WritesList : public QWidget {
public:
    using Kind = WritesRiver::Kind;
    struct Input {
        WritesRiver river;
        std::map<Kind, QColor> colors;
        std::map<Kind, double> rates;
        std::optional<DriveKit::LifeForecast> forecast;
        std::optional<Kind> picked;
    };

    WritesList(const Input& input, ColorScheme scheme, std::function<void(const Kind&)> select, QWidget* parent = nullptr);
};

} // namespace Pelloran
