/*
 * Supplies the building blocks that give the pages one look, plus the step that swaps a page's
 * panels. Cards are the base: card() creates the surface and its column, and stat() fills one with
 * a caption and a big figure. streamColors() settles the colour of each kind of stream in one map
 * that callers share. replacePanels() expects a page that already has a layout and keeps the
 * caller's pointer aimed at the panels now on show.
 */
#include "Pelloran/views/writespages/WritesPageParts.h"

#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/FittedLine.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Pelloran/rules/writesmodel/WritesPageModel.h"
#include "Support/Locale.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

#include <algorithm>

namespace Pelloran {

namespace WritesPageParts {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QWidget* capsLabel(const QString& text, const Palette& palette, QWidget* parent)
{
    return new PlainLine(LanguageLook::capitals(text), Fonts::mono(), palette.ink3, parent, Qt::AlignLeft, 1.4);
}

// Hands back two things: the surface as the result and its column through the reference, for the
// caller to fill. `left` also serves as the right margin and `top` as the bottom one.
CardSurface* card(const Palette& palette, QBoxLayout*& column, int left, int top, int spacing, QWidget* parent)
{
    auto* surface = new CardSurface(palette, 16, parent);
    column = new QVBoxLayout(surface);
    column->setContentsMargins(left, top, left, top);
    column->setSpacing(spacing);
    return surface;
}

CardSurface* stat(const QString& label, const QString& value, bool compact, double minimumScale, const Palette& palette,
                  QWidget* parent)
{
    QBoxLayout* column = nullptr;
    auto* surface = card(palette, column, 20, 18, 8, parent);
    column->addWidget(capsLabel(label, palette, surface));
    // The stretch sits between caption and figure, so in a row of unequal panels the figures stay
    // at the foot and the captions at the top.
    column->addStretch(1);
    QFont font = compact ? Fonts::system(24, FontWeight::light) : Fonts::system(40, FontWeight::ultraLight);
    // One line with tabular digits, shrinking before it is cut.
    auto* figure = new FittedLine(value, font, palette.ink, compact ? -0.5 : -1.4, minimumScale, surface);
    figure->setObjectName("statValue");
    column->addWidget(figure);
    // The panels of a row share its width and take the tallest one's height.
    surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return surface;
}

std::map<WritesRiver::Kind, QColor> streamColors(const WritesRiver& river, ColorScheme scheme)
{
    const Palette palette(scheme);
    const auto& ramp = scheme == ColorScheme::dark ? WritesPageModel::darkRamp() : WritesPageModel::lightRamp();
    std::map<WritesRiver::Kind, QColor> colors;
    // The ramp covers the kinds the model hands out colours for, and the two fixed entries follow
    // afterwards.
    for (const auto& [kind, rgb] : WritesPageModel::rampColors(river, ramp)) {
        colors.emplace(kind, QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green),
                                              static_cast<float>(rgb.blue)));
    }
    // Assigned after the ramp and by index, so these colours win over a ramp entry of the same
    // kind. Both are in the map even when the river has no such stream.
    colors[WritesRiver::Kind::of(DriveKit::WriteOwner::system())] = palette.context;
    colors[WritesRiver::Kind::others()] = palette.ink3;
    return colors;
}

void replacePanels(QWidget& page, QWidget*& shown, QWidget* built)
{
    if (shown) {
        page.layout()->replaceWidget(shown, built);
        // deleteLater() waits for the event loop, as the old panels may still be handling the
        // click that led here. Hiding them first keeps them from being seen on top of the new ones
        // until then.
        shown->hide();
        shown->deleteLater();
    } else {
        page.layout()->addWidget(built);
    }
    shown = built;
}

} // namespace WritesPageParts

} // namespace Pelloran
