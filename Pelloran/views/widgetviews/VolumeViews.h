#pragma once

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/state/widgetmodel/VolumeBar.h"
#include "Pelloran/views/widgetviews/WidgetEnvironment.h"

#include <QtWidgets/QWidget>

#include <vector>

namespace Pelloran {

// A thin rail filled to the used share, with a tick at the fill's end; orange
// when the volume is low on space. At least 24 points wide, 8 high.
class VolumeRail : public QWidget {
public:
    VolumeRail(double fraction, bool warn, const Palette& palette, QWidget* parent = nullptr);
    double fraction() const { return fraction_; }

    QSize sizeHint() const override { return QSize(24, 8); }
    QSize minimumSizeHint() const override { return QSize(24, 8); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
    bool warn_;
    Palette palette_;
};

// One volume's bar: its name (with a "TIME MACHINE" tag on a backup) over the
// rail and the free space, read by screen readers as one element.
class VolumeBarRow : public QWidget {
public:
    VolumeBarRow(const VolumeBar& bar, const Palette& palette, QWidget* parent = nullptr);
};

// A grid of volume bars: at most `limit` places in rows of `columns`, the
// last place counting the bars left out when `moreInLastPlace`; "No volumes
// mounted" without any bar. Every column keeps the same width.
class VolumeBars : public QWidget {
public:
    VolumeBars(const std::vector<VolumeBar>& bars, std::int64_t limit, int columns, bool moreInLastPlace,
               const Palette& palette, QWidget* parent = nullptr);
    const std::vector<VolumeCell>& cells() const { return cells_; }

private:
    std::vector<VolumeCell> cells_;
};

// The small widget's Volumes stat: a caption row ("VOLUMES" and the logo mark,
// or the count of bars that do not fit) over at most two bars.
class SmallVolumes : public QWidget {
public:
    SmallVolumes(const DriveSummary& drive, std::int64_t lowPercent, const Palette& palette, QWidget* parent = nullptr);
    std::int64_t hiddenCount() const { return hidden_; }

private:
    std::int64_t hidden_ = 0;
};

} // namespace Pelloran
