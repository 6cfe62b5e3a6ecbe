/*
 * Draws the card's small parts from the values each is given when it is built. None has a setter
 * for them, so a new number, shade or hover look means a new widget, made by the card's rebuild().
 * OneLine and CountdownButton take their fixed height or width from font measurements, and OneLine
 * and StepRow follow a right-to-left layout when they paint.
 */
#include "Pelloran/views/arrival/ArrivalCardParts.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/rules/handover/ArrivalProgress.h"
#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/NameGivesWay.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/OKLab.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "DriveKit/text/LocalFormat.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace Pelloran::ArrivalCardParts {

DriveGlyph::DriveGlyph(const QColor& ink, QWidget* parent) : QWidget(parent), ink_(ink) { setFixedSize(34, 34); }

QPainterPath DriveGlyph::path(const QRectF& box)
{
    // Laid out on a 34-unit square and scaled by the box's width: at 34 the enclosure is 26 by 20
    // with corners of 4, at 68 it is 52 by 40 with corners of 8.
    const double s = box.width() / 34;
    QPainterPath path = continuousRoundedRect(QRectF(box.x() + 4 * s, box.y() + 7 * s, 26 * s, 20 * s), 4 * s);
    path.moveTo(box.x() + 10 * s, box.y() + 22 * s);
    path.lineTo(box.x() + 16 * s, box.y() + 22 * s);
    path.moveTo(box.x() + 24 * s, box.y() + 22 * s);
    // A line of almost no length: the round caps of the pen in paintEvent() turn it into a dot,
    // which a moveTo() alone would not draw.
    path.lineTo(box.x() + 24.01 * s, box.y() + 22 * s);
    return path;
}

void DriveGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink_, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path(QRectF(0, 0, 34, 34)));
}

OneLine::OneLine(const NamedSentence& sentence, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), sentence_(sentence), font_(font), color_(color)
{
    // The width is whatever the layout gives, so a long name cannot ask for more room.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    const QString whole = QString::fromStdString(sentence_.text());
    setAccessibleName(whole);
    setFixedHeight(static_cast<int>(std::ceil(Fonts::line(font_, whole).height())));
}

QString OneLine::shownText() const
{
    const double room = width();
    // Candidate lines are measured against the present width, and paintEvent() asks anew each
    // time, so the text follows a resize.
    const QString shown = nameGivesWay(sentence_, [&](const QString& line) { return Fonts::line(font_, line).width <= room; });
    // A line too long even with one letter of its name is cut as any line is.
    return Mirror::elided(QFontMetricsF(font_), shown, room);
}

void OneLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(color_);
    const QString shown = shownText();
    const auto line = Fonts::line(font_, shown);
    painter.drawText(Mirror::textStart(*this, QPointF(0, line.ascent), line.width), Mirror::drawn(painter, shown));
}

StepRow::StepRow(const QString& text, int marker, const QColor& ink, const QColor& accent, QWidget* parent)
    : QWidget(parent), marker_(marker), accent_(accent)
{
    setObjectName("step");
    row_ = new QHBoxLayout(this);
    row_->setSpacing(0);
    row_->addWidget(new TextBlock(text, Fonts::system(12.5, FontWeight::regular), ink, 0, this), 1);
    keepGutter();
}

void StepRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The margins are set by hand for left and right, so they have to be swapped when the
    // direction changes after construction.
    if (event->type() == QEvent::LayoutDirectionChange) keepGutter();
}

void StepRow::paintEvent(QPaintEvent*)
{
    // Nothing is drawn, yet the gutter stays, so that lines with and without a marker start their
    // text at the same place.
    if (marker_ == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The marker column leads the line; the arrow points along it.
    Mirror::mirrorShapes(painter, *this);
    // Half the height of one text line, so the marker stays at the first line when the text wraps.
    // The font must match the one given to the TextBlock in the constructor.
    const double middle = QFontMetricsF(Fonts::system(12.5, FontWeight::regular)).height() / 2;
    if (marker_ == 1) {
        const QRectF box(2, middle - 5, 10, 10);
        QPainterPath arrow;
        arrow.moveTo(box.x() + 0.25 * 10, box.y() + 0.15 * 10);
        arrow.lineTo(box.x() + 0.82 * 10, box.y() + 0.5 * 10);
        arrow.lineTo(box.x() + 0.25 * 10, box.y() + 0.85 * 10);
        arrow.closeSubpath();
        painter.fillPath(arrow, accent_);
    } else {
        painter.setPen(QPen(accent_, 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(3.5, middle - 3.5), QPointF(10.5, middle + 3.5));
        painter.drawLine(QPointF(10.5, middle - 3.5), QPointF(3.5, middle + 3.5));
    }
}

void StepRow::keepGutter()
{
    const bool rightToLeft = Mirror::isRightToLeft(*this);
    row_->setContentsMargins(rightToLeft ? 0 : 22, 0, rightToLeft ? 22 : 0, 0);
}

HintPlate::HintPlate(const QString& text, ColorScheme scheme, QWidget* parent) : QWidget(parent), scheme_(scheme)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(new TextBlock(text, Fonts::system(12, FontWeight::regular), Palette(scheme).ink, 0, this));
}

void HintPlate::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 10),
                     scheme_ == ColorScheme::dark ? srgb(255, 255, 255, 0.07) : srgb(18, 15, 28, 0.06));
}

CountdownButton::CountdownButton(int seconds, bool dimmed, ColorScheme scheme, QWidget* parent)
    : StyledButton(ButtonContent(QString::fromStdString(Pelloran::text("Dismiss"))), ButtonStyle::ghost, false, scheme, parent),
      seconds_(QString::fromStdString(DriveKit::LocalFormat::count(seconds))), dimmed_(dimmed), scheme_(scheme)
{
    setAccessibleName(QString::fromStdString(ArrivalProgress::dismissLabel(seconds)));
    // The base hint covers the title; 6 is the gap before the number, whose width is rounded up to
    // a whole unit. The base version is named because this class's own sizeHint() returns the
    // minimum width, which this very call sets.
    setFixedWidth(StyledButton::sizeHint().width() + 6 + static_cast<int>(std::ceil(numberWidth())));
}

QSize CountdownButton::sizeHint() const { return QSize(minimumWidth(), StyledButton::sizeHint().height()); }

void CountdownButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ButtonLook look = currentLook();
    // Only the body, with empty content: the title and the number are drawn below as one centred
    // group.
    paintButtonBody(painter, QRectF(rect()), look, ButtonContent(QString()));
    const QFont font = Fonts::system(look.fontPoints, FontWeight::medium);
    const QFontMetricsF metrics(font);
    const QString title = QString::fromStdString(Pelloran::text("Dismiss"));
    const double contentWidth = metrics.horizontalAdvance(title) + 6 + numberWidth();
    // With a title of 50 and a number of 8 the group is 64 wide; on a button of 100 it starts at
    // 18 and the number at 74.
    const double left = width() / 2.0 - contentWidth / 2;
    const double baseline = height() / 2.0 - metrics.height() / 2 + metrics.ascent();
    painter.setFont(font);
    painter.setPen(look.text);
    painter.drawText(QPointF(left, baseline), title);
    // Set after the title is drawn, so only the number dims.
    painter.setOpacity(dimmed_ ? 0.4 : 1.0);
    painter.setPen(Palette(scheme_).ink3);
    painter.drawText(QPointF(left + metrics.horizontalAdvance(title) + 6, baseline), seconds_);
}

double CountdownButton::numberWidth() const
{
    const QFont font = Fonts::system(12, FontWeight::medium);
    return QFontMetricsF(font).horizontalAdvance(seconds_);
}

} // namespace Pelloran::ArrivalCardParts
