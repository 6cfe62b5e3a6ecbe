/*
 * Lays out the explanation of a drive's health score as a column of text blocks and rows, and
 * wraps it in a popover opened from an info button. The wording and figures come from ReadoutText,
 * while the code here sets their order, fonts and colours. ScoreInfoButton hands togglesPopover a
 * builder that makes the popover, which in turn builds the breakdown from the button's own copy of
 * the drive. The contents are set once, during construction, so a changed drive needs a new
 * button.
 */
#include "Pelloran/views/healthpage/ScoreBreakdown.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/rules/healthdata/ReadoutText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/rules/model/TierName.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace Pelloran {

namespace {

using PaintedText::qs;

// A row of the breakdown: what the step is about on the left, its effect on
// the right, a hairline under it (not under the total).
class StepRow : public QWidget {
public:
    StepRow(const ReadoutText::Step& step, const QFont& labelFont, const QFont& valueFont, const QColor& labelColor,
            const QColor& valueColor, const QColor& rule, double padding, QWidget* parent)
        : QWidget(parent), rule_(rule)
    {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, static_cast<int>(padding), 0, static_cast<int>(padding));
        line->setSpacing(12);
        auto* label = new TextBlock(qs(step.label), labelFont, labelColor, 0, this);
        label->setObjectName("label");
        // The value keeps to one line at the row's trailing edge.
        auto* value = new QLabel(qs(step.value), this);
        value->setObjectName("value");
        value->setTextFormat(Qt::PlainText);
        value->setFont(valueFont);
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        QPalette colors = value->palette();
        colors.setColor(QPalette::WindowText, valueColor);
        value->setPalette(colors);
        // The fixed width holds the value at its size hint, so in a narrow popover the label gives
        // way and not the figure.
        value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // The label takes the width the value leaves; an aligned item would keep to its hint.
        line->addWidget(label, 1);
        line->addWidget(value, 0, Qt::AlignTop | Qt::AlignRight);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // Rows start out ruled. Call this before the row is first shown, since it doesn't ask for a
    // repaint.
    void setRuled(bool ruled) { ruled_ = ruled; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The texts are child widgets that paint themselves, so returning here drops just the
        // hairline.
        if (!ruled_) return;
        QPainter painter(this);
        // Fills the last point of the row's height: in a row 25 high, from 24 to 25, which falls
        // inside the bottom padding of 5.
        painter.fillRect(QRectF(0, height() - 1, width(), 1), rule_);
    }

private:
    QColor rule_;
    bool ruled_ = true;
};

} // namespace

ScoreBreakdown::ScoreBreakdown(const DriveSummary& drive, const Palette& palette, QWidget* parent) : QWidget(parent)
{
    setObjectName("scoreBreakdown");
    // Worked out once and used in both the title and the total, so the two can't disagree.
    const std::string score = ReadoutText::scoreText(drive);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* title = new TextBlock(qs(formatted("Health %@", {score})), Fonts::system(13, FontWeight::semibold), palette.ink, 0, this);
    title->setObjectName("title");
    stack->addWidget(title);
    auto* formula = new TextBlock(qs(ReadoutText::formula(drive)), Fonts::system(12, FontWeight::regular), palette.ink2, 2, this);
    formula->setObjectName("formula");
    stack->addWidget(formula);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    const QFont rowFont = Fonts::system(12, FontWeight::regular);
    auto steps = ReadoutText::steps(drive);
    const auto history = ReadoutText::historySteps(drive);
    // History steps follow the reading steps in one list, so a single loop gives them the same
    // look: 3 readings and 2 findings make 5 rows named "step".
    steps.insert(steps.end(), history.begin(), history.end());
    for (const auto& step : steps) {
        auto* row = new StepRow(step, rowFont, rowFont, palette.ink2, palette.ink, palette.hairline, 5, this);
        row->setObjectName("step");
        rows->addWidget(row);
    }
    rows->addSpacing(6);
    const QFont totalFont = Fonts::system(12.5, FontWeight::semibold);
    // With no padding of its own, the total is set off from the last step's hairline by the 6 of
    // spacing added above.
    auto* total = new StepRow({text("Health"), score}, totalFont, totalFont, palette.ink, palette.ink, palette.hairline, 0, this);
    total->setRuled(false);
    total->setObjectName("total");
    rows->addWidget(total);
    stack->addLayout(rows);

    auto* footnote = new TextBlock(
        qs(formatted("\u201C%@\u201D comes from the warning rules, not from the number: a drive with half its life left and "
                     "no problems is still healthy.",
                     {tierName(drive.tier)})),
        Fonts::system(11.5, FontWeight::regular), palette.ink3, 2, this);
    footnote->setObjectName("footnote");
    stack->addWidget(footnote);
}

PopoverFrame* makeScoreBreakdownPopover(const DriveSummary& drive, const Palette& palette, QWidget* anchor)
{
    auto* popover = new PopoverFrame(palette, anchor);
    popover->setObjectName("scoreBreakdownPopover");
    auto* stack = new QVBoxLayout(popover);
    // The side margins count towards popoverWidth, leaving 300 − 14 − 14 = 272 for the breakdown.
    stack->setContentsMargins(14, 12, 14, 12);
    stack->addWidget(new ScoreBreakdown(drive, palette, popover));
    return popover;
}

ScoreInfoButton::ScoreInfoButton(const DriveSummary& drive, ColorScheme scheme, QWidget* parent)
    : InfoButton(13, 13 * 1.15 + 12, Palette(scheme), parent)
{
    setObjectName("scoreInfo");
    const QString spoken = qs(Pelloran::text("How the health score is worked out"));
    setToolTip(spoken);
    setAccessibleName(spoken);
    // The builder runs after this constructor has returned, so it captures the drive and scheme by
    // value; a captured reference could outlive the caller's drive. Each run makes a new popover
    // anchored to this button.
    togglesPopover(
        *this, [this, drive, scheme] { return makeScoreBreakdownPopover(drive, Palette(scheme), this); },
        PopoverFrame::Side::before, ScoreBreakdown::popoverWidth);
}

} // namespace Pelloran
