#include "Pelloran/views/window/ScreenHead.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Overhang.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/TextBlock.h"

#include <QtGui/QFontMetricsF>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

ScreenHead::ScreenHead(const QString& title, const QString& sub, QWidget* trailing, ColorScheme scheme,
                       QWidget* parent)
    : QWidget(parent)
{
    const Palette palette(scheme);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* words = new QVBoxLayout();
    words->setSpacing(6);
    QFont titleFont = Fonts::system(26, FontWeight::light);
    Fonts::setTracking(titleFont, -0.52);
    title_ = new TextBlock(title, titleFont, palette.ink, 0, this);
    const QFont subFont = Fonts::system(13, FontWeight::regular);
    sub_ = new TextBlock(sub, subFont, palette.ink2, 0, this);
    // At most two lines; a longer sub-line ends the second with an ellipsis.
    sub_->setMaximumLines(2);
    words->addWidget(title_);
    words->addWidget(sub_);
    row->addLayout(words, 1);
    // The row is aligned at the bottom: beside a taller trailing view the
    // title and sub-line sit at its foot, not spread over its height.
    row->setAlignment(words, Qt::AlignBottom);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignBottom);
        room_ = Overhang::of(*trailing);
        // The trailing side is the left in a right-to-left layout; a layout's own margins stay where they are put.
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        row->setContentsMargins(rightToLeft ? room_.left() : 0, 0, rightToLeft ? 0 : room_.right(), room_.bottom());
    }
    trailing_ = trailing;
    fitWords(sizeHint().width());
}

int ScreenHead::wordsWidth(int width) const
{
    // A trailing view of a fixed size has no size hint of its own.
    const int room = layoutDirection() == Qt::RightToLeft ? room_.left() : room_.right();
    const int beside = trailing_ ? std::max(trailing_->sizeHint().width(), trailing_->minimumWidth()) +
                                       std::max(layout()->spacing(), 0) + room
                                 : 0;
    return std::max(1, width - beside);
}

int ScreenHead::heightForWidth(int width) const
{
    const int room = wordsWidth(width);
    const int words = title_->heightForWidth(room) + 6 + sub_->heightForWidth(room);
    return std::max(words, trailing_ ? room_.top() + trailing_->sizeHint().height() : 0) + room_.bottom();
}

QSize ScreenHead::sizeHint() const
{
    // Once laid out, the height its width needs: a page may hold it at its hinted height.
    const int hinted = std::max(QWidget::sizeHint().width(), 1);
    return QSize(hinted, heightForWidth(laidOutWidth_ > 0 ? laidOutWidth_ : hinted));
}

void ScreenHead::fitWords(int width)
{
    // The blocks sit bottom-aligned in the row, where a layout gives them their
    // hinted height rather than the one their width needs: set it.
    const int room = wordsWidth(width);
    title_->setFixedHeight(title_->heightForWidth(room));
    sub_->setFixedHeight(sub_->heightForWidth(room));
}

void ScreenHead::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int before = title_->height() + sub_->height();
    laidOutWidth_ = width();
    fitWords(width());
    if (title_->height() + sub_->height() != before) updateGeometry();
}

} // namespace Pelloran
