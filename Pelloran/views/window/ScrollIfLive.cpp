#include "Pelloran/views/window/ScrollIfLive.h"

#include "Pelloran/views/kit/FocusRings.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/window/RenderRun.h"

#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

namespace Pelloran {

namespace {

// The page's scroll view. Tab stops on it, and the arrow and page keys then
// scroll the page; it shows the shared focus ring just inside its edges.
class PageScroller : public QScrollArea {
public:
    PageScroller(ColorScheme scheme, QWidget* parent) : QScrollArea(parent), scheme_(scheme)
    {
        FocusRings::add(*this, [this] { return focusRingInside(QRectF(rect()), cornerRadius, Palette(scheme_)); });
    }

    void setColorScheme(ColorScheme scheme)
    {
        scheme_ = scheme;
        FocusRings::moved(*this);
    }

private:
    static constexpr double cornerRadius = 12;
    ColorScheme scheme_;
};

} // namespace

QString scrollerStyleSheet(ColorScheme scheme)
{
    const Palette palette(scheme);
    return QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 4px 2px 4px 0px; border: none; }"
                          "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 32px; }"
                          "QScrollBar::handle:vertical:hover { background: %2; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(styleSheetColor(withOpacity(palette.ink, 0.28)), styleSheetColor(withOpacity(palette.ink, 0.45)));
}

void styleScroller(QWidget& holder, ColorScheme scheme)
{
    auto* scroller = qobject_cast<QScrollArea*>(&holder);
    if (!scroller) return;
    scroller->verticalScrollBar()->setStyleSheet(scrollerStyleSheet(scheme));
    if (auto* page = dynamic_cast<PageScroller*>(scroller)) page->setColorScheme(scheme);
}

QWidget* scrollIfLive(QWidget* content, ColorScheme scheme, QWidget* parent)
{
    if (RenderRun::active()) {
        content->setParent(parent);
        return content;
    }
    auto* scroller = new PageScroller(scheme, parent);
    scroller->setFrameShape(QFrame::NoFrame);
    // Up and down only: a page is exactly as wide as its area.
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidgetResizable(true);
    scroller->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroller->setWidget(content);
    styleScroller(*scroller, scheme);
    // A scroll area fills the page it is given with the style's window colour;
    // the page lies on the window's own background and must stay see-through.
    content->setAutoFillBackground(false);
    return scroller;
}

} // namespace Pelloran
