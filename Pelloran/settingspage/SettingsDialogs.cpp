/*
 * Shows the settings page's two modal dialogs, a save panel for a CSV export and a warning box,
 * both over the same parent.
 */
#include "Pelloran/settingspage/SettingsDialogs.h"

#include <QtCore/QDir>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>

namespace Pelloran {

std::optional<std::filesystem::path> HostSettingsDialogs::chooseExportFile(const QString& suggestedName)
{
    const QString chosen = QFileDialog::getSaveFileName(parent_, QString(), QDir::home().filePath(suggestedName),
                                                        QStringLiteral("CSV (*.csv)"));
    // A cancelled dialog gives an empty string.
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

void HostSettingsDialogs::alert(const QString& message, const QString& informative)
{
    QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok, parent_);
    // Keeps tags or ampersands in the message from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(informative);
    box.exec();
}

} // namespace Pelloran
