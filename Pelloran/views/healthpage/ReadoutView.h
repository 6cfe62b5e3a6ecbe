#pragma once

#include "Pelloran/rules/healthdata/Readout.h"
#include "Pelloran/views/healthpage/PopoverFrame.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/Palette.h"

#include <QtWidgets/QAbstractButton>

#include <optional>
#include <vector>

class QPainter;

namespace Pelloran {

// The level lights: 16 segments 3 pt wide and 10 pt high, 2 pt apart; the lit
// ones in the hot colour (ink without one), the others in the faint ink.
inline constexpr double ledsWidth = Readout::ledSegments * 3 + (Readout::ledSegments - 1) * 2;
void paintLEDs(QPainter& painter, const QPointF& topLeft, double fraction, const Palette& palette,
               const std::optional<QColor>& hot);

// A small ⓘ that toggles an explanation above it.
class InfoButton : public QAbstractButton {
public:
    // `side` is the symbol's size in points; the button is `frame` points square.
    InfoButton(double symbolPoints, double frame, const Palette& palette, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the symbol is drawn, centred in the button.
    QRectF symbolSquare() const;

    double symbolPoints_;
    double frame_;
    Palette palette_;
};

// The explanation behind a readout cell's ⓘ: the cell's caption over its
// explanation, 270 pt wide.
PopoverFrame* makeInfoPopover(const QString& title, const QString& text, const Palette& palette, QWidget* anchor);

// One cell of the readout: its caption (with an orange triangle when the
// figure is a cause for concern, and its ⓘ), the figure and its unit, the
// note under them with the level lights. Painted; the ⓘ is its one child.
class ReadoutCellView : public QWidget {
public:
    ReadoutCellView(Readout::Cell cell, bool flagged, bool trailingRule, bool bottomRule, const Palette& palette,
                    QWidget* parent = nullptr);

    const Readout::Cell& cell() const { return cell_; }
    bool flagged() const { return flagged_; }
    InfoButton* infoButton() const { return info_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double footWidth(double width) const;

    Readout::Cell cell_;
    bool flagged_;
    bool trailingRule_;
    bool bottomRule_;
    Palette palette_;
    InfoButton* info_ = nullptr;
};

// The readout of a drive: two rows of three cells on a card, the cells
// sharing the width, a hairline between the cells of a row and under the first row.
class ReadoutView : public CardSurface {
public:
    ReadoutView(const DriveSummary& drive, const Readout::Facts& facts, ColorScheme scheme, QWidget* parent = nullptr);

    std::vector<ReadoutCellView*> cellViews() const { return cells_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    std::vector<ReadoutCellView*> cells_;
};

} // namespace Pelloran
