/*
 * Shows a shared test runner's state for one drive. The runner calls back into refresh, which
 * looks up the drive's run and finished result, lets panelInput turn them into panel input, and
 * shows either the globe panel or the start buttons. Clicks go back to the runner, which is held
 * by reference and must outlive the card. The log rows depend on the drive's summary alone, so the
 * constructor and setDrive rebuild them, not the observer.
 */
#include "Pelloran/views/selftest/SelfTestCard.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/selftest/PlainLabel.h"
#include "Pelloran/views/window/Leaving.h"
#include "Support/Locale.h"
#include "Support/NumberText.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

using PaintedText::qs;
using Outcome = DriveKit::SelfTest::Outcome;

// One row of the drive's self-test log: the kind, the outcome and when it ran, under a hairline.
class LogRow : public QWidget {
public:
    LogRow(const DriveKit::SelfTest::Entry& entry, ColorScheme scheme, QWidget* parent)
        : QWidget(parent), entry_(entry), palette_(scheme)
    {
        setObjectName("selfTestLogRow");
        // The text is centred vertically, so the extra 16 leaves 8 above and below; a line height
        // of 15.2 gives 31.2, rounded up to 32.
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(Fonts::system(12.5, FontWeight::regular)).height() + 16)));
        // The row is painted by hand and has no child labels, so a screen reader depends on this
        // name.
        setAccessibleName(qs(entry.kindLabel() + ", " + DriveKit::SelfTest::label(entry.outcome) + ", " + hoursText()));
    }

    std::string hoursText() const
    {
        return formatted("at %@ h", {Support::NumberText::integer(entry_.powerOnHours, Support::Locale::current())});
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double w = width();
        const double h = height();
        const QFont kindFont = Fonts::system(12.5, FontWeight::regular);
        const QFont outcomeFont = Fonts::system(12.5, FontWeight::medium);
        const QFont hoursFont = Fonts::monospaced(11.5, FontWeight::regular);
        // The columns run from the leading edge; their words read the right way.
        Mirror::mirrorShapes(painter, *this);
        painter.setFont(kindFont);
        painter.setPen(palette_.ink);
        Mirror::drawText(painter, QRectF(0, 0, w / 2, h), Qt::AlignLeft | Qt::AlignVCenter, qs(entry_.kindLabel()));
        // Three cases: a failure turns orange, a pass takes the full ink, and any other outcome
        // keeps this quieter one.
        QColor outcomeColour = palette_.ink2;
        if (DriveKit::SelfTest::failed(entry_.outcome)) outcomeColour = palette_.orange;
        if (entry_.outcome == Outcome::passed) outcomeColour = palette_.ink;
        // Fixed, so the outcomes line up from row to row: at a width of 400 they end at 282 and
        // the hours run from 290 to 400.
        const double hoursWidth = 110;
        painter.setFont(outcomeFont);
        painter.setPen(outcomeColour);
        Mirror::drawText(painter, QRectF(0, 0, w - hoursWidth - 8, h), Qt::AlignRight | Qt::AlignVCenter,
                         qs(DriveKit::SelfTest::label(entry_.outcome)));
        painter.setFont(hoursFont);
        painter.setPen(palette_.ink3);
        Mirror::drawText(painter, QRectF(w - hoursWidth, 0, hoursWidth, h), Qt::AlignRight | Qt::AlignVCenter, qs(hoursText()));
        painter.fillRect(QRectF(0, 0, w, 1), palette_.hairline);
    }

private:
    DriveKit::SelfTest::Entry entry_;
    Palette palette_;
};

// Returns a copy, or nothing for an unknown key; find is used so that a lookup never adds an
// entry.
template <typename Map>
auto entryOf(const Map& map, const ListKey& key) -> std::optional<typename Map::mapped_type>
{
    const auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

} // namespace

std::optional<SelfTestGlobePanel::Input> SelfTestCard::panelInput(const DriveSummary& drive,
                                                                  const std::optional<SelfTestRunner::Run>& run,
                                                                  const std::optional<SelfTestRunner::Finished>& finished)
{
    std::optional<DriveKit::SelfTest::Entry> lastEntry;
    if (!drive.selfTests.empty()) lastEntry = drive.selfTests.front();
    // The test that just failed is in the drive's log before the drive's summary is read again.
    if (!run && finished && finished->loggedEntry) lastEntry = finished->loggedEntry;
    // A run wins over a finished result that is still held, and that result is left out of the
    // input.
    if (run) return SelfTestGlobePanel::Input{SelfTestGlobe::Moment::running(run->percentDone), run, std::nullopt, lastEntry};
    if (!finished) return std::nullopt;
    SelfTestGlobe::Moment moment = SelfTestGlobe::Moment::passed();
    if (finished->outcome != Outcome::passed) {
        std::optional<int> region;
        // Only a read failure has a block to point at, and the entry must be one too, since it may
        // come from the older summary log.
        if (finished->outcome == Outcome::readFailure && lastEntry && lastEntry->outcome == Outcome::readFailure) {
            // The sector size decides the place: on 512,000,000,000 bytes, block 250,000,000 is a
            // quarter of the way in at 512 bytes a sector, so region 512 of 2048. At 4096 there
            // are only 125,000,000 blocks, so there is no region and the failure shows without a
            // marker.
            region = SelfTestGlobe::badRegion(lastEntry->failingLBA, drive.capacityBytes, SelfTestGlobe::regions,
                                              finished->logicalSectorSize.value_or(512));
        }
        moment = SelfTestGlobe::Moment::failed(finished->percentDone, region);
    }
    return SelfTestGlobePanel::Input{moment, std::nullopt, finished, lastEntry};
}

ButtonContent SelfTestCard::buttonContent(const std::string& title, std::optional<int> minutes)
{
    if (!minutes) return ButtonContent(qs(title));
    return ButtonContent::titleAndDetail(qs(title), qs(SelfTestRunner::durationText(*minutes)));
}

SelfTestCard::SelfTestCard(SelfTestRunner& runner, DriveSummary drive, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), runner_(runner), drive_(std::move(drive)), scheme_(scheme)
{
    setObjectName("selfTestCard");
    const Palette palette(scheme_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* surface = new CardSurface(palette, 16, this);
    outer->addWidget(surface);
    content_ = new QVBoxLayout(surface);
    content_->setContentsMargins(20, 18, 20, 18);
    content_->setSpacing(14);

    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(plainLabel(text("Self-test"), Fonts::system(13, FontWeight::semibold), palette.ink, surface));
    titleRow->addStretch(1);
    titleRow->addWidget(plainLabel(text("The drive checks itself while it keeps working. Nothing is written."),
                                   Fonts::system(12, FontWeight::regular), palette.ink3, surface));
    content_->addLayout(titleRow);

    // The buttons or the globe panel: one gives way to the other with a
    // quick fade while the card's height follows.
    main_ = new LeavingSlot(surface);
    main_->setObjectName("selfTestMain");
    main_->setLeavingWay({Motion::quick, 0});
    content_->addWidget(main_);

    // Registered only once content_ and main_ exist, because refresh fills main_. The first
    // refresh is called by hand, so the card has its content before any change is announced.
    observer_ = runner_.observe([this] { refresh(); });
    refresh();
    rebuildLog();
}

// The observer captures this, so it must be gone before the card is.
SelfTestCard::~SelfTestCard() { runner_.removeObserver(observer_); }

void SelfTestCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    checkedKey_ = SelfTestRunner::runKey(drive_);
    runner_.check(drive_);
}

void SelfTestCard::setDrive(DriveSummary drive)
{
    // Compared before the move below, which overwrites the old drive's key.
    const bool newKey = SelfTestRunner::runKey(drive) != SelfTestRunner::runKey(drive_);
    drive_ = std::move(drive);
    // Another drive plugged into the row's port shows none of the one before's results.
    runner_.takeRow(drive_);
    refresh();
    rebuildLog();
    // A hidden card needs no check here: showEvent makes it with the new drive.
    if (newKey && isVisible()) {
        checkedKey_ = SelfTestRunner::runKey(drive_);
        runner_.check(drive_);
    }
}

QWidget* SelfTestCard::makeButtons()
{
    auto* buttons = new QWidget;
    buttons->setObjectName("selfTestButtons");
    buttonRow_ = new QHBoxLayout(buttons);
    buttonRow_->setContentsMargins(0, 0, 0, 0);
    buttonRow_->setSpacing(8);
    shortButton_ = new StyledButton(ButtonContent(qs(text("Short test"))), ButtonStyle::secondary, true, scheme_, buttons);
    shortButton_->setObjectName("selfTestShort");
    extendedButton_ =
        new StyledButton(ButtonContent(qs(text("Extended test"))), ButtonStyle::secondary, true, scheme_, buttons);
    extendedButton_->setObjectName("selfTestExtended");
    buttonRow_->addWidget(shortButton_);
    buttonRow_->addWidget(extendedButton_);
    buttonRow_->addStretch(1);
    // The handlers read drive_ at the click, so setDrive needn't connect them again.
    connect(shortButton_, &QAbstractButton::clicked, this,
            [this] { runner_.start(DriveKit::SelfTest::Kind::short_, drive_); });
    connect(extendedButton_, &QAbstractButton::clicked, this,
            [this] { runner_.start(DriveKit::SelfTest::Kind::extended, drive_); });
    // Any earlier problem text belonged to the previous button block; keeping the pointer would
    // make refresh remove it from a row it was never in.
    problem_ = nullptr;
    return buttons;
}

// At most one of panel_ and buttons_ is set, and that one tells which block is showing. The button
// and row pointers are used only while buttons_ is set, as they may belong to a replaced block.
void SelfTestCard::refresh()
{
    const ListKey key = SelfTestRunner::runKey(drive_);
    const auto input = panelInput(drive_, entryOf(runner_.runs(), key), entryOf(runner_.finished(), key));
    if (input) {
        if (panel_) {
            // The same panel carries on from running to finished, so the slot changes its content
            // only between buttons and panel.
            panel_->setInput(*input);
            return;
        }
        // A test started, ended or was dismissed: the main block changes.
        buttons_ = nullptr;
        // The key is worked out when the panel calls back, not captured, because the panel can
        // outlast a change of drive.
        panel_ = new SelfTestGlobePanel(*input, scheme_, [this] { runner_.dismiss(SelfTestRunner::runKey(drive_)); });
        main_->setContent(panel_);
        return;
    }
    if (!buttons_) {
        panel_ = nullptr;
        buttons_ = makeButtons();
        main_->setContent(buttons_);
    }
    const auto estimates = entryOf(runner_.estimates(), key);
    shortButton_->setContent(buttonContent(text("Short test"), estimates ? estimates->shortMinutes : std::nullopt));
    extendedButton_->setContent(
        buttonContent(text("Extended test"), estimates ? estimates->extendedMinutes : std::nullopt));
    // The text is made anew on each refresh, so a problem the runner has dropped disappears. It is
    // hidden at once, since deleteLater waits for the event loop.
    if (problem_) {
        buttonRow_->removeWidget(problem_);
        problem_->hide();
        problem_->deleteLater();
        problem_ = nullptr;
    }
    if (const auto problem = entryOf(runner_.problems(), key)) {
        const Palette palette(scheme_);
        problem_ = new TextBlock(qs(*problem), Fonts::system(12, FontWeight::regular), palette.orange, 0, buttons_);
        problem_->setObjectName("selfTestProblem");
        // Index 2 is just after the two buttons and before the trailing stretch.
        buttonRow_->insertWidget(2, problem_, 1);
    }
}

void SelfTestCard::rebuildLog()
{
    if (log_) {
        content_->removeWidget(log_);
        log_->hide();
        log_->deleteLater();
        log_ = nullptr;
    }
    // With no logged tests log_ stays null, so no empty widget adds spacing to the card.
    if (drive_.selfTests.empty()) return;
    log_ = new QWidget(main_->parentWidget());
    log_->setObjectName("selfTestLog");
    auto* rows = new QVBoxLayout(log_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Entries are taken from the front, the end panelInput reads its last entry from: 8 logged
    // tests give 5 rows, 3 give 3.
    const std::size_t shown = std::min<std::size_t>(drive_.selfTests.size(), 5);
    for (std::size_t i = 0; i < shown; ++i) rows->addWidget(new LogRow(drive_.selfTests[i], scheme_, log_));
    // Appended last, which keeps the log below the main block after every rebuild.
    content_->addWidget(log_);
}

} // namespace Pelloran
