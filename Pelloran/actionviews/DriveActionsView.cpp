/*
 * Keeps a row of buttons and a status line in step with the store. A store change that matters
 * here passes feedsActions() and reaches update(), which queues one rebuild(); that takes fresh
 * DriveActions::Inputs and replaces the buttons if they differ from the ones last drawn. A click
 * goes the other way, to the store or the hook, and its effect comes back as another store change.
 * The store is held by reference and must outlive the view.
 */
#include "Pelloran/actionviews/DriveActionsView.h"

#include "Pelloran/kit/Fonts.h"
#include "Pelloran/kit/Palette.h"
#include "Pelloran/kit/StyledButton.h"
#include "Pelloran/kit/TextBlock.h"
#include "Pelloran/store/DriveStore.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace Pelloran {

namespace {

// The space the hero leaves above the row.
constexpr int spaceAbove = 18;

// Has to cover the store fields that DriveActions::inputs() depends on: a change to a field left
// out here does not redraw the row by itself.
bool feedsActions(DriveStore::Field field)
{
    using Field = DriveStore::Field;
    switch (field) {
    case Field::allDrives:
    case Field::ejectStates:
    case Field::usbReadStates:
    case Field::usbReads:
    case Field::usbScans:
    case Field::usbApprovals: return true;
    default: return false;
    }
}

QColor toneColor(DriveActions::Tone tone, const Palette& palette)
{
    switch (tone) {
    case DriveActions::Tone::running: return palette.ink2;
    case DriveActions::Tone::warning: return palette.orange;
    case DriveActions::Tone::explanation: return palette.ink3;
    }
    return palette.ink2;
}

} // namespace

DriveActionsView::DriveActionsView(DriveStore& store, std::string driveID, ColorScheme scheme, Hooks hooks,
                                   QWidget* parent)
    : QWidget(parent), store_(store), driveID_(std::move(driveID)), scheme_(scheme), hooks_(std::move(hooks))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, spaceAbove, 0, 0);
    stack->setSpacing(10);
    row_ = new QHBoxLayout;
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    stack->addLayout(row_);
    status_ = new TextBlock(QString(), Fonts::system(12, FontWeight::regular), Palette(scheme).ink2, 0, this);
    stack->addWidget(status_);
    // Changes are followed on the next turn of the event loop: a button's own
    // click changes the store, and the button must not be taken down inside it.
    observer_ = store_.observe([this](DriveStore::Field field) {
        if (feedsActions(field)) update();
    });
    // Called directly, not through update(), so the row is filled before the constructor returns.
    // It needs row_ and status_, which are set above.
    rebuild();
}

// The observer captures `this`, so it must not outlive the view.
DriveActionsView::~DriveActionsView() { store_.removeObserver(observer_); }

void DriveActionsView::update()
{
    // Several changes in one turn of the event loop share a single rebuild.
    if (pending_) return;
    pending_ = true;
    // With `this` as the context, Qt drops the queued call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before rebuilding, so a change reported during the rebuild queues another
            // one.
            pending_ = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

void DriveActionsView::rebuild()
{
    const auto& all = store_.allDrives();
    const auto drive = std::find_if(all.begin(), all.end(), [&](const DriveSummary& d) { return d.id == driveID_; });
    if (drive == all.end()) {
        setVisible(false);
        return;
    }
    auto next = DriveActions::inputs(store_, *drive);
    // Unchanged inputs keep the present button widgets. built_ makes the first pass draw even if
    // the inputs equal the default ones.
    if (built_ && next == inputs_) return;
    inputs_ = std::move(next);
    built_ = true;
    // Cleared before the buttons, the status and the visibility are worked out, so none of them
    // offers an action that has no hook.
    if (!hooks_.mountAgain) inputs_.canMountAgain = false;

    // takeAt() hands over the layout item, and deleting that does not delete its widget, so both
    // are released. The stretch at the end has no widget.
    while (auto* item = row_->takeAt(0)) {
        if (auto* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    for (const auto& button : DriveActions::buttons(inputs_)) {
        const std::string symbol = button.action == DriveActions::Action::eject ? "eject" : "externaldrive.badge.plus";
        auto* widget = new StyledButton(ButtonContent::symbolAndTitle(symbol, QString::fromStdString(button.title)),
                                        ButtonStyle::secondary, true, scheme_, this);
        widget->setEnabled(button.enabled);
        // Copied for the click handler, because `button` belongs to a list that is gone after this
        // loop.
        const auto action = button.action;
        connect(widget, &QAbstractButton::clicked, this, [this, action] {
            const auto& drives = store_.allDrives();
            // Looked up again at the click, so the action gets the drive as the store holds it
            // then; if it has gone, the click does nothing.
            const auto found = std::find_if(drives.begin(), drives.end(), [&](const DriveSummary& d) { return d.id == driveID_; });
            if (found == drives.end()) return;
            const DriveSummary current = *found; // the store may replace its list while it acts
            if (action == DriveActions::Action::eject) store_.eject(current);
            else if (hooks_.mountAgain) hooks_.mountAgain(current);
        });
        row_->addWidget(widget);
    }
    // The loop above removed the old stretch with the buttons, so it is added anew to keep them at
    // the leading side.
    row_->addStretch(1);
    const auto status = DriveActions::status(inputs_);
    status_->setVisible(status.has_value());
    if (status) {
        status_->setText(QString::fromStdString(status->text));
        status_->setColor(toneColor(status->tone, Palette(scheme_)));
    }
    setVisible(DriveActions::hasContent(inputs_));
}

std::vector<StyledButton*> DriveActionsView::buttons() const
{
    std::vector<StyledButton*> found;
    for (int i = 0; i < row_->count(); ++i) {
        // Skips the stretch, whose widget is null. Replaced buttons still waiting for deletion
        // have already left the layout.
        if (auto* button = dynamic_cast<StyledButton*>(row_->itemAt(i)->widget())) found.push_back(button);
    }
    return found;
}

// isHidden() reports the line's own state, so the text is returned even while the window around it
// is not shown.
QString DriveActionsView::statusText() const { return status_->isHidden() ? QString() : status_->text(); }

} // namespace Pelloran
