#include "Pelloran/window/ScrollIfLive.h"

#include "Pelloran/window/RenderRun.h"

#include <QtWidgets/QScrollArea>

namespace Pelloran {

QWidget* scrollIfLive(QWidget* content, QWidget* parent)
{
    if (RenderRun::active()) {
        content->setParent(parent);
        return content;
    }
    auto* scroller = new QScrollArea(parent);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidgetResizable(true);
    scroller->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroller->setWidget(content);
    // A scroll area fills the page it is given with the style's window colour;
    // the page lies on the window's own background and must stay see-through.
    content->setAutoFillBackground(false);
    return scroller;
}

} // namespace Pelloran
