#include "Pelloran/views/kit/RAIDLabel.h"

#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/kit/NameGivesWay.h"
#include "Support/PieceLine.h"

#include <QtCore/QLocale>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <cmath>

namespace Pelloran {

namespace {

constexpr double spacing = 6;

} // namespace

RAIDLabel::RAIDLabel(RAIDLabelText text, const Palette& palette, double size, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), palette_(palette), size_(size)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(title() + (text_.status ? QStringLiteral(" ") + status() : QString()));
}

void RAIDLabel::setText(RAIDLabelText text)
{
    text_ = std::move(text);
    setAccessibleName(title() + (text_.status ? QStringLiteral(" ") + status() : QString()));
    updateGeometry();
    update();
}

void RAIDLabel::setTheme(const Palette& palette)
{
    palette_ = palette;
    update();
}

QFont RAIDLabel::textFont() const
{
    QFont font = Fonts::monospaced(size_, FontWeight::medium);
    Fonts::setTracking(font, 1.1);
    return font;
}

QString RAIDLabel::title() const { return LanguageLook::capitals(QString::fromStdString(text_.title)); }

QString RAIDLabel::status() const
{
    return text_.status ? LanguageLook::capitals(QString::fromStdString(*text_.status)) : QString();
}

std::optional<NamedSentence> RAIDLabel::titleSentence() const
{
    const auto at = text_.name.empty() ? std::string::npos : text_.title.find(text_.name);
    if (at == std::string::npos) return std::nullopt;
    const auto capitals = [](const std::string& text) { return LanguageLook::capitals(QString::fromStdString(text)).toStdString(); };
    return NamedSentence{capitals(text_.title.substr(0, at)), capitals(text_.name),
                         capitals(text_.title.substr(at + text_.name.size()))};
}

QString RAIDLabel::fittedTitle(const QFontMetricsF& metrics, double room) const
{
    // The set's name gives way at its end; its level and status stay whole.
    if (const auto sentence = titleSentence()) {
        return nameGivesWay(*sentence, [&](const QString& line) { return metrics.horizontalAdvance(line) <= room; });
    }
    return Mirror::elided(metrics, title(), room);
}

QFont RAIDLabel::shownFont() const
{
    // Where even the name's first letter leaves no room for the level and
    // the status, the whole line is set smaller, as a caption that keeps to
    // a width is: its words are never cut.
    const auto sentence = titleSentence();
    if (!sentence) return textFont();
    const QString shortest = nameGivesWay(*sentence, [](const QString&) { return false; });
    const double room = width() - statusGap();
    return Fonts::fittedTo(textFont(), shortest + (text_.status ? status() : QString()), room);
}

QString RAIDLabel::shownTitle() const
{
    const QFontMetricsF metrics(shownFont());
    const double statusWidth = text_.status ? metrics.horizontalAdvance(status()) : 0;
    return fittedTitle(metrics, std::max(0.0, width() - (text_.status ? statusWidth + statusGap() : 0)));
}

double RAIDLabel::statusGap() const
{
    // The status carries the mark that leads it; the gap is the blank the
    // language puts before its mark ("MIRROR · DEGRADED"), none where the
    // mark holds to the word before it (the Arabic comma: «متطابق، متدهورة»).
    if (!text_.status) return 0;
    const std::string_view mark = Support::PieceLine::mark();
    return !mark.empty() && mark.front() == ' ' ? spacing : 0;
}

QSize RAIDLabel::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    double width = metrics.horizontalAdvance(title());
    if (text_.status) width += statusGap() + metrics.horizontalAdvance(status());
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height())));
}

QSize RAIDLabel::minimumSizeHint() const
{
    const QFontMetricsF metrics(textFont());
    return QSize(0, static_cast<int>(std::ceil(metrics.height())));
}

void RAIDLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFont labelFont = shownFont();
    const QFontMetricsF metrics(labelFont, painter.device());
    painter.setFont(labelFont);
    const double baseline = height() / 2.0 - metrics.height() / 2 + metrics.ascent();
    const double statusWidth = text_.status ? metrics.horizontalAdvance(status()) : 0;
    const double titleRoom = std::max(0.0, width() - (text_.status ? statusWidth + statusGap() : 0));
    const QString shownTitle = fittedTitle(metrics, titleRoom);
    painter.setPen(palette_.ink3);
    // The title leads, the status follows it.
    Mirror::mirrorShapes(painter, *this);
    Mirror::drawText(painter, QPointF(0, baseline), shownTitle);
    if (!text_.status) return;
    painter.setPen(palette_.orange);
    Mirror::drawText(painter, QPointF(metrics.horizontalAdvance(shownTitle) + statusGap(), baseline), status());
}

} // namespace Pelloran
