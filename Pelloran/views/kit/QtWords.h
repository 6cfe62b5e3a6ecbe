#pragma once

#include <QtCore/QTranslator>

#include <optional>
#include <string_view>

namespace Pelloran {

// The words Qt draws in its own dialogs for the application (the folder
// chooser's labels, buttons, columns, tooltips and menu; a message box's
// OK), answered from the application's catalogs: they read in the running
// language like every other text, also where Qt ships no translation of its
// own (Hindi, Thai) or leaves a word out ("Folder" in Arabic). Installed
// after Qt's own translator, it is asked first; any other text falls
// through to Qt's.
class QtWords : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    // The catalog key that stands for Qt's text in its context; nothing for
    // a text this table leaves to Qt.
    static std::optional<std::string_view> key(std::string_view context, std::string_view sourceText);
};

} // namespace Pelloran
