#pragma once

#include "Pelloran/rules/healthdata/HealthDataModel.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/model/DriveSummary.h"

#include <QtWidgets/QWidget>

#include <optional>
#include <vector>

namespace Pelloran {

// The titled card of the Health data page: a heading (13 pt, semibold) over
// the content, padded 20 pt at the sides and 18 pt at the top and bottom.
class HealthPanel : public CardSurface {
public:
    // Takes the content; the title comes localised and is shown verbatim.
    HealthPanel(const QString& title, QWidget* content, ColorScheme scheme, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

private:
    QWidget* content_;
};

// "Drive information": the drive's general rows in two columns of label and
// value, the values selectable.
HealthPanel* makeDriveInformationPanel(const DriveSummary& drive, ColorScheme scheme, QWidget* parent = nullptr);

// The counts of the Problems card and the time above the warning temperature, painted.
class ProblemsBody : public QWidget {
public:
    ProblemsBody(const DriveInsight& insight, ColorScheme scheme, QWidget* parent = nullptr);

    const HealthDataModel::ProblemsContent& content() const { return content_; }
    // The colour a cell's count is drawn in, and the minutes text's.
    QColor countColor(std::size_t cell) const;
    QColor minutesColor() const;

    // Where a column stands in a body `width` wide, and the caption over its
    // figure. Each count column is at least 104 pt wide, wider where its
    // figure or the longest word of its caption needs it, and as wide as its
    // whole caption while the row has room; the time above the warning
    // temperature takes the rest. A caption wraps by words inside its column.
    struct Column {
        double x = 0;
        double width = 0;
        QString caption;
        QString figure;
    };
    std::vector<Column> columns(double width) const;
    // Captions stand on one top line, figures on one baseline under the tallest.
    double captionsHeight(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HealthDataModel::ProblemsContent content_;
    ColorScheme scheme_;
    Palette palette_;
};

// "Problems": how many indicators fail, warn, are worth watching or are fine.
HealthPanel* makeProblemsPanel(const DriveInsight& insight, ColorScheme scheme, QWidget* parent = nullptr);

// One rated indicator: label and note, value, level lights with the
// percentage when it has a health figure, and the status word in its colour.
class IndicatorRowView : public QWidget {
public:
    IndicatorRowView(DriveInsight::Indicator indicator, ColorScheme scheme, QWidget* parent = nullptr);

    const DriveInsight::Indicator& indicator() const { return indicator_; }
    QColor statusColor() const;
    // The lit colour of the level lights; none: ink.
    std::optional<QColor> hotColor() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double labelWidth(double width) const;

    DriveInsight::Indicator indicator_;
    ColorScheme scheme_;
    Palette palette_;
};

// "Health indicators": one row per indicator, in order.
HealthPanel* makeIndicatorsPanel(const std::vector<DriveInsight::Indicator>& indicators, ColorScheme scheme,
                                 QWidget* parent = nullptr);

// One row of the health log: its number, the field with its note, the value.
class LogRowView : public QWidget {
public:
    LogRowView(std::size_t offset, DriveSummary::Field field, const Palette& palette, QWidget* parent = nullptr);

    const QString& number() const { return number_; }
    const DriveSummary::Field& field() const { return field_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double valueWidth(double width) const;

    QString number_;
    DriveSummary::Field field_;
    Palette palette_;
};

// The drive's own health log as a numbered table of field, note and value,
// on a card without a title.
class HealthLogPanel : public CardSurface {
public:
    HealthLogPanel(const std::vector<DriveSummary::Field>& fields, ColorScheme scheme, QWidget* parent = nullptr);

    std::vector<LogRowView*> rows() const { return rows_; }

private:
    std::vector<LogRowView*> rows_;
};

} // namespace Pelloran
