#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/state/widgetmodel/WidgetStat.h"
#include "Pelloran/views/widgetviews/WidgetEnvironment.h"
#include "Pelloran/views/widgetviews/WidgetText.h"

#include <QtWidgets/QWidget>

#include <optional>

namespace Pelloran {

// The text a stat row or cell shows for a reading: its one-phrase text, or
// the em dash when the drive does not report the stat.
std::string statValueText(const std::optional<StatReading>& reading);

// The small widget's one large figure: the stat's caption with the logo
// mark, the number drawn large with its unit small beside it (both shrink
// together to half before they are cut), and the note under it ("Not
// reported" when the drive does not report the stat).
class BigStat : public QWidget {
public:
    BigStat(WidgetStat stat, const DriveSummary& drive, const WidgetEnvironment& environment, QWidget* parent = nullptr);
    const std::optional<StatReading>& reading() const { return reading_; }

private:
    std::optional<StatReading> reading_;
};

// One stat as a line: the caption on the left and the value on the right. The
// value gives way first, shrinking to three quarters; a value still too wide
// then takes width from the caption, which is cut, so that a figure is never
// cut while its caption stands whole.
class StatRow : public QWidget {
public:
    StatRow(WidgetStat stat, const DriveSummary& drive, const WidgetEnvironment& environment, QWidget* parent = nullptr);
    const QString& caption() const { return caption_; }
    const QString& value() const { return value_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    QString value_;
    WidgetTextStyle captionStyle_;
    WidgetTextStyle valueStyle_;
};

// One stat as a cell: the caption over the value, taking all the width it is offered.
class StatCell : public QWidget {
public:
    StatCell(WidgetStat stat, const DriveSummary& drive, const WidgetEnvironment& environment, QWidget* parent = nullptr);
    const QString& value() const { return value_; }

private:
    QString value_;
};

} // namespace Pelloran
