#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/Palette.h"

#include <nlohmann/json.hpp>

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace Pelloran {



// The main window's About page: the product's name and version, what it is
// in one sentence, three promises on how it treats the drives, how it reads
// each kind of drive, and a way to write to support. Fixed texts, the
// program's version keys and the theme's colours; it holds no state.
class AboutPage : public QWidget {
public:
    struct Services {
        // The program's information table ("CFBundleShortVersionString", "CFBundleVersion").
        nlohmann::json info = nlohmann::json::object();
        // USB drives can be handed over for a health read here (the USB row's wording).
        bool usbHandOver = true;
        // Opens a link in the desktop's program for it (the support address's mail).
        std::function<void(const QUrl&)> openURL;
    };

    static constexpr const char* supportAddress = "pelloran@tamsel.com";

    AboutPage(ColorScheme scheme, Services services, QWidget* parent = nullptr);

    // The version and build from the information table: each key's value when
    // it is a string, else "1.0.0" and "1".
    static std::pair<std::string, std::string> version(const nlohmann::json& info);
    // "VERSION 1.0 (1)" as the page shows it.
    static QString versionLine(const nlohmann::json& info);
    // "mailto:" and the support address, nothing more.
    static QUrl supportLink();
    // The glow under the promise icons: stronger on dark.
    static double iconGlowOpacity(ColorScheme scheme) { return scheme == ColorScheme::dark ? 0.45 : 0.25; }

    // The texts as shown, top to bottom, for tests.
    std::vector<QString> shownTexts() const;
    QAbstractButton* supportButton() const { return support_; }
    std::vector<QWidget*> promiseCards() const { return cards_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    Palette palette_;
    Services services_;
    QVBoxLayout* column_;
    QAbstractButton* support_ = nullptr;
    std::vector<QWidget*> cards_;
};

} // namespace Pelloran
