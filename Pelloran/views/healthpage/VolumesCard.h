#pragma once

#include "Pelloran/rules/healthdata/HealthDataModel.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/model/DriveSummary.h"

#include <QtWidgets/QWidget>

#include <cstdint>
#include <vector>

namespace Pelloran {

// One volume of the card: its name and kind in a 210-pt column, a rail of
// how full it is and its free space in a 170-pt column (orange when low),
// under a hairline.
class VolumeRowView : public QWidget {
public:
    VolumeRowView(HealthDataModel::VolumeRow row, const Palette& palette, QWidget* parent = nullptr);

    const HealthDataModel::VolumeRow& row() const { return row_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HealthDataModel::VolumeRow row_;
    Palette palette_;
};

// The volumes of a drive on the overview: a row per volume with how full it
// is, and under a drive holding a backup volume the note on why a full one
// is normal. `lowSpacePercent` is the low-space threshold in use.
class VolumesCard : public CardSurface {
public:
    VolumesCard(const DriveSummary& drive, std::int64_t lowSpacePercent, ColorScheme scheme, QWidget* parent = nullptr);

    std::vector<VolumeRowView*> rows() const { return rows_; }

private:
    std::vector<VolumeRowView*> rows_;
};

} // namespace Pelloran
