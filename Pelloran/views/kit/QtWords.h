#pragma once

#include <QtCore/QTranslator>

#include <optional>
#include <span>
#include <string_view>

namespace Pelloran {

// The words Qt draws in its own dialogs for the application (the folder
// chooser's labels, buttons, columns, tooltips and menu; a message box's
// OK), answered from the application's catalogs: they read in the running
// language like every other text, also where Qt ships no translation of its
// own (Hindi, Thai) or leaves a word out ("Folder" in Arabic). Installed
// after Qt's own translator, it is asked first; any other text falls
// through to Qt's. Each reads in the running language's direction as Qt
// lays it out (inLanguageDirection), its placeholders isolated.
class QtWords : public QTranslator {
public:
    // One of Qt's texts and the catalog key that stands for it.
    struct Word {
        std::string_view context;
        std::string_view source; // as Qt writes it, with its mnemonic
        std::string_view key;
        bool isName = false; // Qt also names something with it ("New Folder"): given as it is
    };

    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    // The catalog key that stands for Qt's text in its context; nothing for
    // a text this table leaves to Qt.
    static std::optional<std::string_view> key(std::string_view context, std::string_view sourceText);
    // Every text of Qt's that this table answers.
    static std::span<const Word> words();

    // A text of ours that Qt lays out (a word of its dialogs, a message
    // box's text) as the running language reads it: Qt takes a line's
    // direction from its first letter, so a line that would start in the
    // other direction (with a file or drive name, a Latin term) opens with
    // the language's direction mark. What is isolated in it (a name placed
    // into the sentence) is passed over.
    static QString inLanguageDirection(const QString& text);
};

} // namespace Pelloran
