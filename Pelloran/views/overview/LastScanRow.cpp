/*
 * Builds the row for a saved surface scan and unfolds its detail on demand. The constructor lays
 * out the closed row: a small globe, the heading, headline and details, and the share and toggle
 * buttons. Clicking the toggle calls setOpen, which puts a fresh button in place of the old one
 * and then builds or discards the detail panel. Both steps get their scan views from the factories
 * in views_, and a factory that is unset or returns null just leaves its place out. The panel
 * exists only while the row is open, and its fade is tied to it.
 */
#include "Pelloran/views/overview/LastScanRow.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/overview/DateText.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Pelloran/rules/scan/ScanWording.h"
#include "Pelloran/views/window/RenderRun.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsOpacityEffect>

namespace Pelloran {

std::string LastScanRow::title(const SavedScan& saved, const TimeStyle& style)
{
    const std::string when = abbreviatedDateAndTime(saved.date, style);
    return saved.result.mode == DriveKit::SurfaceScan::Mode::full ? formatted("Last full scan \u00B7 %@", {when})
                                                                   : formatted("Last quick scan \u00B7 %@", {when});
}

bool LastScanRow::detailsWarn(const SavedScan& saved) { return saved.result.unreadableCount() >= 1; }

// The scan and the factories are moved into the members, so the body must read saved_ and views_;
// the parameters no longer hold their values.
LastScanRow::LastScanRow(SavedScan saved, ColorScheme scheme, ScanResultViews views, QWidget* parent)
    : QWidget(parent), saved_(std::move(saved)), scheme_(scheme), palette_(scheme), views_(std::move(views))
{
    setObjectName("lastScan");
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(16);

    auto* summary = new QHBoxLayout;
    summary_ = summary;
    summary->setSpacing(14);
    if (views_.globe) {
        if (QWidget* globe = views_.globe(saved_.result, false, false, this)) {
            // A still picture: no hover bubbles on the small globe.
            globe->setObjectName("smallGlobe");
            globe->setFixedSize(72, 72);
            globe->setAttribute(Qt::WA_TransparentForMouseEvents);
            summary->addWidget(globe, 0, Qt::AlignVCenter);
        }
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* heading = new PlainLine(captionText(title(saved_)), captionFont(), palette_.ink3, this);
    heading->setObjectName("title");
    texts->addWidget(heading);
    auto* headline = new TextBlock(toQString(ScanWording::headline(saved_.result)), Fonts::system(13, FontWeight::regular),
                                   palette_.ink2, 0, this);
    headline->setObjectName("headline");
    texts->addWidget(headline);
    auto* details = new TextBlock(toQString(ScanWording::details(saved_.result)), Fonts::system(12, FontWeight::regular),
                                  detailsWarn(saved_) ? palette_.orange : palette_.ink2, 0, this);
    details->setObjectName("details");
    texts->addWidget(details);
    // The stretch of 1 gives the texts the spare width, which keeps the buttons at the right edge.
    summary->addLayout(texts, 1);
    // A scan that completed no read has nothing to share.
    if (views_.shareControl && saved_.result.readsDone >= 1) {
        if (QWidget* share = views_.shareControl(saved_, this)) {
            share->setObjectName("share");
            summary->addWidget(share, 0, Qt::AlignVCenter);
        }
    }
    // A legend alone earns no button, as it only explains the globe. Without one toggle_ stays
    // null, and setOpen then does nothing.
    if (views_.globe || views_.statsGrid) {
        toggle_ = new StyledButton(toQString(text("Show")), ButtonStyle::ghost, false, scheme_, this);
        toggle_->setObjectName("toggle");
        // The handler reads open_ when clicked, not when connected.
        connect(toggle_, &QAbstractButton::clicked, this, [this] { setOpen(!open_); });
        summary->addWidget(toggle_, 0, Qt::AlignVCenter);
    }
    stack_->addLayout(summary);
}

// Defined here because the header only forward-declares AnimatedValue, and the unique_ptr needs
// the complete type to delete it.
LastScanRow::~LastScanRow() = default;

void LastScanRow::setOpen(bool open)
{
    // Returning on an unchanged state also keeps a second panel from being stacked under the
    // first.
    if (open == open_ || !toggle_) return;
    // Set before the new button is made, since its title is chosen from open_.
    open_ = open;
    // The button is built afresh with its new title, in the old one's place.
    auto* button = new StyledButton(toQString(text(open_ ? "Hide" : "Show")), ButtonStyle::ghost, false, scheme_, this);
    button->setObjectName("toggle");
    connect(button, &QAbstractButton::clicked, this, [this] { setOpen(!open_); });
    summary_->replaceWidget(toggle_, button);
    toggle_->hide();
    // This may run inside the old button's own clicked signal, so the button must outlive the
    // handler; deleting it here would destroy the sender in mid-signal.
    toggle_->deleteLater();
    toggle_ = button;
    toggle_->show();

    if (!open_) {
        // The fade goes first: its callback holds a bare pointer to the opacity effect, which is
        // deleted along with the panel.
        fade_.reset();
        if (detail_) {
            stack_->removeWidget(detail_);
            detail_->hide();
            // detail_ is a QPointer, so it turns null by itself once the panel is gone. Reopening
            // before then simply points it at the new panel.
            detail_->deleteLater();
        }
        return;
    }
    // The full globe with its readout beside the numbers and the legend, fading in.
    auto* panel = new QWidget(this);
    panel->setObjectName("detail");
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(26);
    if (views_.globe) {
        if (QWidget* globe = views_.globe(saved_.result, false, true, panel)) {
            globe->setObjectName("globe");
            globe->setFixedSize(330, 330);
            row->addWidget(globe, 0, Qt::AlignTop);
        }
    }
    auto* numbers = new QVBoxLayout;
    numbers->setSpacing(18);
    if (views_.statsGrid) {
        if (QWidget* grid = views_.statsGrid(saved_.result, false, palette_, panel)) numbers->addWidget(grid);
    }
    if (views_.legend) {
        if (QWidget* legend = views_.legend(palette_, panel)) numbers->addWidget(legend);
    }
    numbers->addStretch(1);
    row->addLayout(numbers, 1);
    stack_->addWidget(panel);
    detail_ = panel;
    // During a render run the panel gets no effect and is fully opaque at once.
    if (!RenderRun::active()) {
        auto* effect = new QGraphicsOpacityEffect(panel);
        // Transparent before the panel is shown, so it does not flash up before fading in.
        effect->setOpacity(0);
        panel->setGraphicsEffect(effect);
        fade_ = std::make_unique<AnimatedValue>(0, [effect, this] {
            // fade_ is still empty while make_unique runs, so a call from inside that constructor
            // must not read it and takes 1 instead.
            effect->setOpacity(fade_ ? fade_->value() : 1);
        });
        fade_->animateTo(1, Motion::snappy);
    }
    panel->show();
}

} // namespace Pelloran
