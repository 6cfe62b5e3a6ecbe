/*
 * Passes the export question to SaveChooser, starting from the home directory, and shows alerts in
 * a warning box.
 */
#include "Pelloran/views/settingspage/SettingsDialogs.h"

#include "Pelloran/views/kit/QtWords.h"
#include "Pelloran/views/kit/SaveChooser.h"

#include <QtCore/QDir>
#include <QtWidgets/QMessageBox>

namespace Pelloran {

std::optional<std::filesystem::path> HostSettingsDialogs::chooseExportFile(const QString& suggestedName)
{
    return SaveChooser::choose(parent_, {suggestedName, QStringLiteral("CSV"), QStringLiteral("csv"), QDir::homePath()});
}

void HostSettingsDialogs::alert(const QString& message, const QString& informative)
{
    // Each line reads in the running language's direction, as Qt lays it out.
    QMessageBox box(QMessageBox::Warning, message, QtWords::inLanguageDirection(message), QMessageBox::Ok, parent_);
    // Without this Qt guesses the format, and a message containing tags could be rendered as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QtWords::inLanguageDirection(informative));
    // Blocks the caller until the box is closed.
    box.exec();
}

} // namespace Pelloran
