#include "Pelloran/views/menubar/PanelWindowReader.h"

#include "Pelloran/views/menubar/PanelWindow.h"

#include <QtCore/QEvent>

namespace Pelloran {

PanelWindowReader::PanelWindowReader(std::shared_ptr<PanelWindow> ref, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
    movedToWindow();
}

PanelWindowReader::~PanelWindowReader()
{
    // Leaving for good: the window it was in is no longer the panel's.
    if (ref_ && ref_->window() == window() && window() != this) ref_->setWindow(nullptr);
}

bool PanelWindowReader::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange: movedToWindow(); break;
    default: break;
    }
    return handled;
}

void PanelWindowReader::movedToWindow()
{
    if (!ref_) return;
    // In a window only while it has a top-level ancestor other than itself.
    QWidget* top = window();
    ref_->setWindow(top != this ? top : nullptr);
}

} // namespace Pelloran
