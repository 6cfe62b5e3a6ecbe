/*
 * Converts text to Qt strings and escapes what tooltips and menus would interpret.
 */
#include "Pelloran/views/window/PlainText.h"

namespace Pelloran {

QString plainToolTip(const QString& text)
{
    // Empty text stays empty; wrapped in a paragraph it would count as a tooltip.
    if (text.isEmpty()) return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString plainMenuText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

QString qText(const std::string& text) { return QString::fromStdString(text); }

} // namespace Pelloran
