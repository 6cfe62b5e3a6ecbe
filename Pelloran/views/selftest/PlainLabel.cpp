/*
 * Builds a label from UTF-8 text, fixing the format QLabel would otherwise guess, and recolours a
 * copy of its palette so other roles stay.
 */
#include "Pelloran/views/selftest/PlainLabel.h"

#include <QtWidgets/QLabel>

namespace Pelloran {

QLabel* plainLabel(const std::string& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, color);
    label->setPalette(colours);
    return label;
}

} // namespace Pelloran
