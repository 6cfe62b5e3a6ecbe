// Opens the main window on the machine PELLORAN_MACHINE names and ends after
// its first painted frame, printing "first frame". The drive store is not
// part of this program yet: the window shows the state it has before the
// store's first read lands, which is what a user sees first.
#include "Pelloran/kit/ColorScheme.h"
#include "Pelloran/window/MainWindow.h"
#include "Platform/Machine.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <cstdio>

namespace {

class EmptyModel : public Pelloran::WindowModel {
public:
    std::vector<Pelloran::DriveSummary> drives() const override { return {}; }
    std::optional<Pelloran::DriveSummary> selectedDrive() const override { return std::nullopt; }
    void setSelectedID(const std::string&) override {}
    std::optional<Pelloran::DriveSummary> worstDrive() const override { return std::nullopt; }
    std::optional<Pelloran::DriveSummary> internalDrive() const override { return std::nullopt; }
    std::optional<Arrival> arrival() const override { return std::nullopt; }
    Pelloran::SystemStats system() const override { return {}; }
    std::uint64_t benchmarkBytes() const override { return 0; }
    Requests requests() const override { return {}; }
    std::optional<EjectState> ejectState(const std::string&) const override { return std::nullopt; }
    bool canMountAgain(const Pelloran::DriveSummary&) const override { return false; }
    bool usbAccessAvailable() const override { return false; }
    void eject(const Pelloran::DriveSummary&) override {}
    void mountAgain(const Pelloran::DriveSummary&) override {}
    void startUSBRead(const Pelloran::DriveSummary&) override {}
    void refresh() override {}
};

// Ends the program once the window has painted.
class FirstFrame : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_ && watched->isWidgetType()) {
            seen_ = true;
            // After the paint returns and the frame is flushed.
            QTimer::singleShot(0, [] {
                std::puts("first frame");
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    const auto machine = Platform::Machine::startUp();
    if (!machine.ok()) {
        std::fprintf(stderr, "pelloran-first-frame: %s\n", machine.error().c_str());
        return 2;
    }
    QApplication application(argc, argv);
    EmptyModel model;
    Pelloran::MainWindow window(model, Pelloran::ColorScheme::dark);
    // The window's own area is painted by its children (the background is
    // opaque), so the first paint of any of its widgets starts the frame.
    FirstFrame probe;
    application.installEventFilter(&probe);
    window.show();
    return application.exec();
}
