#pragma once

#include "Pelloran/views/healthpage/PopoverFrame.h"
#include "Pelloran/views/healthpage/ReadoutView.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/model/DriveSummary.h"

#include <QtWidgets/QWidget>

namespace Pelloran {

// How a drive's health score is made, step by step: the title with the
// score, a sentence on how the score is made for this kind of drive, one row
// per step of the drive's readings and of its history findings, the total,
// and a footnote on where the health word comes from. 300 pt wide. Built
// from the drive alone: it computes nothing the summary does not carry.
class ScoreBreakdown : public QWidget {
public:
    static constexpr int popoverWidth = 300; // with its padding

    ScoreBreakdown(const DriveSummary& drive, const Palette& palette, QWidget* parent = nullptr);
};

// The breakdown in its popover, hanging before the button that opened it.
PopoverFrame* makeScoreBreakdownPopover(const DriveSummary& drive, const Palette& palette, QWidget* anchor);

// The ⓘ on the overview's score dial: opens and closes the score breakdown.
class ScoreInfoButton : public InfoButton {
public:
    ScoreInfoButton(const DriveSummary& drive, ColorScheme scheme, QWidget* parent = nullptr);
};

} // namespace Pelloran
