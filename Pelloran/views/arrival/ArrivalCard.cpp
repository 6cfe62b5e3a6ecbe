/*
 * Redraws the plug-in card from a fresh ArrivalProgress whenever something it shows changes. Store
 * notices, the quick-step timer, the countdown and the pointer each change a little state and end
 * in rebuild(), which replaces the column's widgets, measures them and reports a new size.
 * storeChanged(), setQuickStep() and checkHealth() call completeChanged() before rebuild(), since
 * it sets the countdown that the new Dismiss button prints. Hovering is worked out from the
 * pointer's place as well as from enter and leave events, because it decides whether the countdown
 * moves.
 */
#include "Pelloran/views/arrival/ArrivalCard.h"

#include "Pelloran/views/arrival/ArrivalCardParts.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/actions/DriveActions.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/OKLab.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ProblemCallout.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/views/kit/SignalMeter.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/kit/Tier.h"

#include <QtCore/QEvent>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace Pelloran {

namespace {

QString q(const std::string& value) { return QString::fromStdString(value); }

} // namespace

using namespace ArrivalCardParts;

// The order counts: the column exists before the first rebuild(), and lastState_ is read before
// the observer is added, so the first notice has a state to compare with. That rebuild() runs
// inside the constructor, and since lastSize_ starts invalid it calls `resized` before the caller
// holds the finished card.
ArrivalCard::ArrivalCard(const DriveSummary& initial, bool autoRead, DriveStore& store, Actions actions,
                         ColorScheme scheme, QWidget* parent)
    : QWidget(parent), initial_(initial), store_(store), actions_(std::move(actions)), scheme_(scheme), usbFlow_(autoRead)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(cardWidth + 2 * margin());
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(margin() + 16, margin() + 16, margin() + 16, margin() + 16);
    column_->setSpacing(0);
    lastState_ = store_.usbReadState(liveDrive());
    quickTimer_.setSingleShot(true);
    // Each firing starts the next wait itself. The waits are 450 ms at step 0, 700 ms at step 1
    // and 450 ms at step 2, so step 3 comes after about 1.6 s and the timer rests.
    QObject::connect(&quickTimer_, &QTimer::timeout, this, [this] {
        setQuickStep(step_ + 1);
        if (step_ < 3 && timersRunning_) quickTimer_.start(step_ == 1 ? 700 : 450);
    });
    countdownTimer_.setInterval(1000);
    QObject::connect(&countdownTimer_, &QTimer::timeout, this, [this] { tickCountdown(); });
    observer_ = store_.observe([this](DriveStore::Field field) {
        using Field = DriveStore::Field;
        // Other fields are let pass, which spares replacing widgets the user may be pressing. A
        // field that rebuild() comes to depend on must be added here, or the card shows the old
        // value until something else redraws it.
        if (field == Field::allDrives || field == Field::usbReadStates || field == Field::cancelledUSBReads ||
            field == Field::usbReads || field == Field::usbUnreturned || field == Field::usbReadTiers) {
            storeChanged();
        }
    });
    rebuild();
    restartQuickSteps();
}

ArrivalCard::~ArrivalCard() { store_.removeObserver(observer_); }

void ArrivalCard::setShadowed(bool shadowed)
{
    if (shadowed == shadowed_) return;
    // Set first, because margin() below reads it. With the shadow the widget is 360 + 2 * 20 = 400
    // wide and its contents lie 36 in; plain it is 360 wide and they lie 16 in. Either way 328 is
    // left for the content.
    shadowed_ = shadowed;
    setAttribute(Qt::WA_TranslucentBackground, shadowed_);
    setFixedWidth(cardWidth + 2 * margin());
    column_->setContentsMargins(margin() + 16, margin() + 16, margin() + 16, margin() + 16);
    rebuild();
}

DriveSummary ArrivalCard::liveDrive() const { return ArrivalProgress::liveDrive(initial_, store_.drives()); }

// Put together anew on each call. The read state and the cancelled step are looked up by the live
// summary, while the tier and the offer of a check come from the summary the card was opened with.
ArrivalProgress ArrivalCard::progress() const
{
    const DriveSummary live = liveDrive();
    ArrivalProgress progress;
    progress.usbFlow = usbFlow_;
    progress.state = store_.usbReadState(live);
    progress.cancelledStep = store_.cancelledUSBStep(live);
    progress.finished = usbFinished_;
    progress.quickStep = step_;
    progress.tier = initial_.tier;
    progress.offersUSBCheck = initial_.offersUSBCheck(store_.usbHandOverOffered(initial_));
    return progress;
}

void ArrivalCard::storeChanged()
{
    const auto state = store_.usbReadState(liveDrive());
    // Needs the state before and after, so lastState_ is overwritten only on the next line. The
    // flag is raised here and not lowered; checkHealth() clears it for a new run.
    if (ArrivalProgress::readEnded(lastState_, state, usbFlow_)) usbFinished_ = true;
    lastState_ = state;
    completeChanged();
    rebuild();
}

void ArrivalCard::completeChanged()
{
    const auto current = progress();
    // Acts only on a change between complete and not complete, so notices that arrive in between
    // do not set a running countdown back to 5.
    if (current.complete() == lastComplete_) return;
    lastComplete_ = current.complete();
    // Stopped on both changes: when a new check makes the flow incomplete with the count at 3, the
    // old count must not go on and close the card.
    countdownTimer_.stop();
    if (!current.succeeded()) return; // a stopped check keeps the card open
    countdown_ = 5;
    if (timersRunning_) countdownTimer_.start();
}

void ArrivalCard::tickCountdown()
{
    if (!progress().succeeded()) return;
    // Where the pointer is now, not the last crossing the card was told of:
    // a card shown again or rebuilt under a resting pointer may never be
    // told that the pointer left, and its countdown would hold for good.
    followPointer();
    // Away from the pointer, five ticks take the count through 4, 3, 2, 1 and 0: the first four
    // redraw the number and the fifth dismisses. Under the pointer the number stays, though the
    // tick still redraws.
    if (!hovering_) --countdown_;
    if (countdown_ > 0) {
        rebuild();
        return;
    }
    countdownTimer_.stop();
    if (actions_.dismiss) actions_.dismiss();
}

void ArrivalCard::restartQuickSteps()
{
    quickTimer_.stop();
    if (usbFlow_) return;
    if (timersRunning_) quickTimer_.start(450);
}

void ArrivalCard::setTimersRunning(bool running)
{
    timersRunning_ = running;
    if (!running) {
        quickTimer_.stop();
        countdownTimer_.stop();
    }
}

void ArrivalCard::setQuickStep(int step)
{
    step_ = std::clamp(step, 0, 3);
    completeChanged();
    rebuild();
}

void ArrivalCard::setHovering(bool hovering)
{
    // followPointer() comes here on each tick and move; without this test the widgets would be
    // replaced each time, even with the pointer at rest.
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    rebuild();
}

void ArrivalCard::setColorScheme(ColorScheme scheme)
{
    scheme_ = scheme;
    rebuild();
}

void ArrivalCard::enterEvent(QEnterEvent*) { setHovering(true); }
void ArrivalCard::leaveEvent(QEvent*) { setHovering(false); }

void ArrivalCard::showEvent(QShowEvent*)
{
    QWidget* shownIn = window();
    // The card can be put into another window between two showings, so the filter moves with it. A
    // card that is itself the window hears of its moves through moveEvent() and needs no filter.
    if (shownIn != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = shownIn;
        if (shownIn != this) shownIn->installEventFilter(this);
    }
    const bool drawnHovered = std::exchange(drawnHoveredWhileHidden_, false);
    followPointer();
    // hideEvent() cleared hovering_ without drawing. If the pointer is still away,
    // setHovering(false) sees no change and returns, so the dimmed number would stay without this
    // call. If the pointer is over the card, setHovering(true) has already redrawn it.
    if (drawnHovered && !hovering_) rebuild();
}

void ArrivalCard::hideEvent(QHideEvent*)
{
    // Hidden, nothing of the card is under the pointer. Nothing is drawn
    // now (the card may be going with its window): the look follows when
    // it shows again.
    drawnHoveredWhileHidden_ = drawnHoveredWhileHidden_ || hovering_;
    hovering_ = false;
}
void ArrivalCard::moveEvent(QMoveEvent*) { followPointer(); }

bool ArrivalCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watchedWindow_ && event->type() == QEvent::Move) followPointer();
    return QWidget::eventFilter(watched, event);
}

void ArrivalCard::followPointer()
{
    if (!isVisible()) return setHovering(false);
    const QPoint pointer = actions_.pointer ? actions_.pointer() : QCursor::pos();
    // The whole widget counts, the room for the shadow included, as it does for enter and leave
    // events.
    setHovering(rect().contains(mapFromGlobal(pointer)));
}

void ArrivalCard::checkHealth()
{
    const bool flow = usbFlow_;
    const bool finished = usbFinished_;
    // Changed before the store is asked, so that a notice sent from inside startUSBRead() already
    // finds the USB flow, and no former state that could pass for the end of the new read. The two
    // saved values go back if the read does not start.
    usbFinished_ = false;
    usbFlow_ = true;
    lastState_.reset();
    if (!store_.startUSBRead(liveDrive(), false)) {
        usbFlow_ = flow;
        usbFinished_ = finished;
        store_.refresh();
    } else {
        lastState_ = store_.usbReadState(liveDrive());
        quickTimer_.stop();
    }
    completeChanged();
    rebuild();
}

void ArrivalCard::cancel() { store_.cancelUSBRead(liveDrive()); }

QSize ArrivalCard::sizeHint() const
{
    const int width = cardWidth + 2 * margin();
    return QSize(width, column_->hasHeightForWidth() ? column_->totalHeightForWidth(width) : column_->sizeHint().height());
}

void ArrivalCard::rebuild()
{
    // The old content goes once control is back in the event loop (a button
    // may be rebuilding the card from its own click); it leaves the card now.
    const auto retire = [](QWidget* widget) {
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    };
    // takeAt() hands over the layout item, which is deleted here. A widget is not deleted with its
    // item, so it is retired on its own; a spacing is gone with its item.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) retire(widget);
        delete item;
    }
    const Palette palette(scheme_);
    const ArrivalProgress current = progress();
    const DriveSummary live = liveDrive();
    // The hand-over exists here: the system allows it and this user may take the drive.
    const bool usbCapable = store_.usbHandOverOffered(live);

    // 1. Header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 12);
    headerRow->setSpacing(12);
    headerRow->addWidget(new DriveGlyph(palette.ink2, header), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout();
    words->setSpacing(2);
    auto* title = new OneLine(namedSentence("%@ connected", live.name), Fonts::system(13.5, FontWeight::semibold),
                             palette.ink, header);
    title->setObjectName("title");
    words->addWidget(title);
    words->addWidget(new TextBlock(q(current.facts(live, usbCapable)), Fonts::system(12, FontWeight::regular),
                                   palette.ink2, 0, header));
    headerRow->addLayout(words, 1);
    column_->addWidget(header);

    // 2. Steps.
    auto* steps = new QWidget(this);
    auto* stepColumn = new QVBoxLayout(steps);
    stepColumn->setContentsMargins(0, 0, 0, 0);
    stepColumn->setSpacing(7);
    const auto lines = current.steps(initial_);
    for (int index = 0; index < static_cast<int>(lines.size()); ++index) {
        const int tone = current.tone(index);
        const QColor ink = tone == 0 ? palette.ink : tone == 1 ? palette.ink2 : palette.ink3;
        stepColumn->addWidget(new StepRow(q(lines[static_cast<std::size_t>(index)]), current.marker(index), ink,
                                          palette.orange, steps));
    }
    column_->addWidget(steps);

    // 3. The problem of a stopped check.
    if (current.usbFlow && current.state && std::holds_alternative<CheckProblem>(*current.state)) {
        const auto& problem = std::get<CheckProblem>(*current.state);
        column_->addSpacing(12);
        column_->addWidget(new ProblemCallout(q(problem.title), q(problem.advice), problem.code, scheme_, this));
    }
    // A read that kept its report but whose drive did not come back says so.
    const bool showsNote = current.usbFlow && current.succeeded() && store_.isAway(live);
    if (showsNote) {
        column_->addSpacing(12);
        column_->addWidget(new TextBlock(q(DriveActions::awayStatus()),
                                         Fonts::system(12, FontWeight::regular), palette.orange, 0, this));
    }
    // True only in the rebuild where the note appears. Later rebuilds find showsNote_ set, so
    // `noteShown` is not called again on each tick of the countdown; if the note goes and comes
    // back, it is.
    const bool noteArrived = showsNote && !showsNote_;
    showsNote_ = showsNote;

    // 4. The hint while the hand-over waits for the user.
    if (current.showsGuideHint()) {
        column_->addSpacing(12);
        column_->addWidget(
            new HintPlate(q(text("Follow the steps at the top right to hand this drive over, once.")), scheme_, this));
    }

    // 5. The action row under a hairline.
    auto* actionsArea = new QWidget(this);
    auto* actionsColumn = new QVBoxLayout(actionsArea);
    actionsColumn->setContentsMargins(0, 12, 0, 0);
    actionsColumn->setSpacing(0);
    auto* hairline = new QWidget(actionsArea);
    hairline->setFixedHeight(1);
    hairline->setAutoFillBackground(true);
    QPalette linePalette = hairline->palette();
    linePalette.setColor(QPalette::Window, palette.hairline);
    hairline->setPalette(linePalette);
    actionsColumn->addWidget(hairline);
    actionsColumn->addSpacing(14);
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    StyledButton* leading = nullptr;
    switch (current.leadingButton()) {
    case ArrivalProgress::cancelButton:
        leading = new StyledButton(q(text("Cancel")), ButtonStyle::ghost, false, scheme_, actionsArea);
        QObject::connect(leading, &QAbstractButton::clicked, this, [this] { cancel(); });
        break;
    case ArrivalProgress::dismissButton:
        leading = new StyledButton(q(text("Dismiss")), ButtonStyle::ghost, false, scheme_, actionsArea);
        QObject::connect(leading, &QAbstractButton::clicked, this, [this] {
            if (actions_.dismiss) actions_.dismiss();
        });
        break;
    default:
        leading = new CountdownButton(countdown_, hovering_, scheme_, actionsArea);
        QObject::connect(leading, &QAbstractButton::clicked, this, [this] {
            if (actions_.dismiss) actions_.dismiss();
        });
        break;
    }
    row->addWidget(leading);
    const int trailing = current.trailingButtons();
    auto* open = new StyledButton(q(text("Open")), trailing == ArrivalProgress::openOnly ? ButtonStyle::primary
                                                                                         : ButtonStyle::secondary,
                                  false, scheme_, actionsArea);
    QObject::connect(open, &QAbstractButton::clicked, this, [this] {
        // The drive is looked up at the click, not taken from `live`, which dates from this
        // rebuild.
        if (actions_.open) actions_.open(liveDrive());
    });
    row->addWidget(open);
    if (trailing != ArrivalProgress::openOnly) {
        auto* check = new StyledButton(trailing == ArrivalProgress::openAndCheck ? q(text("Check health")) : q(text("Try again")),
                                       trailing == ArrivalProgress::openAndCheck ? ButtonStyle::attention : ButtonStyle::primary,
                                       false, scheme_, actionsArea);
        QObject::connect(check, &QAbstractButton::clicked, this, [this] { checkHealth(); });
        row->addWidget(check);
    }
    // The meter and the buttons on one line when they fit the card; else the
    // meter without its label; else the meter on a line of its own above the
    // buttons, which keep to the right.
    // The verdict as soon as the check read the drive, though the drive's
    // summary waits for the end of the hand-over (the drive's return).
    const Tier tier = store_.usbReadTier(live).value_or(live.tier);
    const QColor meterColour = signal(tier, scheme_).color();
    const std::vector<double> barHeights{4, 6.5, 9, 11.5, 14};
    const auto meterWidth = [&](bool labelled) {
        return SignalMeter(tier, meterColour, palette, labelled, 1, barHeights).sizeHint().width();
    };
    const int buttonsWidth = row->sizeHint().width();
    const int available = cardWidth - 2 * 16;
    const auto arrangement =
        actionArrangement(available, buttonsWidth, meterWidth(true), meterWidth(false), current.showsMeterLabel());
    auto* meter = new SignalMeter(tier, meterColour, palette,
                                  arrangement == ActionArrangement::oneLine && current.showsMeterLabel(), 1, barHeights,
                                  actionsArea);
    meter->setObjectName("arrivalMeter");
    auto* meterLine = new QHBoxLayout();
    meterLine->setSpacing(actionLineSpacing);
    meterLine->addWidget(meter, 0, Qt::AlignVCenter);
    meterLine->addStretch(1);
    if (arrangement == ActionArrangement::twoLines) {
        actionsColumn->addLayout(meterLine);
        actionsColumn->addSpacing(10);
        auto* buttonLine = new QHBoxLayout();
        buttonLine->addStretch(1);
        buttonLine->addLayout(row);
        actionsColumn->addLayout(buttonLine);
    } else {
        meterLine->addLayout(row);
        actionsColumn->addLayout(meterLine);
    }
    // The row keeps its height while hidden, so the card does not shrink and grow as the buttons
    // go and come.
    QSizePolicy keep = actionsArea->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    actionsArea->setSizePolicy(keep);
    column_->addWidget(actionsArea);
    // Children made while the card is on screen stay hidden until shown.
    for (int index = 0; index < column_->count(); ++index) {
        if (QWidget* widget = column_->itemAt(index)->widget()) widget->setVisible(widget != actionsArea || current.showsActions());
    }

    // The layout is brought up to date at once, or sizeHint() could still answer for the old
    // content.
    column_->activate();
    const QSize size = sizeHint();
    setFixedHeight(size.height());
    // The size is told only when it differs from the last one told, so a tick that changes just
    // the number does not call the owner.
    if (size != lastSize_) {
        lastSize_ = size;
        if (actions_.resized) actions_.resized(size);
    }
    if (noteArrived && actions_.noteShown) actions_.noteShown();
    update();
}

// Takes the first arrangement that fits, and an exact fit counts. With 328 available and buttons
// of 220, a labelled meter of 100 fits (100 + 8 + 220 = 328); one of 110 does not, but a bare one
// of 40 does (268). With buttons of 300 even the bare meter needs 348, so two lines are used. With
// no label to show, the second test repeats the first.
ArrivalCard::ActionArrangement ArrivalCard::actionArrangement(int available, int buttonsWidth, int labelledMeterWidth,
                                                             int bareMeterWidth, bool showsLabel)
{
    const int meterWidth = showsLabel ? labelledMeterWidth : bareMeterWidth;
    if (meterWidth + actionLineSpacing + buttonsWidth <= available) return ActionArrangement::oneLine;
    if (bareMeterWidth + actionLineSpacing + buttonsWidth <= available) return ActionArrangement::oneLineWithoutLabel;
    return ActionArrangement::twoLines;
}

void ArrivalCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette palette(scheme_);
    const QRectF card = QRectF(rect()).adjusted(margin(), margin(), -margin(), -margin());
    if (shadowed_) {
        const double shadow = scheme_ == ColorScheme::dark ? 0.45 : 0.16;
        // Eight layers, each 2 wider on every side than the last and fainter, are painted over one
        // another, so the shadow is darkest near the card and fades outwards. In the light scheme
        // a layer's opacity falls from 0.16 / 8 = 0.02 to 0.0025.
        for (int step = 0; step < 8; ++step) {
            const double spread = step * 2.0;
            painter.fillPath(
                continuousRoundedRect(card.translated(0, 10).adjusted(-spread, -spread, spread, spread), cornerRadius + spread),
                QColor::fromRgbF(0, 0, 0, static_cast<float>(shadow / 8 * (1 - step / 8.0))));
        }
    }
    const QPainterPath shape = continuousRoundedRect(card, cornerRadius);
    // Plain, nothing shows through the card: it lies on the window's own colour.
    if (!shadowed_) painter.fillPath(shape, palette.window);
    painter.fillPath(shape, withOpacity(palette.raised, 0.82));
    painter.setPen(QPen(palette.edgeHi, 1));
    // Half a unit in, the stroke of width 1 lies wholly inside the card's edge.
    painter.drawPath(insetContinuousRoundedRect(card, cornerRadius, 0.5));
}

} // namespace Pelloran
