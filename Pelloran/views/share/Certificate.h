#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/views/share/DocLayout.h"
#include "Pelloran/rules/sharemodel/ShareContext.h"

#include <QtWidgets/QWidget>

#include <optional>
#include <string>
#include <utility>

namespace Pelloran {

// The Health report's preview on the Report page: an always-dark card with
// the report's heading, the score and signal bars, the verdict, the drive,
// its serial (whole only when the share panel says so), the key figures with
// the forecast, and when it was checked.
namespace Certificate {

// The forecast figure the card adds to the key figures; none for a limited drive without a forecast.
std::optional<std::pair<std::string, std::string>> forecastFigure(const DriveSummary& drive);
// The footer line: "Checked …" or "Not checked yet", then " · Pelloran " and the version.
std::string footerLine(const ShareContext& context);
DocViewPtr make(const DriveSummary& drive, const ShareContext& context);

} // namespace Certificate

// A document view shown in a window at a fixed width.
class DocWidget : public QWidget {
public:
    DocWidget(DocViewPtr view, double width, QWidget* parent = nullptr);
    void setView(DocViewPtr view);
    const DocViewPtr& view() const { return view_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DocViewPtr view_;
    double width_;
};

} // namespace Pelloran
