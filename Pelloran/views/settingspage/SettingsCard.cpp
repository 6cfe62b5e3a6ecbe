/*
 * Stacks the optional heading and then the rows, in the order addRow receives them, in one
 * vertical layout.
 */
#include "Pelloran/views/settingspage/SettingsCard.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtWidgets/QVBoxLayout>

namespace Pelloran {

SettingsCard::SettingsCard(const std::optional<QString>& heading, const Palette& palette, QWidget* parent)
    : CardSurface(palette, 16, parent)
{
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(20, 16, 20, 16);
    // Rows touch each other; the only gap added here is the 4 under the heading.
    rows_->setSpacing(0);
    if (heading) {
        QFont font = Fonts::monospaced(10.5, FontWeight::medium);
        Fonts::setTracking(font, 1.4);
        auto* title = new TextBlock(LanguageLook::capitals(*heading), font, palette.ink3, 0, this);
        title->setObjectName("heading");
        rows_->addWidget(title);
        rows_->addSpacing(4);
    }
}

// The layout makes the card the row's parent, so the row is deleted with it.
void SettingsCard::addRow(QWidget* row) { rows_->addWidget(row); }

} // namespace Pelloran
