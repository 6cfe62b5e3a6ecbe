#pragma once

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/state/shell/AppLanguage.h"

#include <QtWidgets/QWidget>

#include <functional>

class QComboBox;

namespace Platform {
class UserDefaults;
}

namespace Pelloran {

class StyledButton;

// The Settings row "Language": a menu of the languages Pelloran offers, the
// first following the desktop; once the choice would change the running
// language, a button restarts the application in it. The choice goes to the
// application's settings and to the settings shared with the widget (`group`;
// none: the shared settings file, UserDefaults::groupPath()).
class LanguageRow : public QWidget {
public:
    LanguageRow(Platform::UserDefaults& application, Platform::UserDefaults* group, std::function<void()> restart,
                ColorScheme scheme, bool last, QWidget* parent = nullptr);

    QComboBox* menu() const { return menu_; }
    StyledButton* restartButton() const { return restart_; }
    const LanguageSetting& setting() const { return setting_; }

private:
    // A menu entry was chosen (its row in the menu, the divider counted).
    void chosen(int entry);

    Platform::UserDefaults& application_;
    Platform::UserDefaults* group_;
    LanguageSetting setting_;
    QComboBox* menu_;
    StyledButton* restart_;
    class TextBlock* detail_ = nullptr;
};

} // namespace Pelloran
