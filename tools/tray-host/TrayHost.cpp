// pelloran-tray-host: a system tray for a bare X display, for tests. It
// serves the freedesktop StatusNotifierWatcher on the session bus (the name
// "org.kde.StatusNotifierWatcher", the object "/StatusNotifierWatcher"), says
// that a host shows the items, and prints one line per item that registers:
//
//   registered <bus name><object path>
//
// so a test can see that a program put its icon in the tray, and activate it
// (org.kde.StatusNotifierItem.Activate on that name and path) as a click on
// the icon would. Start it before the program under test: a Qt program asks
// once, at its first tray icon, whether a tray exists. It prints "ready"
// once it serves the name and runs until it is ended.

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>

#include <cstdio>

namespace {

class Watcher final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

public slots:
    void RegisterStatusNotifierItem(const QString& serviceOrPath)
    {
        // An item names its bus name (its object then lies at /StatusNotifierItem)
        // or, as some do, only its object path on the caller's own name.
        QString item = serviceOrPath;
        if (item.startsWith(QLatin1Char('/'))) item = message().service() + item;
        else if (!item.contains(QLatin1Char('/'))) item += QStringLiteral("/StatusNotifierItem");
        items_.append(item);
        std::printf("registered %s\n", item.toUtf8().constData());
        std::fflush(stdout);
    }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    QStringList items_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "pelloran-tray-host: no session bus\n");
        return 1;
    }
    Watcher watcher;
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)) {
        std::fprintf(stderr, "pelloran-tray-host: cannot serve /StatusNotifierWatcher\n");
        return 1;
    }
    if (!bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "pelloran-tray-host: another tray serves org.kde.StatusNotifierWatcher\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "TrayHost.moc"
