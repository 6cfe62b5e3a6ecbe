#include "Pelloran/views/settingspage/SettingsDialogs.h"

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
    QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(informative);
    box.exec();
}

} // namespace Pelloran
