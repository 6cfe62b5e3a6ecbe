#pragma once

#include "DriveKit/scan/Result.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/rules/scan/DockProgress.h"

#include <QtWidgets/QWidget>

#include <cstdint>

namespace Pelloran {

class TextBlock;

// A drive's line in the tray panel while Pelloran scans its surface:
// "Scanning · 64%" over a thin bar 120 points wide whose fill shows the same
// share, violet while the scan is clean, orange once it met a slow read, red
// once it met an unreadable one.
class MenuBarScanLine : public QWidget {
public:
    using Tone = DockProgress::Tone;

    MenuBarScanLine(const DriveKit::SurfaceScan::Result& result, const Palette& palette, QWidget* parent = nullptr);

    // Reads done of reads planned, in whole percent (0 with nothing planned),
    // and what the scan has met so far, as the launcher entry shows them.
    static std::int64_t percent(const DriveKit::SurfaceScan::Result& result);
    static Tone tone(const DriveKit::SurfaceScan::Result& result);
    static QColor toneColor(Tone tone);
    // "Scanning · 64%", the percentage in the user's locale.
    static QString text(std::int64_t percent);
    // The fill's width in a track `width` wide: the share, at least a 3-point stub.
    static double fillWidth(double width, std::int64_t percent);

    QString shownText() const;

private:
    class Bar;

    TextBlock* text_;
    Bar* bar_;
};

} // namespace Pelloran
