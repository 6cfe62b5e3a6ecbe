#pragma once

#include "Pelloran/rules/benchmark/LocalTime.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/scan/SavedScan.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <string>

class QHBoxLayout;
class QVBoxLayout;

namespace Pelloran {

class AnimatedValue;
class StyledButton;

// The surface-scan feature's views of a scan result, which the row shows
// when it is given them: the globe of the scan (`readout`: with its centred
// figure; the row passes `running` false), the grid of its numbers, the
// globe's legend, and the button that shares the saved scan.
struct ScanResultViews {
    std::function<QWidget*(const DriveKit::SurfaceScan::Result&, bool running, bool readout, QWidget* parent)> globe;
    std::function<QWidget*(const DriveKit::SurfaceScan::Result&, bool running, const Palette&, QWidget* parent)> statsGrid;
    std::function<QWidget*(const Palette&, QWidget* parent)> legend;
    std::function<QWidget*(const SavedScan&, QWidget* parent)> shareControl;
};

// A drive's last finished surface scan, kept from before, in the surface-scan
// card of the Health data page's Diagnostics: a small still globe, the kind
// of scan and when it ended in capitals, its headline and details (orange
// when anything was unreadable), a share button and "Show". "Show" unfolds
// the full globe with its readout beside the scan's numbers and the legend;
// "Hide" folds them away. It draws one saved scan and never starts or
// changes a scan; the card makes a new row for a newer scan, which starts closed.
class LastScanRow : public QWidget {
public:
    LastScanRow(SavedScan saved, ColorScheme scheme, ScanResultViews views = {}, QWidget* parent = nullptr);
    ~LastScanRow() override;

    const SavedScan& saved() const { return saved_; }
    // "Last full scan · Oct 11, 2026, 2:02 PM", in normal case (the view upper-cases it).
    static std::string title(const SavedScan& saved, const TimeStyle& style = TimeStyle::current());
    // The details are drawn in orange once anything could not be read.
    static bool detailsWarn(const SavedScan& saved);

    bool isOpen() const { return open_; }
    // As the "Show" and "Hide" button does.
    void setOpen(bool open);
    // "Show" or "Hide"; none when there is nothing to unfold (no globe or numbers were given).
    StyledButton* toggle() const { return toggle_; }
    QWidget* detail() const { return detail_; }

private:
    SavedScan saved_;
    ColorScheme scheme_;
    Palette palette_;
    ScanResultViews views_;
    bool open_ = false;
    QVBoxLayout* stack_ = nullptr;
    QHBoxLayout* summary_ = nullptr;
    StyledButton* toggle_ = nullptr;
    QPointer<QWidget> detail_;
    std::unique_ptr<AnimatedValue> fade_;
};

} // namespace Pelloran
