#pragma once

#include "DriveKit/writes/Calendar.h"
#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/Reading.h"
#include "Pelloran/rules/trends/ForecastFigures.h"
#include "Support/Clock.h"

#include <QtWidgets/QWidget>

#include <memory>
#include <string>
#include <vector>

namespace Pelloran {

class ForecastChart;
class TextBlock;
class WhatIf;

// What the page shows, taken afresh from the store each time it is built.
struct ForecastInput {
    DriveSummary drive;
    std::vector<Reading> rows; // the drive's stored readings
    Support::Date now{};
};

// The Forecast page of one drive: how long its rated endurance lasts at the
// rate it is written, as a headline with the line on how it was estimated
// and a confidence badge, the chart of life used against the calendar, and
// the what-if slider that shows how much longer it would last with up to
// 60 % less written. The slider's value is the page's only state: it
// stays while new readings come in (`setInput`) and starts at 0 on a new page.
class ForecastPage : public QWidget {
public:
    ForecastPage(ForecastInput input, ColorScheme scheme, std::shared_ptr<const DriveKit::Calendar> calendar,
                 const Support::Clock& clock, QWidget* parent = nullptr);

    const DriveSummary& drive() const { return drive_; }
    void setInput(ForecastInput input);

    double writeLess() const { return writeLess_; }
    // As the slider would: the label, the headline, the fan and the gain follow.
    void setWriteLess(double value);

    const ForecastBasis& basis() const { return basis_; }
    const WhatIfFigures& figures() const { return figures_; }
    // The headline as drawn now (its numbers count to a new value along the slow spring).
    std::string shownHeadline() const;
    ForecastChart* chart() const { return chart_; }
    // The slider; none for a drive without a forecast.
    WhatIf* whatIf() const { return whatIf_; }

    // The page area's width inside its padding: the main window lays a page out at its hint.
    QSize sizeHint() const override;

private:
    class Headline;
    class Badge;

    void build();

    ColorScheme scheme_;
    Palette palette_;
    std::shared_ptr<const DriveKit::Calendar> calendar_;
    const Support::Clock& clock_;
    DriveSummary drive_;
    double writeLess_ = 0;
    ForecastBasis basis_;
    WhatIfFigures figures_;

    QWidget* body_ = nullptr;
    TextBlock* label_ = nullptr;
    Headline* headline_ = nullptr;
    ForecastChart* chart_ = nullptr;
    WhatIf* whatIf_ = nullptr;
};

} // namespace Pelloran
