#include "Pelloran/views/settingspage/LanguageRow.h"

#include "Pelloran/views/kit/FocusRings.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/settings/SettingsControls.h"

#include <QtCore/QVariant>
#include <QtGui/QFontMetricsF>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Pelloran {

namespace {

// The menu button's corners, which its focus ring follows.
constexpr int menuRadius = 7;

} // namespace

LanguageRow::LanguageRow(Platform::UserDefaults& application, Platform::UserDefaults* group,
                         std::function<void()> restart, ColorScheme scheme, bool last, QWidget* parent)
    : QWidget(parent), application_(application), group_(group), setting_(LanguageSetting::current(application))
{
    auto* controls = new QWidget;
    auto* line = new QHBoxLayout(controls);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    restart_ = new StyledButton(ButtonContent(QString::fromStdString(LanguageSetting::restartTitle())),
                                ButtonStyle::secondary, false,
                                scheme);
    connect(restart_, &QAbstractButton::clicked, this, [restart = std::move(restart)] {
        if (restart) restart();
    });
    menu_ = new QComboBox;
    // The platform's own menu button is drawn light whatever the theme; this
    // one takes the card's colours, as the switches and pickers beside it do.
    const Palette palette(scheme);
    const auto css = [](const QColor& color) { return styleSheetColor(color); };
    menu_->setStyleSheet(QStringLiteral("QComboBox { color: %1; background: %2; border: 1px solid %3; border-radius: %6px;"
                                        " padding: 3px 10px; }"
                                        " QComboBox QAbstractItemView { color: %1; background: %4;"
                                        " selection-background-color: %5; }")
                             .arg(css(palette.ink), css(palette.panel2), css(palette.hairline), css(palette.raised),
                                  css(palette.violet))
                             .arg(menuRadius));
    // "Same as system", a divider, then the languages; each entry carries its
    // place among the options, so the divider shifts no choice.
    const auto options = LanguageSetting::options();
    int current = 0;
    for (std::size_t index = 0; index < options.size(); ++index) {
        if (index == 1) menu_->insertSeparator(menu_->count());
        if (options[index].language == setting_.chosen) current = menu_->count();
        menu_->addItem(QString::fromStdString(options[index].name), QVariant::fromValue(int(index)));
    }
    menu_->setCurrentIndex(current);
    // As wide as its longest name as drawn: the style's own guess falls
    // short where a fallback font draws the name (Japanese, Hindi…).
    const QFontMetricsF metrics(menu_->font());
    double widest = 0;
    for (const auto& option : options) widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(option.name)));
    menu_->setMinimumWidth(static_cast<int>(std::ceil(widest)) + 2 * 10 + 2 + 30); // padding, border, arrow
    connect(menu_, &QComboBox::currentIndexChanged, this, [this](int index) { chosen(index); });
    FocusRings::add(*menu_, [this, palette] { return focusRing(QRectF(menu_->rect()), menuRadius, palette); });
    line->addWidget(restart_);
    line->addWidget(menu_);
    restart_->setVisible(setting_.needsRestart());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new SettingsRow(QString::fromStdString(LanguageSetting::title()),
                                QString::fromStdString(setting_.detail()), Palette(scheme), last, controls);
    // The row's second text is its detail (TextBlock has no meta-object of its own to search by).
    int texts = 0;
    for (auto* widget : row->findChildren<QWidget*>()) {
        if (auto* block = dynamic_cast<TextBlock*>(widget); block && ++texts == 2) detail_ = block;
    }
    layout->addWidget(row);
}

void LanguageRow::chosen(int entry)
{
    const auto options = LanguageSetting::options();
    bool isOption = false;
    const int index = menu_->itemData(entry).toInt(&isOption);
    if (!isOption || index < 0 || std::size_t(index) >= options.size()) return;
    // The widget reads the language from the settings shared with it: when
    // none were handed over, the shared settings file itself is written.
    std::unique_ptr<Platform::UserDefaults> shared;
    Platform::UserDefaults* group = group_;
    if (!group) {
        shared = std::make_unique<Platform::UserDefaults>(Platform::UserDefaults::groupPath());
        group = shared.get();
    }
    AppLanguage::apply(options[std::size_t(index)].language, application_, group);
    setting_ = LanguageSetting::current(application_);
    restart_->setVisible(setting_.needsRestart());
    if (detail_) detail_->setText(QString::fromStdString(setting_.detail()));
}

} // namespace Pelloran
