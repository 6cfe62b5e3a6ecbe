/*
 * Opens the desktop's notification settings by choosing a command for the current desktop and
 * starting it as a process of its own. open() gives the desktop name and the finder to
 * NotificationSettingsCommand::choose, passes the chosen command to the starter, and turns the
 * results into an Outcome. Finder and starter are held as functions, so the second constructor can
 * replace both.
 */
#include "Pelloran/views/settingspage/NotificationSettingsOpener.h"

#include "Platform/Machine.h"
#include "Support/Logger.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>

#include <cstdlib>

namespace Pelloran {

namespace {

std::optional<std::string> findInPath(std::string_view program)
{
    // The length goes along because a string_view need not end in a null character.
    const QString found = QStandardPaths::findExecutable(QString::fromUtf8(program.data(), qsizetype(program.size())));
    if (found.isEmpty()) return std::nullopt;
    return found.toStdString();
}

std::optional<std::string> startDetached(const NotificationSettingsCommand::Command& command)
{
    // A returned string means failure, so under tests open() reports `failed` with this text as
    // the reason.
    if (Platform::underTests()) return std::string("no program is started while tests run");
    QStringList arguments;
    for (const auto& argument : command.arguments) arguments << QString::fromStdString(argument);
    QProcess process;
    process.setProgram(QString::fromStdString(command.program));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // This tells only whether the program started; how it later exits is not seen here.
    if (!process.startDetached()) return process.errorString().toStdString();
    return std::nullopt;
}

std::string desktopName()
{
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    // An unset variable gives null, from which a std::string must not be built.
    return value ? value : "";
}

} // namespace

DesktopNotificationSettings::DesktopNotificationSettings()
    : DesktopNotificationSettings(desktopName(), findInPath, startDetached)
{
}

DesktopNotificationSettings::DesktopNotificationSettings(std::string currentDesktop,
                                                         NotificationSettingsCommand::Finder find, Starter start)
    : currentDesktop_(std::move(currentDesktop)), find_(std::move(find)), start_(std::move(start))
{
}

NotificationSettingsOpener::Outcome DesktopNotificationSettings::open()
{
    Support::Logger log{"settings"};
    const auto command = NotificationSettingsCommand::choose(currentDesktop_, find_);
    if (!command) {
        log.notice("no notification settings known for the desktop \"{}\"", currentDesktop_);
        return {Outcome::Kind::noneKnown, {}};
    }
    if (auto failure = start_(*command)) {
        log.error("couldn't start {}: {}", command->program, *failure);
        return {Outcome::Kind::failed, std::move(*failure)};
    }
    // A default Outcome is `opened` with an empty reason.
    return {};
}

} // namespace Pelloran
