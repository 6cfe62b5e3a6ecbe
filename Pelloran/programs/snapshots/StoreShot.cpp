#include "Pelloran/programs/snapshots/StoreShot.h"

#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/OKLab.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/programs/snapshots/SnapshotFolder.h"
#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/views/window/WindowBackground.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <cmath>

namespace Pelloran {

namespace {

// The background's tint: the brand violet, lighter on the dark theme.
OKLab tint(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? OKLab{0.7, 0.0744, -0.1595} : OKLab{0.52, 0.0938, -0.2209};
}

// One centred line; returns the height it took. The line is as tall as its
// words are set: letters of a script the font lacks (Arabic, Thai) come from
// a face of their own that reaches lower, and the box the line is drawn in
// (and cut at) makes room for them.
double drawCentred(QPainter& painter, const QString& line, const QFont& font, const QColor& color, double top)
{
    painter.setFont(font);
    painter.setPen(color);
    const double height = Fonts::line(font, line).height();
    const QRectF box(0, top, StoreShot::width, height);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
    return height;
}

// The headline and the line under it, centred at the top of the canvas.
void paintHeader(QPainter& painter, const QString& headline, const QString& sub, ColorScheme scheme)
{
    const Palette palette(scheme);
    QFont headlineFont = Fonts::system(44, FontWeight::semibold);
    Fonts::setTracking(headlineFont, -1.1);
    double top = StoreShot::headerTop;
    top += drawCentred(painter, headline, headlineFont, palette.ink, top);
    top += 10;
    drawCentred(painter, sub, Fonts::system(19, FontWeight::regular), palette.ink2, top);
}

} // namespace

QImage StoreShot::render(const std::string& headline, const std::string& sub, ColorScheme scheme, const Content& content)
{
    constexpr double scale = SnapshotFolder::scale;
    QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.setDevicePixelRatio(scale);
    image.fill(Palette(scheme).window);
    ShownDrawing::Canvas painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(QRectF(0, 0, width, height));
    // The background is laid out for the main window's width: drawn at that
    // width and stretched, its sky and glows cover the whole canvas.
    {
        constexpr double windowWidth = 1120;
        const double stretch = width / windowWidth;
        painter.save();
        painter.scale(stretch, stretch);
        WindowBackground::paint(painter, QSizeF(windowWidth, height / stretch), tint(scheme).color(), scheme);
        painter.restore();
    }

    const QString headlineText = QString::fromStdString(headline);
    const QString subText = QString::fromStdString(sub);
    paintHeader(painter, headlineText, subText, scheme);
    // The canvas's own words are in the run's text check, as every view's are.
    TextFitAudit::Collector::painted(QSize(static_cast<int>(width), static_cast<int>(height)), [&](QPainter& checked) {
        checked.setClipRect(QRectF(0, 0, width, height));
        paintHeader(checked, headlineText, subText, scheme);
    });

    if (content) {
        painter.save();
        content(painter, QRectF(0, contentTop, width, height - contentTop));
        painter.restore();
    }
    painter.end();
    return image;
}

} // namespace Pelloran
