#pragma once

#include <QtCore/QString>

#include <filesystem>
#include <optional>

class QWidget;

namespace Pelloran {

// The modal questions the Settings page asks: where to save an export, and
// an alert when something failed. Tests hand the page a recorder.
class SettingsDialogs {
public:
    virtual ~SettingsDialogs() = default;
    // The file chosen for a CSV export; none when the user cancels.
    virtual std::optional<std::filesystem::path> chooseExportFile(const QString& suggestedName) = 0;
    virtual void alert(const QString& message, const QString& informative) = 0;
};

// The application's save chooser (SaveChooser) and a warning box.
class HostSettingsDialogs final : public SettingsDialogs {
public:
    explicit HostSettingsDialogs(QWidget* parent) : parent_(parent) {}
    std::optional<std::filesystem::path> chooseExportFile(const QString& suggestedName) override;
    void alert(const QString& message, const QString& informative) override;

private:
    QWidget* parent_;
};

} // namespace Pelloran
