#include "Pelloran/window/ScreenHead.h"

#include "Pelloran/kit/Fonts.h"
#include "Pelloran/kit/Palette.h"
#include "Pelloran/kit/TextBlock.h"

#include <QtGui/QFontMetricsF>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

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
    if (appUsesTracking()) Fonts::setTracking(titleFont, -0.52);
    title_ = new TextBlock(title, titleFont, palette.ink, 0, this);
    const QFont subFont = Fonts::system(13, FontWeight::regular);
    sub_ = new TextBlock(sub, subFont, palette.ink2, 0, this);
    // At most two lines.
    sub_->setMaximumHeight(static_cast<int>(std::ceil(QFontMetricsF(subFont).lineSpacing() * 2)));
    words->addWidget(title_);
    words->addWidget(sub_);
    row->addLayout(words, 1);
    // The row is aligned at the bottom: beside a taller trailing view the
    // title and sub-line sit at its foot, not spread over its height.
    row->setAlignment(words, Qt::AlignBottom);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignBottom);
    }
}

} // namespace Pelloran
