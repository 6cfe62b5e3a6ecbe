/*
 * Shows the action buttons of one drive, with a status line or a problem callout below them. A
 * StoreFollower calls rebuild() when a store field accepted by feedsActions changes. rebuild()
 * finds the drive by its list key, asks DriveActions for the inputs, and makes the buttons and
 * status anew from them. A click goes to the store, and its effect comes back through the same
 * path, so the view changes nothing on screen by itself.
 */
#include "Pelloran/views/actionviews/DriveActionsView.h"

#include "Pelloran/views/actionviews/StoreFollower.h"

#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ProblemCallout.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/state/store/DriveStore.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace Pelloran {

namespace {

// The space the hero leaves above the row.
constexpr int spaceAbove = 18;
// The widest a stopped check's callout grows.
constexpr int calloutMaxWidth = 520;

// The follower's filter. If DriveActions comes to depend on another store field, that field must
// be added here, or the row will not follow its changes.
bool feedsActions(DriveStore::Field field)
{
    using Field = DriveStore::Field;
    switch (field) {
    case Field::allDrives:
    case Field::ejectStates:
    case Field::usbReadStates:
    case Field::usbReads:
    case Field::usbScans:
    case Field::usbUnreturned:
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
    // Reached only by a value outside the enumerators; a switch without a default lets the
    // compiler warn when a new tone is not handled.
    return palette.ink2;
}

} // namespace

DriveActionsView::DriveActionsView(DriveStore& store, ListKey listKey, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), store_(store), listKey_(std::move(listKey)), scheme_(scheme)
{
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, spaceAbove, 0, 0);
    stack_->setSpacing(10);
    row_ = new QHBoxLayout;
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    stack_->addLayout(row_);
    status_ = new TextBlock(QString(), Fonts::system(12, FontWeight::regular), Palette(scheme).ink2, 0, this);
    stack_->addWidget(status_);
    // Made after the layouts and the status line, because the rebuild() it calls uses all of them.
    follower_ = std::make_unique<StoreFollower>(store_, this, feedsActions, [this] { rebuild(); });
    rebuild();
}

// Defined here, where StoreFollower is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
DriveActionsView::~DriveActionsView() = default;

void DriveActionsView::rebuild()
{
    const auto drive = DriveSummary::listedAs(store_.allDrives(), listKey_);
    if (!drive) {
        setVisible(false);
        return;
    }
    auto next = DriveActions::inputs(store_, *drive);
    if (built_ && next == inputs_) return;
    inputs_ = std::move(next);
    built_ = true;

    // takeAt hands over the layout item but not its widget, so each is disposed of separately; the
    // stretch at the end has no widget. A button goes by deleteLater because this may run during
    // its own click, when the store changes in answer to it.
    while (auto* item = row_->takeAt(0)) {
        if (auto* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    for (const auto& button : DriveActions::buttons(inputs_)) {
        auto* widget = new StyledButton(ButtonContent::symbolAndTitle(button.symbol, QString::fromStdString(button.title)),
                                        button.attention ? ButtonStyle::attention : ButtonStyle::secondary, true, scheme_,
                                        this);
        widget->setEnabled(button.enabled);
        // Copied because `button` refers into a temporary list that is gone by the time of a
        // click.
        const auto action = button.action;
        connect(widget, &QAbstractButton::clicked, this, [this, action] {
            // Looked up again at the click, as the drive's data may have changed since the button
            // was made. If the drive is no longer listed, nothing happens.
            const auto found = DriveSummary::listedAs(store_.allDrives(), listKey_);
            if (!found) return;
            const DriveSummary current = *found; // the store may replace its list while it acts
            switch (action) {
            case DriveActions::Action::check: store_.startUSBRead(current, false); break;
            case DriveActions::Action::cancelCheck: store_.cancelUSBRead(current); break;
            case DriveActions::Action::mountAgain: store_.mountAgain(current); break;
            case DriveActions::Action::eject: store_.eject(current); break;
            }
        });
        row_->addWidget(widget);
        // Made after the view was shown, so shown here: a new child of a visible widget stays hidden.
        widget->show();
    }
    // Keeps the buttons at the left; the next rebuild removes this stretch along with them.
    row_->addStretch(1);
    const auto status = DriveActions::status(inputs_);
    // A status that carries a problem appears as a callout, other statuses as the plain line, so
    // the two are never shown together.
    const bool callout = status && status->problem;
    status_->setVisible(status && !callout);
    if (status && !callout) {
        status_->setText(QString::fromStdString(status->text));
        status_->setColor(toneColor(status->tone, Palette(scheme_)));
    }
    if (problem_) {
        stack_->removeWidget(problem_);
        problem_->deleteLater();
        // Cleared at once, so problemCallout() cannot return a callout that is waiting to be
        // deleted.
        problem_ = nullptr;
    }
    if (callout) {
        const auto& problem = *status->problem;
        problem_ = new ProblemCallout(QString::fromStdString(problem.title), QString::fromStdString(problem.advice),
                                      problem.code, scheme_, this);
        problem_->setMaximumWidth(calloutMaxWidth);
        stack_->addWidget(problem_, 0, Qt::AlignLeft);
        problem_->show();
    }
    setVisible(DriveActions::hasContent(inputs_));
}

// Reads the layout and not the child widgets, so buttons already taken out but not yet deleted are
// left out. The stretch has no widget and fails the cast.
std::vector<StyledButton*> DriveActionsView::buttons() const
{
    std::vector<StyledButton*> found;
    for (int i = 0; i < row_->count(); ++i) {
        if (auto* button = dynamic_cast<StyledButton*>(row_->itemAt(i)->widget())) found.push_back(button);
    }
    return found;
}

// isHidden is true only when the line itself was hidden. isVisible would also be false while a
// parent is not shown, and the text would be lost.
QString DriveActionsView::statusText() const { return status_->isHidden() ? QString() : status_->text(); }

} // namespace Pelloran
