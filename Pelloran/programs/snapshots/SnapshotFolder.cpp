#include "Pelloran/programs/snapshots/SnapshotFolder.h"

#include "Pelloran/programs/snapshots/TextFitAudit.h"
#include "Pelloran/views/kit/ShownDrawing.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

namespace Pelloran {

namespace {

void settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

int heightAt(QWidget& widget, int width)
{
    if (widget.hasHeightForWidth()) return widget.heightForWidth(width);
    if (widget.layout() && widget.layout()->hasHeightForWidth()) return widget.layout()->totalHeightForWidth(width);
    return widget.sizeHint().height();
}

} // namespace

SnapshotFolder::SnapshotFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

bool SnapshotFolder::create() const
{
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    return !error && std::filesystem::is_directory(folder_, error);
}

bool SnapshotFolder::write(const QImage& picture, const std::string& name)
{
    // A picture that could not be drawn is skipped; a run that checks its
    // pictures counts it as blank.
    if (picture.isNull()) {
        TextFitAudit::Collector::notDrawn(name);
        return false;
    }
    const bool holdsFault = TextFitAudit::Collector::named(name);
    if (name.empty()) return false;
    const auto file = folder_ / (name + ".png");
    if ((holdsFault || !faultsOnly_) && !picture.save(QString::fromStdString(file.string()), "PNG")) return false;
    // A name written again (a live run's two drives of one kind) is one file.
    if (std::find(written_.begin(), written_.end(), name) == written_.end()) written_.push_back(name);
    if (watcher_) watcher_(name);
    return true;
}

QImage SnapshotFolder::render(QWidget& widget, std::optional<int> width)
{
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    const auto layOut = [&] {
        if (!width) {
            // A widget that sizes itself (the main window) keeps its size.
            if (!widget.testAttribute(Qt::WA_Resized)) widget.adjustSize();
            return;
        }
        widget.resize(*width, std::max(1, heightAt(widget, *width)));
    };
    layOut();
    widget.show();
    settle();
    // Text that wrapped once the widget knew its width asks for another height.
    layOut();
    settle();
    // No keyboard focus ring in a picture.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    if (widget.width() <= 0 || widget.height() <= 0) return {};
    QImage image(static_cast<int>(std::lround(widget.width() * scale)), static_cast<int>(std::lround(widget.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    // The views paint their own surfaces; Qt's default window colour is none of them.
    ShownDrawing::render(widget, image);
    TextFitAudit::Collector::rendered(widget);
    return image;
}

} // namespace Pelloran
