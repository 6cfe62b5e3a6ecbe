#pragma once

#include "Pelloran/state/actions/EjectAwareLine.h"
#include "Pelloran/views/kit/Palette.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <string>

namespace Pelloran {

class DriveStore;
class StoreFollower;
class TextBlock;

// A drive's status line in the tray panel's rows (EjectAwareLine): the row's
// usual line, or the drive's scan, eject or mount state while it has one.
// It follows the store by itself.
class EjectAwareLineView : public QWidget {
public:
    // Draws a running USB surface scan in the panel's style; left empty, the
    // line says how far the scan got.
    using ScanLine = std::function<QWidget*(const DriveKit::SurfaceScan::Result&, const Palette&, QWidget* parent)>;

    static constexpr int maximumLines = 2;

    EjectAwareLineView(DriveStore& store, DriveSummary drive, Palette palette, std::string normal,
                       ScanLine scanLine = {}, QWidget* parent = nullptr);
    ~EjectAwareLineView() override;
    EjectAwareLineView(const EjectAwareLineView&) = delete;
    EjectAwareLineView& operator=(const EjectAwareLineView&) = delete;

    const EjectAwareLine::Line& line() const { return line_; }
    QString shownText() const;
    // The text's lines as drawn at its width now ("…" ending one cut short).
    QStringList shownLines() const;
    QColor shownColor() const;

private:
    void rebuild();

    DriveStore& store_;
    DriveSummary drive_;
    Palette palette_;
    std::string normal_;
    ScanLine scanLine_;
    bool built_ = false;
    EjectAwareLine::Line line_;
    TextBlock* text_ = nullptr;
    QWidget* scan_ = nullptr;
    std::unique_ptr<StoreFollower> follower_;
};

} // namespace Pelloran
