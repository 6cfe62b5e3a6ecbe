#include "Pelloran/views/scenes/AppCommands.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <QtGui/QAction>
#include <QtGui/QKeySequence>

namespace Pelloran::AppCommands {

namespace {

QAction* command(QObject* parent, const char* key, std::function<void()> open, std::function<void()> request)
{
    auto* action = new QAction(QString::fromStdString(text(key)), parent);
    QObject::connect(action, &QAction::triggered, parent, [open = std::move(open), request = std::move(request)] {
        if (open) open();
        if (request) request();
    });
    return action;
}

} // namespace

QAction* about(QObject* parent, std::function<void()> open, std::function<void()> request)
{
    return command(parent, "About Pelloran", std::move(open), std::move(request));
}

QAction* settings(QObject* parent, std::function<void()> open, std::function<void()> request)
{
    QAction* action = command(parent, "Settings…", std::move(open), std::move(request));
    // Command-comma on a Mac; the same key with Ctrl here.
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    action->setShortcutContext(Qt::ApplicationShortcut);
    return action;
}

QAction* quit(QObject* parent, std::function<void()> quitPath)
{
    QAction* action = command(parent, "Quit Pelloran", std::move(quitPath), nullptr);
    // Command-Q on a Mac; the same key with Ctrl here, from any of the application's windows.
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    action->setShortcutContext(Qt::ApplicationShortcut);
    return action;
}

} // namespace Pelloran::AppCommands
