#pragma once

#include "Pelloran/actions/EjectAwareLine.h"
#include "Pelloran/kit/Palette.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <string>

namespace Pelloran {

class DriveStore;
class TextBlock;

// A drive's status line in the tray panel's rows (EjectAwareLine): the row's
// usual line, or the drive's scan, eject or mount state while it has one.
// It follows the store by itself.
class EjectAwareLineView : public QWidget {
public:
    // Draws a running USB surface scan in the panel's style; left empty, the
    // line says how far the scan got.
    using ScanLine = std::function<QWidget*(const DriveKit::SurfaceScan::Result&, const Palette&, QWidget* parent)>;

    EjectAwareLineView(DriveStore& store, DriveSummary drive, Palette palette, std::string normal,
                       ScanLine scanLine = {}, QWidget* parent = nullptr);
    ~EjectAwareLineView() override;
    EjectAwareLineView(const EjectAwareLineView&) = delete;
    EjectAwareLineView& operator=(const EjectAwareLineView&) = delete;

    const EjectAwareLine::Line& line() const { return line_; }
    QString shownText() const;
    QColor shownColor() const;

private:
    void rebuild();

    DriveStore& store_;
    DriveSummary drive_;
    Palette palette_;
    std::string normal_;
    ScanLine scanLine_;
    std::uint64_t observer_ = 0;
    bool pending_ = false;
    bool built_ = false;
    EjectAwareLine::Line line_;
    TextBlock* text_ = nullptr;
    QWidget* scan_ = nullptr;
};

} // namespace Pelloran
