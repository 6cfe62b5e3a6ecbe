#include "Pelloran/views/kit/SaveChooser.h"

#include "Pelloran/rules/sharemodel/ShareFiles.h"
#include "Pelloran/views/kit/FileChooserColumns.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>

namespace Pelloran {

namespace {

// The typed name as a path, with the home folder where it starts with "~", as the chooser reads it.
QString resolved(const QString& typed, const QString& folder)
{
    if (typed == QStringLiteral("~") || typed.startsWith(QStringLiteral("~/"))) return QDir::homePath() + typed.mid(1);
    return QDir(folder).filePath(typed);
}

// The typed name as one name, cleaned as a suggested name is (a double quote
// becomes a single one: Qt's chooser reads text in double quotes as a list of
// files), with the type's extension; the folders typed before it stay as typed.
QString savedName(const QString& typed, const QString& extension)
{
    const qsizetype slash = typed.lastIndexOf(QLatin1Char('/'));
    const QString folders = typed.left(slash + 1);
    const QString name = typed.mid(slash + 1);
    const QString suffix = QLatin1Char('.') + extension;
    const bool hasSuffix = name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive);
    const QString stem = hasSuffix ? name.left(name.size() - suffix.size()) : name;
    return folders + QString::fromStdString(ShareFiles::safeFileName(stem.toStdString())) +
           (hasSuffix ? name.right(suffix.size()) : suffix);
}

} // namespace

SaveChooser::SaveChooser(QWidget* parent, const Request& request)
    : QFileDialog(parent ? parent->window() : nullptr), extension_(request.extension)
{
    // Qt's own chooser, whose every word comes from our catalogs (QtWords),
    // in the running language whatever the desktop's chooser speaks.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(QStringLiteral("%1 (*.%2)").arg(request.typeName, request.extension));
    setDirectory(request.folder);
    selectFile(request.suggestedName);
    FileChooserColumns::fit(*this);
}

void SaveChooser::accept()
{
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        const QString typed = name->text();
        // Left as typed: nothing, the parent folder (".."), or a folder to open.
        const bool opensFolder = typed.isEmpty() || typed == QStringLiteral("..") || typed.endsWith(QLatin1Char('/')) ||
                                 QFileInfo(resolved(typed, directory().absolutePath())).isDir();
        if (!opensFolder) {
            // The list's selection goes too: the chooser takes a selected row before the typed name.
            if (auto* list = findChild<QListView*>(QStringLiteral("listView")); list && list->selectionModel()) {
                list->selectionModel()->clear();
            }
            name->setText(savedName(typed, extension_));
        }
    }
    QFileDialog::accept();
}

std::optional<std::filesystem::path> SaveChooser::chosenFile() const
{
    const QStringList files = selectedFiles();
    if (result() != QDialog::Accepted || files.isEmpty() || files.constFirst().isEmpty()) return std::nullopt;
    return std::filesystem::path(files.constFirst().toStdString());
}

std::optional<std::filesystem::path> SaveChooser::choose(QWidget* parent, const Request& request)
{
    // What happens while it is up may take its parent away, and the chooser with it.
    const QPointer<SaveChooser> chooser = new SaveChooser(parent, request);
    const int answer = chooser->exec();
    if (!chooser) return std::nullopt;
    auto chosen = answer == QDialog::Accepted ? chooser->chosenFile() : std::nullopt;
    delete chooser.data();
    return chosen;
}

} // namespace Pelloran
