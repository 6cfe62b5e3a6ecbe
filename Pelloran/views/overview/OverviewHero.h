#pragma once

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/overview/OverviewModel.h"

#include <QtWidgets/QWidget>

#include <functional>

namespace Pelloran {

// The line under the score dial: the drive's own S.M.A.R.T. verdict, with a
// seal when verified and a triangle when failing.
class SmartMark : public QWidget {
public:
    SmartMark(DriveKit::SMARTStatus status, bool readOverUSB, const QColor& signal, const Palette& palette,
              QWidget* parent = nullptr);
    const SmartMarkText& content() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DriveKit::SMARTStatus status_;
    SmartMarkText text_;
    QColor signal_;
    Palette palette_;
};

// The block beside the dial: signal bars with the model and device path, the
// verdict and its line, the hero facts, and for a drive in Warning or worse
// the backup button and "What should I do?" with its advice.
// `driveActions`, when given, builds the row of drive actions put under the
// facts (it keeps its own space above and hides itself when empty).
QWidget* makeOverviewHero(const OverviewInput& input, ColorScheme scheme, std::function<void()> openBackupSettings,
                          QWidget* parent,
                          const std::function<QWidget*(const OverviewInput&, QWidget*)>& driveActions = {});

// The popover behind "What should I do?": a title and a paragraph of advice
// for the tier, 280 pt wide. A popup window of its own.
QWidget* makeAdvicePopover(Tier tier, const Palette& palette, QWidget* parent);

// The row of hero facts.
QWidget* makeHeroFacts(const OverviewInput& input, const Palette& palette, QWidget* parent);

} // namespace Pelloran
