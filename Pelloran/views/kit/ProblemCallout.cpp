/*
 * Shows a title above its advice in a painted callout box, with a tooltip made from the optional
 * error code. The two text blocks are child widgets that draw themselves, while the box behind
 * them is painted here from the current scheme.
 */
#include "Pelloran/views/kit/ProblemCallout.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/NoticeCallout.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/TextBlock.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

namespace Pelloran {

ProblemCallout::ProblemCallout(const QString& title, const QString& advice, const std::optional<std::string>& code,
                               ColorScheme scheme, QWidget* parent)
    : WrappedHeightWidget(parent), scheme_(scheme), title_(nullptr), advice_(nullptr)
{
    const Palette palette(scheme);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(3);
    title_ = new TextBlock(title, Fonts::system(12.5, FontWeight::semibold), palette.ink, 0, this);
    advice_ = new TextBlock(advice, Fonts::system(12, FontWeight::regular), palette.ink2, 1.5, this);
    column->addWidget(title_);
    column->addWidget(advice_);
    setToolTip(QString::fromStdString(problemTooltip(code)));
    // Read as one element: the title, then the advice.
    setAccessibleName(title + QStringLiteral(" ") + advice);
}

// The text blocks hold their own colours and must be given new ones; the box looks its colours up
// from scheme_ at each paint, so storing the scheme and calling update() is enough for it.
void ProblemCallout::setColorScheme(ColorScheme scheme)
{
    scheme_ = scheme;
    const Palette palette(scheme);
    title_->setColor(palette.ink);
    advice_->setColor(palette.ink2);
    update();
}

void ProblemCallout::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCalloutBox(painter, QRectF(rect()), look());
}

} // namespace Pelloran
