#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/views/share/SharePanel.h"
#include "Pelloran/rules/sharemodel/ShareContext.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace Pelloran {

class DocWidget;
class TextBlock;

// The Health report page of one drive: the report's preview card and,
// beside it, the ways to share it (PDF or JSON) and what it holds. The page
// makes no document itself: the share panel makes the file when asked.
class ReportPage : public QWidget {
public:
    // The context of a drive as the app knows it now (readings, last refresh, benchmark, scan).
    using ContextFor = std::function<ShareContext(const DriveSummary&)>;

    ReportPage(DriveSummary drive, ContextFor contextFor, ColorScheme scheme, ShareActions actions = ShareActions::host(),
               QWidget* parent = nullptr);

    const DriveSummary& drive() const { return drive_; }
    // A new value of the drive (or of what is known of it) redraws the page.
    void setDrive(DriveSummary drive);
    SharePanel* sharePanel() const { return panel_; }
    DocWidget* certificate() const { return certificate_; }
    const ShareOptions& options() const { return *options_; }

private:
    ShareContext context() const;
    void refresh();

    DriveSummary drive_;
    ContextFor contextFor_;
    ColorScheme scheme_;
    std::shared_ptr<ShareOptions> options_;
    DocWidget* certificate_ = nullptr;
    SharePanel* panel_ = nullptr;
    TextBlock* contents_ = nullptr;
};

} // namespace Pelloran
