/*
 * Builds the card for a USB surface scan once, in the constructor, and from then on only fills,
 * shows or hides its sections. Observers on the store, the scan log and the scan session drive it:
 * the first two lead to refresh(), the last just feeds the usage charts. refresh() reads the store
 * anew, lets ScanCardLayout::make decide which sections belong on screen, and then updates the
 * widgets from that layout. The buttons change no widget themselves; they call the store, whose
 * change comes back through the observer. The static helpers hold the wording, the time estimate
 * and the blocking rule, and touch no widget.
 */
#include "Pelloran/views/scanviews/SurfaceScanCard.h"

#include "Pelloran/state/actions/DriveActions.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/NoticeCallout.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/overview/LastScanRow.h"
#include "Pelloran/rules/scan/ScanWording.h"
#include "Pelloran/views/scanviews/ScanGlobeView.h"
#include "Pelloran/views/scanviews/ScanStatsGrid.h"
#include "Pelloran/views/share/SharePanel.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace Pelloran {

namespace {

using PaintedText::qs;
using DriveKit::SurfaceScan::Mode;
using DriveKit::SurfaceScan::Result;

QLabel* label(const std::string& content, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* shown = new QLabel(qs(content), parent);
    // A QLabel guesses the format of its text by default, so without this a string that looks like
    // markup would be rendered as rich text.
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(font);
    QPalette colours = shown->palette();
    colours.setColor(QPalette::WindowText, color);
    shown->setPalette(colours);
    return shown;
}

// The globe's picture of a result: until the scan has planned its reads, a full sphere of unread regions.
Result shownOnGlobe(const Result& result)
{
    if (result.map) return result;
    Result shown = result;
    shown.map = DriveKit::ScanMap(DriveKit::ScanMap::defaultRegions, DriveKit::ScanMap::defaultRegions);
    return shown;
}

// The factories with which LastScanRow builds its globe, figures, legend and share control. Each
// captures the scheme by value, because they may be called after this function has returned, and
// each hands the new widget to the parent it is given.
ScanResultViews resultViews(ColorScheme scheme)
{
    ScanResultViews views;
    views.globe = [scheme](const Result& result, bool running, bool readout, QWidget* parent) -> QWidget* {
        auto* globe = new ScanGlobeView(result, running, readout, scheme, parent);
        globe->setFixedSize(330, 330);
        return globe;
    };
    views.statsGrid = [scheme](const Result& result, bool running, const Palette&, QWidget* parent) -> QWidget* {
        return new ScanStatsGrid(result, running, scheme, parent);
    };
    views.legend = [scheme](const Palette&, QWidget* parent) -> QWidget* { return new ScanLegend(scheme, parent); };
    // A scan that read something is shared as its card.
    views.shareControl = [scheme](const SavedScan& saved, QWidget* parent) -> QWidget* {
        // The item is made once, here, and copied into the provider lambda, so the control does
        // not refer back to `saved`. With no item there is no control, and the caller gets null.
        auto item = ShareItem::surfaceScan(saved);
        if (!item) return nullptr;
        return new ShareControl([item = *item] { return item; }, text("Share…"), scheme, ShareActions::host(), parent);
    };
    return views;
}


// A scan button: the scan's name, then how long it takes, faded.
ButtonContent scanButtonContent(DriveKit::SurfaceScan::Mode mode, double minutes)
{
    return ButtonContent::titleAndDetail(qs(ScanWording::modeTitle(mode)), qs(ScanWording::estimateText(minutes)));
}
} // namespace

// Chooses between two pictures of the card: the scan view, which returns early, and the resting
// view with buttons and footnote. A hand-over that is reading without any scan result falls into
// the resting view, so its buttons stay visible and refresh() has to disable them.
ScanCardLayout ScanCardLayout::make(const std::optional<Result>& result, bool reading, bool hasSaved)
{
    ScanCardLayout layout;
    // A running scan gets the globe even before its first read, but an ended one needs a map with
    // at least one region and at least one finished read. A scan that stopped with readsDone 0
    // therefore leaves the globe and reaches the branch that can show the enclosure note.
    const bool scanView =
        result && (reading || (result->map && result->map->count() >= 1 && result->readsDone >= 1));
    if (scanView) {
        layout.showsGlobe = true;
        // This can only be true while reading, since an ended scan without a map does not get into
        // this branch.
        layout.awaitsMap = !result->map.has_value();
        layout.running = reading;
        layout.showsSentences = !reading;
        layout.showsButtons = !reading;
        layout.afterScan = !reading;
        return layout;
    }
    // Covers an ended scan that did read something but has no map, or one without regions: it gets
    // its sentences without a globe.
    layout.showsSentences = result && result->readsDone > 0;
    layout.showsButtons = true;
    layout.showsFootnote = true;
    // Any result at all, even one that read nothing, takes precedence over the saved scan.
    layout.showsLastScan = hasSaved && !result;
    layout.showsNote = !reading && SurfaceScanCard::enclosureNote(result).has_value();
    return layout;
}

// A note needs all of these: a result, no finished read, a stop reason and no cancellation. An
// absent `cancelled` counts as not cancelled. The check on `stopped` also guards the dereferences
// below, where the reason becomes part of the advice or all of it.
std::optional<ScanNote> SurfaceScanCard::enclosureNote(const std::optional<Result>& result)
{
    if (!result || result->readsDone != 0 || !result->stopped || result->cancelled.value_or(false)) return std::nullopt;
    if (result->stalledOn) {
        return ScanNote{NoticeTone::warning, text("The enclosure didn\u2019t answer the scan"),
                        formatted("%@ Some enclosures need a while after Pelloran last read the drive: try the scan "
                                  "again in a few minutes.",
                                  {*result->stopped})};
    }
    return ScanNote{NoticeTone::info, text("The scan couldn\u2019t read through this enclosure"), *result->stopped};
}

// Waiting comes first and hides the step. Without a state, or when the state holds something other
// than a USBStep, the line falls back to the unmounting text, which is also the first step.
std::string SurfaceScanCard::stepLine(const std::optional<USBReadState>& state, bool waiting)
{
    if (waiting) return text("Waiting for the drive to answer\u2026");
    const USBStep* step = state ? std::get_if<USBStep>(&*state) : nullptr;
    if (!step) return text("Unmounting the drive\u2026");
    switch (*step) {
    case USBStep::unmounting: return text("Unmounting the drive\u2026");
    case USBStep::waitingForAssignment: return text("Waiting for you: follow the steps at the top right.");
    case USBStep::reading: return DriveActions::scanProgressStatus(0);
    case USBStep::returning: return text("Giving the drive back to macOS\u2026");
    }
    return text("Unmounting the drive\u2026");
}

// With a ceiling of 1000 MB/s the cap makes it 500, and 80 % of that is 400 MB/s, so
// 1,000,000,000,000 bytes take 2500 seconds, about 41.7 minutes. Without a known ceiling the same
// drive comes to about 69.4 minutes.
double SurfaceScanCard::fullScanMinutes(const DriveSummary& drive)
{
    const double speed = drive.ceilingMBps
                             ? static_cast<double>(std::min<std::int64_t>(*drive.ceilingMBps, 500)) * 0.8 * 1'000'000
                             : 240'000'000.0;
    // A ceiling of 0 gives a speed of 0; returning here keeps the division below from yielding
    // infinity for the button's text.
    if (!(speed > 0)) return 0;
    return static_cast<double>(drive.capacityBytes) / speed / 60;
}

// Checks the hand-over and the absence first, as they block whatever the eject state is. Without
// an eject state, or with a kind not listed here, the buttons stay usable.
bool SurfaceScanCard::scanBlocked(bool reading, const std::optional<EjectState>& eject, bool away)
{
    if (reading || away) return true;
    if (!eject) return false;
    return eject->kind == EjectState::Kind::ejected || eject->kind == EjectState::Kind::mounting ||
           eject->kind == EjectState::Kind::mountFailed;
}

SurfaceScanCard::SurfaceScanCard(DriveStore& store, DriveSummary drive, ColorScheme scheme, QWidget* parent,
                                 ProgressPlaces places)
    : QWidget(parent), store_(store), drive_(std::move(drive)), scheme_(scheme)
{
    setObjectName("surfaceScanCard");
    const Palette palette(scheme_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* surface = new CardSurface(palette, 16, this);
    outer->addWidget(surface);
    content_ = new QVBoxLayout(surface);
    content_->setContentsMargins(20, 18, 20, 18);
    content_->setSpacing(14);

    // 1. The header.
    auto* header = new QHBoxLayout();
    header->addWidget(label(text("Surface scan"), Fonts::system(13, FontWeight::semibold), palette.ink, surface));
    header->addStretch(1);
    header->addWidget(label(text("Read-only. The drive is unavailable while Pelloran reads it."),
                            Fonts::system(12, FontWeight::regular), palette.ink3, surface));
    content_->addLayout(header);

    // 2. The globe row: the globe, and beside it the step line or the figures, the usage, the legend and Cancel.
    globeRow_ = new QWidget(surface);
    globeRow_->setObjectName("scanGlobeRow");
    auto* row = new QHBoxLayout(globeRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(26);
    // An empty, stopped result only fills the constructor's argument; refresh() replaces it before
    // the globe row is made visible. The figures grid below starts the same way.
    globe_ = new ScanGlobeView(Result(Mode::quick), false, true, scheme_, globeRow_);
    globe_->setFixedSize(330, 330);
    row->addWidget(globe_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(18);
    stepLine_ = label({}, Fonts::system(13, FontWeight::medium), palette.ink, globeRow_);
    stepLine_->setObjectName("scanStepLine");
    stepLine_->setWordWrap(true);
    column->addWidget(stepLine_);
    grid_ = new ScanStatsGrid(Result(Mode::quick), false, scheme_, globeRow_);
    column->addWidget(grid_);
    usage_ = new ScanUsageView(store_.scanSession().usage(), scheme_, globeRow_);
    column->addWidget(usage_);
    legend_ = new ScanLegend(scheme_, globeRow_);
    column->addWidget(legend_);
    cancelRow_ = new QWidget(globeRow_);
    auto* cancelLine = new QHBoxLayout(cancelRow_);
    cancelLine->setContentsMargins(0, 0, 0, 0);
    cancelLine->setSpacing(12);
    cancelButton_ = new StyledButton(ButtonContent(qs(text("Cancel"))), ButtonStyle::secondary, false, scheme_, cancelRow_);
    cancelButton_->setObjectName("scanCancel");
    // The handlers read drive_ when clicked rather than capturing a copy, so after setDrive() they
    // act on the new drive. The scan buttons and Done work the same way.
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { store_.cancelUSBRead(drive_); });
    cancelLine->addWidget(cancelButton_, 0, Qt::AlignVCenter);
    // Said only of what is there to see once the window is closed.
    if (const auto keepsGoingText = ScanWording::keepsGoingText(places.inTray, places.onLauncher)) {
        auto* keepsGoing =
            new TextBlock(qs(*keepsGoingText), Fonts::system(11.5, FontWeight::regular), palette.ink3, 0, cancelRow_);
        keepsGoing->setObjectName("scanKeepsGoing");
        cancelLine->addWidget(keepsGoing, 1);
    } else {
        // Takes the room the text would have had, so that Cancel stays at the left edge.
        cancelLine->addStretch(1);
    }
    column->addWidget(cancelRow_);
    column->addStretch(1);
    row->addLayout(column, 1);
    content_->addWidget(globeRow_);

    // 3. The result in sentences.
    sentences_ = new QWidget(surface);
    auto* sentenceStack = new QVBoxLayout(sentences_);
    sentenceStack->setContentsMargins(0, 0, 0, 0);
    sentenceStack->setSpacing(4);
    headline_ = new TextBlock({}, Fonts::system(12.5, FontWeight::medium), palette.ink, 0, sentences_);
    headline_->setObjectName("scanHeadline");
    details_ = new TextBlock({}, Fonts::system(12, FontWeight::regular), palette.ink2, 0, sentences_);
    details_->setObjectName("scanDetails");
    sentenceStack->addWidget(headline_);
    sentenceStack->addWidget(details_);
    content_->addWidget(sentences_);

    // 4. and 5. The last-scan row and the enclosure note are made when there is something to show.
    lastScanHolder_ = new QWidget(surface);
    auto* lastScanStack = new QVBoxLayout(lastScanHolder_);
    lastScanStack->setContentsMargins(0, 0, 0, 0);
    content_->addWidget(lastScanHolder_);

    // 6. The scan buttons, with Done after a scan.
    buttons_ = new QWidget(surface);
    buttons_->setObjectName("scanButtons");
    auto* buttonRow = new QHBoxLayout(buttons_);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    // The quick scan's estimate is a fixed minute, independent of the drive; only the full scan's
    // depends on capacity and link, which is why setDrive() renews just that button.
    quickButton_ = new StyledButton(scanButtonContent(Mode::quick, 1.0), ButtonStyle::secondary, true, scheme_, buttons_);
    quickButton_->setObjectName("scanQuick");
    fullButton_ = new StyledButton(scanButtonContent(Mode::full, fullScanMinutes(drive_)), ButtonStyle::secondary, true,
                                   scheme_, buttons_);
    fullButton_->setObjectName("scanFull");
    doneButton_ = new StyledButton(ButtonContent(qs(text("Done"))), ButtonStyle::ghost, false, scheme_, buttons_);
    doneButton_->setObjectName("scanDone");
    connect(quickButton_, &QAbstractButton::clicked, this, [this] { store_.startUSBScan(drive_, Mode::quick); });
    connect(fullButton_, &QAbstractButton::clicked, this, [this] { store_.startUSBScan(drive_, Mode::full); });
    connect(doneButton_, &QAbstractButton::clicked, this, [this] { store_.clearUSBScan(drive_); });
    buttonRow->addWidget(quickButton_);
    buttonRow->addWidget(fullButton_);
    buttonRow->addStretch(1);
    buttonRow->addWidget(doneButton_);
    content_->addWidget(buttons_);

    // 7. The footnote.
    footnote_ = new TextBlock(qs(text("A full scan reads every block, which takes a long time over USB. On an SSD, the "
                                      "drive's own error counters say more than a read scan: blocks it has trimmed read "
                                      "back without touching the flash.")),
                              Fonts::system(11.5, FontWeight::regular), palette.ink3, 0, surface);
    content_->addWidget(footnote_);

    // Observing starts after the widgets exist, because refresh() dereferences them without
    // checks. Fields outside this list do not affect the card and are ignored.
    storeObserver_ = store_.observe([this](DriveStore::Field field) {
        using Field = DriveStore::Field;
        if (field == Field::usbScans || field == Field::usbScanWaits || field == Field::usbReads ||
            field == Field::usbReadStates || field == Field::ejectStates || field == Field::usbUnreturned) {
            refresh();
        }
    });
    logObserver_ = store_.scanLog().observe([this] { refresh(); });
    // A new usage sample changes the two charts and nothing else, so it skips the full refresh().
    sessionObserver_ = store_.scanSession().observe([this] { usage_->setUsage(store_.scanSession().usage()); });
    refresh();
}

// The callbacks capture `this`, so they must be gone before the card is. The body runs before
// QWidget's destructor deletes the children, so no callback can reach a deleted widget. The store
// must outlive the card, which holds it by reference.
SurfaceScanCard::~SurfaceScanCard()
{
    store_.removeObserver(storeObserver_);
    store_.scanLog().unobserve(logObserver_);
    store_.scanSession().unobserve(sessionObserver_);
}

void SurfaceScanCard::setDrive(DriveSummary drive)
{
    drive_ = std::move(drive);
    fullButton_->setContent(scanButtonContent(Mode::full, fullScanMinutes(drive_)));
    refresh();
}

// Replaces the 330-point size set in the constructor. refresh() still passes results to this globe
// afterwards, but never resets its size or drawing.
void SurfaceScanCard::drawGlobeWith(int side, std::function<void(QPainter&, QSizeF)> drawing)
{
    globe_->setFixedSize(side, side);
    globe_->setDrawing(std::move(drawing));
}

// Brings each section in line with the store. It may run at any time and repeatedly: the fixed
// widgets are simply set again, while the last-scan row and the note are rebuilt only when their
// content differs from what is shown.
void SurfaceScanCard::refresh()
{
    const Palette palette(scheme_);
    const auto result = store_.usbScan(drive_);
    // A drive without a USB key cannot be looked up among the reads and counts as not reading,
    // which also makes `waiting` false.
    const bool reading = drive_.usbKey && store_.isReadingOverUSB(*drive_.usbKey);
    const bool waiting = reading && store_.usbScanWaiting(drive_);
    const auto saved = store_.scanLog().lastScan(drive_, store_.allDrives());
    layout_ = ScanCardLayout::make(result, reading, saved.has_value());

    globeRow_->setVisible(result && layout_.showsGlobe);
    if (result && layout_.showsGlobe) {
        globe_->setResult(shownOnGlobe(*result), reading);
        // A scan waiting for its drive says so, above its figures once they show.
        const bool showsLine = layout_.awaitsMap || waiting;
        // The line and the figures are not exclusive: before the map there is only the line, with
        // a map normally only the figures, and with a map and a waiting drive both.
        stepLine_->setVisible(showsLine);
        grid_->setVisible(!layout_.awaitsMap);
        if (showsLine) stepLine_->setText(qs(stepLine(store_.usbReadState(drive_), waiting)));
        if (!layout_.awaitsMap) grid_->setResult(*result, reading, waiting);
        usage_->setVisible(layout_.running);
        usage_->setUsage(store_.scanSession().usage());
        cancelRow_->setVisible(layout_.running);
    }

    sentences_->setVisible(result && layout_.showsSentences);
    if (result && layout_.showsSentences) {
        headline_->setText(qs(ScanWording::headline(*result)));
        details_->setText(qs(ScanWording::details(*result)));
        details_->setColor(result->unreadableCount() > 0 ? palette.orange : palette.ink2);
    }

    const bool showsLast = saved && layout_.showsLastScan;
    // An unchanged saved scan keeps its row, so a refresh for some other reason does not rebuild
    // it. If scan A is shown and the log now returns B, A's row is dropped here and B's is made
    // below.
    if (!showsLast || shownSaved_ != saved) {
        if (lastScan_) {
            // deleteLater() waits for the event loop, so the old row is hidden at once; otherwise
            // it could show together with its successor. Clearing the pointer lets the next block
            // create a new one.
            lastScan_->hide();
            lastScan_->deleteLater();
            lastScan_ = nullptr;
        }
        shownSaved_.reset();
    }
    if (showsLast && !lastScan_) {
        lastScan_ = new LastScanRow(*saved, scheme_, resultViews(scheme_), lastScanHolder_);
        lastScanHolder_->layout()->addWidget(lastScan_);
        shownSaved_ = saved;
    }
    lastScanHolder_->setVisible(showsLast);

    const auto note = layout_.showsNote ? enclosureNote(result) : std::nullopt;
    // Two absent notes compare equal, so in the usual case nothing happens here. A changed note is
    // replaced as a whole.
    if (note != shownNote_) {
        if (note_) {
            note_->hide();
            note_->deleteLater();
            note_ = nullptr;
        }
        shownNote_ = note;
        if (note) {
            note_ = new NoticeCallout(qs(note->title), qs(note->advice),
                                      note->tone == NoticeTone::info ? QStringLiteral("info.circle")
                                                                     : QStringLiteral("exclamationmark.triangle"),
                                      note->tone, std::nullopt, [] {}, scheme_, buttons_->parentWidget());
            note_->setObjectName("scanEnclosureNote");
            // Inserting at the index of the buttons pushes them down by one and puts the note
            // directly above them, wherever they stand in the column.
            content_->insertWidget(content_->indexOf(buttons_), note_);
        }
    }

    buttons_->setVisible(layout_.showsButtons);
    // Matters when the buttons are visible although the drive is taken, as during a hand-over
    // without a scan result, or while the drive is ejected.
    const bool blocked = scanBlocked(reading, store_.ejectState(drive_), store_.isAway(drive_));
    quickButton_->setEnabled(!blocked);
    fullButton_->setEnabled(!blocked);
    doneButton_->setVisible(layout_.afterScan);
    footnote_->setVisible(layout_.showsFootnote);
}

} // namespace Pelloran
