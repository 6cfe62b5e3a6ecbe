#pragma once

#include "DriveKit/scan/Result.h"
#include "Pelloran/rules/handover/USBReadState.h"
#include "Pelloran/views/kit/CalloutLook.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/state/store/DriveStore.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <string>

class QHBoxLayout;
class QLabel;
class QPainter;
class QVBoxLayout;

namespace Pelloran {

class LastScanRow;
class ScanGlobeView;
class ScanLegend;
class ScanStatsGrid;
class ScanUsageView;
class StyledButton;
class TextBlock;

// What the surface-scan card shows for the store's state of its drive.
struct ScanCardLayout {
    bool showsGlobe = false;
    bool awaitsMap = false;
    bool running = false;
    bool showsSentences = false;
    bool showsButtons = false;
    bool afterScan = false;
    bool showsFootnote = false;
    bool showsLastScan = false;
    bool showsNote = false;

    static ScanCardLayout make(const std::optional<DriveKit::SurfaceScan::Result>& result, bool reading, bool hasSaved);
    bool operator==(const ScanCardLayout&) const = default;
};

// Where a running scan stays seen with the window closed: the tray icon
// (`inTray`; without it closing the window quits) and the launcher entry's
// progress (`onLauncher`).
struct ScanProgressPlaces {
    bool inTray = true;
    bool onLauncher = true;
};

// The note after a scan that read nothing because the enclosure would not let it.
struct ScanNote {
    NoticeTone tone = NoticeTone::info;
    std::string title;
    std::string advice;
    bool operator==(const ScanNote&) const = default;
};

// The Health data page's card for a read-only surface scan of a USB drive:
// Quick scan and Full scan hand the drive to the store, which runs the scan
// inside the USB hand-over; the card then shows the hand-over's steps, the
// live globe with its figures, the application's own use, the result in
// sentences, a note when the enclosure let nothing be read, and the drive's
// last saved scan. It keeps nothing of its own: every section follows the
// store, its scan session and the scan log, so a scan goes on and stays in
// view when the window is closed and opened again.
class SurfaceScanCard : public QWidget {
public:
    using ProgressPlaces = ScanProgressPlaces;

    SurfaceScanCard(DriveStore& store, DriveSummary drive, ColorScheme scheme, QWidget* parent = nullptr,
                    ProgressPlaces places = ProgressPlaces{});
    ~SurfaceScanCard() override;

    void setDrive(DriveSummary drive);
    const DriveSummary& drive() const { return drive_; }

    // The globe `side` points square, drawn by `drawing` in place of its own
    // painter and clock: the scan film shows this card with the globe of the
    // scan it plays.
    void drawGlobeWith(int side, std::function<void(QPainter&, QSizeF)> drawing);
    ScanGlobeView* globeView() const { return globe_; }

    static std::optional<ScanNote> enclosureNote(const std::optional<DriveKit::SurfaceScan::Result>& result);
    // The line beside the globe while it waits for its map, and while a
    // running scan waits for its drive (`waiting`), whatever its step.
    static std::string stepLine(const std::optional<USBReadState>& state, bool waiting = false);
    // The Full scan's estimated minutes: capacity at 80 % of the link's ceiling (at most 500 MB/s), else 240 MB/s.
    static double fullScanMinutes(const DriveSummary& drive);
    // The scan buttons are blocked while a hand-over holds the drive, while it
    // is ejected, being mounted or failed to mount, and while it is away
    // after a hand-over it did not come back from (`away`).
    static bool scanBlocked(bool reading, const std::optional<EjectState>& eject, bool away = false);

    const ScanCardLayout& layout() const { return layout_; }
    StyledButton* quickButton() const { return quickButton_; }
    StyledButton* fullButton() const { return fullButton_; }
    StyledButton* cancelButton() const { return cancelButton_; }
    StyledButton* doneButton() const { return doneButton_; }

private:
    void refresh();

    DriveStore& store_;
    DriveSummary drive_;
    ColorScheme scheme_;
    ScanCardLayout layout_;
    DriveStore::ObserverId storeObserver_ = 0;
    ScanLog::ObserverId logObserver_ = 0;
    ScanSession::ObserverId sessionObserver_ = 0;
    QVBoxLayout* content_ = nullptr;
    QWidget* globeRow_ = nullptr;
    ScanGlobeView* globe_ = nullptr;
    QLabel* stepLine_ = nullptr;
    ScanStatsGrid* grid_ = nullptr;
    ScanUsageView* usage_ = nullptr;
    ScanLegend* legend_ = nullptr;
    QWidget* cancelRow_ = nullptr;
    StyledButton* cancelButton_ = nullptr;
    QWidget* sentences_ = nullptr;
    TextBlock* headline_ = nullptr;
    TextBlock* details_ = nullptr;
    QWidget* lastScanHolder_ = nullptr;
    LastScanRow* lastScan_ = nullptr;
    std::optional<SavedScan> shownSaved_;
    QWidget* note_ = nullptr;
    std::optional<ScanNote> shownNote_;
    QWidget* buttons_ = nullptr;
    StyledButton* quickButton_ = nullptr;
    StyledButton* fullButton_ = nullptr;
    StyledButton* doneButton_ = nullptr;
    QWidget* footnote_ = nullptr;
};

} // namespace Pelloran
