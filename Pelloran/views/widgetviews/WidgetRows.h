#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/RAIDGroup.h"
#include "Pelloran/views/widgetviews/WidgetEnvironment.h"
#include "Pelloran/views/widgetviews/WidgetLink.h"

#include <QtWidgets/QSpacerItem>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

class WidgetText;

// One row of the large widget's list: how the drive is connected, as a glyph
// in its tier's colour; its name over a one-line summary; its signal meter.
class WidgetDriveRow : public WidgetLink {
public:
    WidgetDriveRow(const DriveSummary& drive, const std::optional<std::string>& asOf, bool statusOnly,
                   const WidgetEnvironment& environment, QWidget* parent = nullptr);
    const std::string& line() const { return line_; }

private:
    std::string line_;
};

// A whole software RAID set as one row, drawn in its representative member's tier.
class WidgetRAIDRow : public WidgetLink {
public:
    WidgetRAIDRow(const RAIDGroup& group, bool statusOnly, const WidgetEnvironment& environment,
                  QWidget* parent = nullptr);
    const std::string& line() const { return line_; }

private:
    std::string line_;
};

// The large widget's list of the drives besides the one it features: drives
// outside RAID sets first, then one row per set, at most `limit` rows, and a
// "+ N more" line counting the rows left out. With row links on (only in the
// desktop widget) every row opens its drive in the application.
// Given less height than its rows take (lines of a script set taller, as
// Japanese or Arabic, above it), it shows the rows that fit whole and counts
// the others in the "more" line, rather than squeeze a row until its words
// are cut.
class DriveList : public QWidget {
public:
    // `asOf`: by a drive's row (its list key's text), the relative time of
    // figures read earlier. `linkKey`: the text a row's link names its drive
    // by (HealthEntry::linkKey, which tells it from the featured drive too);
    // none given: the text that names it alone among `drives`.
    DriveList(const std::vector<DriveSummary>& drives, std::int64_t limit, const std::map<std::string, std::string>& asOf,
              bool statusOnly, const WidgetEnvironment& environment, QWidget* parent = nullptr,
              std::function<std::string(const DriveSummary&)> linkKey = {});

    // The rows made, up to the limit; those the height left room for are shown.
    const std::vector<WidgetLink*>& rows() const { return rows_; }
    // How many drives and sets the list leaves out; 0 without a "more" line.
    std::int64_t moreCount() const { return more_; }

    // Every row up to the limit, and the "more" line when some are left out.
    QSize sizeHint() const override;
    // The "more" line alone.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The height the first `count` rows take, with the "more" line when they leave some out.
    int heightFor(std::size_t count) const;
    void showRows(std::size_t count);

    std::vector<WidgetLink*> rows_;
    WidgetText* moreLine_ = nullptr;
    QSpacerItem* gap_ = nullptr;
    std::int64_t total_ = 0;
    std::int64_t more_ = 0;
    std::size_t shown_ = 0;
};

} // namespace Pelloran
