#pragma once

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtGui/QRegion>

class QWidget;

namespace Pelloran {

// The outline of a window whose content is a rounded card, for a desktop
// that draws no transparent pixels (an X display without a compositing
// manager): the window is opaque and shaped to the card, so its corners show
// the desktop below instead of black. It follows the window's size for as
// long as the window lives.
class RoundedWindowShape final : public QObject {
public:
    RoundedWindowShape(QWidget& window, double radius);

    // The card's outline over a window of that size.
    static QRegion region(QSize size, double radius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    double radius_;
};

} // namespace Pelloran
