/*
 * Builds the tray panel's drive row and keeps it in step with the store. The constructor assembles
 * the left and right columns, lays the action bar over the right one and ends with setDrive().
 * Store changes, hover changes, new drive data and checks then all pass through follow(), which
 * refreshes speeds and actions, recolours the row when its dimming changes, and swaps the right
 * column for the bar. Recolouring also rebuilds the status line, which takes its palette when
 * constructed. shownDim_ remembers the dimming last applied, and clearing it forces a recolour.
 */
#include "Pelloran/views/menubar/DriveRow.h"

#include "DriveKit/text/HealthText.h"

#include "Pelloran/views/actionviews/StoreFollower.h"
#include "Pelloran/state/store/EjectOffer.h"
#include "Pelloran/views/kit/ConnectionIcon.h"
#include "Pelloran/views/kit/FocusRings.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/Motion.h"
#include "Pelloran/views/kit/SignalMeter.h"
#include "Pelloran/views/kit/Symbols.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/views/menubar/MenuHover.h"
#include "Pelloran/views/menubar/PanelText.h"
#include "Pelloran/state/menubarmodel/PanelWording.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/views/window/PlainText.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

// Shared by the right column and the action bar, so that one covers the other exactly.
constexpr double rightWidth = 113;
const std::vector<double> meterHeights{4, 6.5, 9, 11.5, 14};

// A dimmed row draws its inks at this share of their strength.
constexpr double dimmedOpacity = 0.55;

// The palette comes in by value and the loop points into that copy, so the caller's stays at full
// strength. Colours not in the list pass through undimmed.
Palette dimmedPalette(Palette palette)
{
    for (QColor* ink : {&palette.ink, &palette.ink2, &palette.ink3, &palette.inkFaint, &palette.orange, &palette.violet}) {
        *ink = withOpacity(*ink, dimmedOpacity);
    }
    return palette;
}

// Speeds are keyed by bsdName; a drive without an entry gets a default Speed instead of an error.
Speed speedOf(const DriveStore& store, const DriveSummary& drive)
{
    const auto found = store.speeds().find(drive.bsdName);
    return found == store.speeds().end() ? Speed{} : found->second;
}

} // namespace

// "↓ 12 ↑ 3 MB/s": the arrows and the unit in the faint ink, the figures in
// the secondary ink, each figure at least 26 points wide, set to the right.
class DriveRow::Speeds : public QWidget {
public:
    Speeds(const Palette& palette, QWidget* parent) : QWidget(parent), palette_(palette)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setSpeed(const Speed& speed)
    {
        read_ = QString::fromStdString(PanelWording::speedFigure(speed.read));
        write_ = QString::fromStdString(PanelWording::speedFigure(speed.write));
        setAccessibleName(text());
        // A figure wider than its 26 point minimum changes sizeHint(), so the layout must be asked
        // again as well as the widget repainted.
        updateGeometry();
        update();
    }
    void setPalette(const Palette& palette)
    {
        palette_ = palette;
        update();
    }
    QString text() const
    {
        return QStringLiteral("\u2193 ") + read_ + QStringLiteral(" \u2191 ") + write_ + QLatin1Char(' ') + QString::fromStdString(DriveKit::HealthText::speedUnit());
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // The last edge is the width of the whole line. Rounding up keeps a fractional width from
        // cutting off the end of the unit.
        return QSize(static_cast<int>(std::ceil(layout().back())), static_cast<int>(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont figures = font();
        const QFontMetricsF metrics(figures);
        // Centres the line of text, then steps down to its baseline: at a height of 16 with
        // metrics 14 high and an ascent of 11, it lies at 1 + 11 = 12.
        const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        const auto edges = layout();
        const double arrow = arrowSide();
        // The whole line stands against the trailing edge and reads as every
        // figure with its unit does: from the leading edge, each arrow before
        // its figure, the unit last; the figures keep to their frames' trailing side.
        Mirror::mirrorShapes(painter, *this);
        // Spare width goes before the line. If the widget is narrower than the line, the start
        // stays at 0 rather than going negative.
        const double start = std::max(0.0, width() - edges.back());
        const auto arrowAt = [&](double x, const char* symbol) {
            Symbols::paint(painter, symbol, QRectF(start + x, (height() - arrow) / 2, arrow, arrow), palette_.ink3);
        };
        painter.setFont(figures);
        arrowAt(edges[0], "arrow.down");
        painter.setPen(palette_.ink2);
        // Subtracting the figure's width from the frame's end sets it to the right: with the frame
        // ending at 37, a figure 14 wide starts at 23.
        Fonts::drawTabular(painter, QPointF(start + edges[2] - Fonts::tabularWidth(figures, read_), baseline), read_);
        arrowAt(edges[3], "arrow.up");
        painter.setPen(palette_.ink2);
        Fonts::drawTabular(painter, QPointF(start + edges[5] - Fonts::tabularWidth(figures, write_), baseline), write_);
        painter.setPen(palette_.ink3);
        Mirror::drawText(painter, QPointF(start + edges[6], baseline), QString::fromStdString(DriveKit::HealthText::speedUnit()));
    }

private:
    // Measuring and painting both take this font; if they differed, the figures would no longer
    // fit the edges from layout().
    static QFont font() { return Fonts::monospaced(11, FontWeight::regular); }
    static double arrowSide() { return 8; }
    // The left edges of: the down arrow, the read figure's frame, its end, the
    // up arrow, the write frame, its end, the unit; then the whole width.
    std::vector<double> layout() const
    {
        const QFont figures = font();
        const double gap = 3;
        const double arrow = arrowSide();
        const double readWidth = std::max(26.0, Fonts::tabularWidth(figures, read_));
        const double writeWidth = std::max(26.0, Fonts::tabularWidth(figures, write_));
        const double unit = QFontMetricsF(figures).horizontalAdvance(QString::fromStdString(DriveKit::HealthText::speedUnit()));
        // With both figures at the 26 point minimum the edges are 0, 11, 37, 40, 51, 77 and 80,
        // then 80 plus the unit's width. paintEvent() picks them by index, so a new edge in the
        // middle shifts its indices.
        std::vector<double> edges;
        double x = 0;
        edges.push_back(x);             // down arrow
        x += arrow + gap;
        edges.push_back(x);             // read frame
        x += readWidth;
        edges.push_back(x);             // read end
        x += gap;
        edges.push_back(x);             // up arrow
        x += arrow + gap;
        edges.push_back(x);             // write frame
        x += writeWidth;
        edges.push_back(x);             // write end
        x += gap;
        edges.push_back(x);             // unit
        x += unit;
        edges.push_back(x);             // whole
        return edges;
    }

    Palette palette_;
    QString read_ = QStringLiteral("0");
    QString write_ = QStringLiteral("0");
};

DriveRow::DriveRow(DriveStore& store, DriveSummary drive, ColorScheme scheme, std::function<void()> action, Hooks hooks,
                   bool forcesActions, QWidget* parent)
    : QAbstractButton(parent), store_(store), drive_(std::move(drive)), scheme_(scheme), palette_(scheme),
      action_(std::move(action)), hooks_(std::move(hooks)), forcesActions_(forcesActions)
{
    setObjectName(QStringLiteral("driveRow"));
    setFocusPolicy(Qt::TabFocus);
    FocusRings::add(*this, [this] { return focusRingInside(QRectF(rect()), cornerRadius, palette_); });
    // As high as its width needs: the status line may take a second line.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
    // The callback ignores its argument because follow() reads the hover state again through
    // showsActions().
    hover_ = new MenuHover(this, cornerRadius, scheme_, [this](bool) { follow(); });

    auto* row = new QHBoxLayout(this);
    // placeActions() insets the bar by the same overhang; change both together or the bar no
    // longer lies over the right column.
    row->setContentsMargins(static_cast<int>(MenuHover::overhang), 8, static_cast<int>(MenuHover::overhang), 8);
    row->setSpacing(10);

    // Full-strength starting colours; the setDrive() call at the end of the constructor applies
    // the dimming that fits the drive's state.
    const QColor tierColor = signal(drive_.tier, scheme_).color();
    left_ = new QWidget(this);
    auto* leftRow = new QHBoxLayout(left_);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->setSpacing(10);
    icon_ = new ConnectionIcon(drive_.kind, tierColor, 15, left_);
    icon_->setFixedSize(15, 15);
    leftRow->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = new QWidget(left_);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    name_ = new PanelText(QString(), Fonts::system(12.5, FontWeight::medium), palette_.ink, texts);
    column->addWidget(name_);
    // A fixed place in the column for the status line, so rebuildLine() can replace the line
    // without disturbing the name above it.
    lineHolder_ = new QWidget(texts);
    auto* lineColumn = new QVBoxLayout(lineHolder_);
    lineColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(lineHolder_);
    leftRow->addWidget(texts, 1);
    row->addWidget(left_, 1);
    row->addSpacerItem(new QSpacerItem(6, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    right_ = new QWidget(this);
    right_->setFixedWidth(static_cast<int>(rightWidth));
    auto* rightColumn = new QVBoxLayout(right_);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(5);
    speeds_ = new Speeds(palette_, right_);
    rightColumn->addWidget(speeds_, 0, Qt::AlignRight);
    meter_ = new SignalMeter(drive_.tier, tierColor, palette_, false, 0.7, meterHeights, right_);
    rightColumn->addWidget(meter_, 0, Qt::AlignRight);
    // Hidden under the action bar, it keeps its room, so the row keeps its shape.
    QSizePolicy keep = right_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    right_->setSizePolicy(keep);
    row->addWidget(right_, 0, Qt::AlignVCenter);

    // Over the speeds and meter, in their place: the action bar.
    MenuBarRowActions::Actions actions;
    actions.onCheck = [this] { check(); };
    actions.onMount = [this] {
        if (hooks_.mountAgain) hooks_.mountAgain(drive_);
    };
    actions.onEject = [this] { store_.eject(drive_); };
    // A direct child that is not added to the row's layout, so its size never shapes the row;
    // placeActions() sets its geometry.
    actions_ = new MenuBarRowActions(actionState(), actions, scheme_, this);
    actions_->setFixedWidth(static_cast<int>(rightWidth));

    follower_ = std::make_unique<StoreFollower>(
        store_, this,
        [](DriveStore::Field field) {
            using Field = DriveStore::Field;
            // Changes to other fields are not followed here; the drive's own facts arrive through
            // setDrive().
            return field == Field::speeds || field == Field::ejectStates || field == Field::usbApprovals ||
                   field == Field::usbReads || field == Field::usbUnreturned;
        },
        [this] { follow(); });
    // Comes last because it uses the widgets made above. With line_ still null it counts as a
    // changed line, so this call also builds the first status line.
    setDrive(drive_);
}

// A check still running may call back later. It then finds this flag false, or the pointer expired
// once the members are gone.
DriveRow::~DriveRow() { *alive_ = false; }

void DriveRow::setDrive(const DriveSummary& drive)
{
    // Compared while drive_ still holds the previous drive, so this must stay ahead of the
    // assignment. A fact that the status line starts to depend on belongs in this list, or the
    // line keeps showing its old value.
    const bool lineChanged = !line_ || drive.id != drive_.id || drive.name != drive_.name || drive.tier != drive_.tier ||
                             drive.lifeLeft != drive_.lifeLeft || drive.kind != drive_.kind ||
                             drive.mountPoint != drive_.mountPoint || drive.hasVolumes != drive_.hasVolumes ||
                             drive.healthLog != drive_.healthLog || drive.usbKey != drive_.usbKey;
    const bool tierChanged = drive.tier != drive_.tier;
    drive_ = drive;
    icon_->setKind(drive_.kind);
    icon_->setToolTip(plainToolTip(QString::fromStdString(drive_.connectionLine())));
    // A drive's name is shown as it is, never translated.
    name_->setText(QString::fromStdString(drive_.name));
    setAccessibleName(QString::fromStdString(drive_.name));
    // New colours and line for the drive as it now is.
    if (lineChanged || tierChanged) shownDim_.reset();
    // An empty shownDim_ equals neither true nor false, so after a reset follow() is sure to run
    // applyDimming(). Without a reset, the colours and the line stay unless the dimming itself has
    // changed.
    follow();
}

// Starts each time from palette_ and the tier's signal colour, which are never dimmed themselves,
// so repeated calls do not fade further and undimming restores full strength.
void DriveRow::applyDimming(bool dim)
{
    const Palette shown = dim ? dimmedPalette(palette_) : palette_;
    QColor tierColor = signal(drive_.tier, scheme_).color();
    if (dim) tierColor = withOpacity(tierColor, dimmedOpacity);
    icon_->setColor(tierColor);
    name_->setColor(shown.ink);
    speeds_->setPalette(shown);
    meter_->setTheme(shown);
    meter_->setTier(drive_.tier, tierColor, false);
    rebuildLine(shown);
    // Lets the next follow() skip the recolouring until the dimming flips or setDrive() clears
    // this.
    shownDim_ = dim;
}

void DriveRow::rebuildLine(const Palette& palette)
{
    // Hiding takes the old line off the screen at once, while deleteLater() keeps the object until
    // the event loop runs again, so a rebuild started from the line's own code does not destroy it
    // in mid-call.
    if (line_) {
        lineHolder_->layout()->removeWidget(line_);
        line_->hide();
        line_->deleteLater();
    }
    // Each rebuild makes a new object, so a pointer got earlier from statusLine() must not be kept
    // across one.
    line_ = new EjectAwareLineView(store_, drive_, palette, PanelWording::rowLine(drive_), hooks_.scanLine, lineHolder_);
    lineHolder_->layout()->addWidget(line_);
    updateGeometry();
}

bool DriveRow::showsActions() const
{
    // Tested first, so a row with nothing to offer keeps its speeds and meter even when forced,
    // hovered or checking.
    if (!actionState().offersAny()) return false;
    // checking_ holds the bar open after the pointer leaves, until the check has finished.
    return forcesActions_ || hover_->hovered() || checking_;
}

bool DriveRow::dimmed() const { return PanelWording::dimmed(drive_, store_.ejectState(drive_)); }

MenuBarRowActions::State DriveRow::actionState() const
{
    MenuBarRowActions::State state;
    // A drive that is away can be neither read, mounted nor ejected.
    const bool away = store_.isAway(drive_);
    state.checkNow = !away;
    state.checking = checking_;
    // Both hooks must be set before canMountAgain is called, since calling an empty std::function
    // throws. Without either one, the action is not offered.
    state.mountAgain = !away && hooks_.canMountAgain && hooks_.mountAgain && hooks_.canMountAgain(drive_);
    state.eject = !away && offersEject(drive_, store_.ejectState(drive_), store_.ejectAvailable());
    state.ejectHelp = PanelWording::ejectHelp(drive_);
    state.ejectLabel = PanelWording::ejectLabel(drive_);
    const auto eject = store_.ejectState(drive_);
    // With no eject state for the drive, both this and ejecting are false.
    state.mounting = eject && eject->kind == EjectState::Kind::mounting;
    state.ejecting = eject && eject->kind == EjectState::Kind::ejecting;
    return state;
}

// Brings the row up to date from the store and its own flags; safe to call again when nothing has
// changed, as each step sets a state rather than toggling it.
void DriveRow::follow()
{
    speeds_->setSpeed(speedOf(store_, drive_));
    actions_->setState(actionState());
    const bool dim = dimmed();
    // Speed updates come through here too, so this test spares them a new status line each time.
    if (shownDim_ != dim) applyDimming(dim);
    // The action bar takes the place of the speeds and meter, and takes
    // clicks only while it shows; hidden, they reach the row.
    const bool shows = showsActions();
    // The two visibilities are always opposite, so the speeds and the bar are never shown
    // together.
    right_->setVisible(!shows);
    actions_->setVisible(shows);
    update();
}

void DriveRow::check()
{
    // Set before the refresh is asked for, so a callback that came at once would still clear it
    // afterwards.
    checking_ = true;
    follow();
    // A read the person asked for wakes a drive that sleeps.
    store_.refresh(
        [this, alive = std::weak_ptr<bool>(alive_)] {
            // The row may be gone when the read ends. The weak pointer and the flag are both
            // tested before any member is touched through this.
            const auto living = alive.lock();
            if (!living || !*living) return;
            checking_ = false;
            follow();
        },
        true);
}

QString DriveRow::speedsText() const { return speeds_->text(); }

QString DriveRow::nameText() const { return name_->text(); }

QSize DriveRow::sizeHint() const
{
    const QSize hint = layout() ? layout()->sizeHint() : QSize(300, 40);
    // The height is worked out for the hinted width, so a status line that wraps at that width is
    // counted in full.
    return QSize(hint.width(), heightForWidth(hint.width()));
}

int DriveRow::heightForWidth(int width) const
{
    if (!layout()) return 40;
    // Falls back to the layout's plain hint when nothing in it depends on the width.
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

void DriveRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Paints the hover highlight alone; the icon, texts, meter and bar are child widgets that draw
    // themselves.
    hover_->paint(painter, QRectF(rect()));
}

void DriveRow::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // No layout moves the bar, so each resize has to place it again.
    placeActions();
}

void DriveRow::placeActions()
{
    // The bar keeps its own hinted height and is centred in the row: 24 high in a row of 60, its
    // top is at 18.
    const int barHeight = actions_->sizeHint().height();
    actions_->setGeometry(Mirror::rect(*this, QRect(width() - static_cast<int>(MenuHover::overhang) - static_cast<int>(rightWidth),
                                                     (height() - barHeight) / 2, static_cast<int>(rightWidth), barHeight)));
    // Keeps the bar above its sibling widgets, so they do not cover it or take its clicks.
    actions_->raise();
}

} // namespace Pelloran
