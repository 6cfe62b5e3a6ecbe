#pragma once

#include <QtCore/QString>
#include <QtWidgets/QFileDialog>

#include <filesystem>
#include <optional>

namespace Pelloran {

// The one chooser the application asks where to save a file in: Qt's own
// (its words from our catalogs, in the running language, its columns fitted
// to the folder it shows), for one type of file. What the person types is one
// name, cleaned as a suggested name is, and the file it gives ends with the
// type's extension: a name typed without it gets it, before the chooser asks
// whether to replace a file of that name.
class SaveChooser final : public QFileDialog {
public:
    struct Request {
        QString suggestedName; // a cleaned file name (ShareFiles::safeFileName) with its extension
        QString typeName;      // as people name the type: "PDF", "CSV"
        QString extension;     // without its dot: "pdf"
        QString folder;        // where it opens
    };

    SaveChooser(QWidget* parent, const Request& request);

    // The file chosen, once accepted.
    std::optional<std::filesystem::path> chosenFile() const;

    // Shows a chooser over `parent`'s window until the person answers; none when cancelled.
    static std::optional<std::filesystem::path> choose(QWidget* parent, const Request& request);

    // Makes the typed name one cleaned name with the type's extension, then accepts as Qt's chooser does.
    void accept() override;

private:
    QString extension_;
};

} // namespace Pelloran
