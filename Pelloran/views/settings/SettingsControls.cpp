/*
 * Provides three widgets: a row of words with a control beside them, an on/off switch and a
 * segmented picker. The switch and the picker hold animated positions that ask for a repaint as
 * they move, and painting reads them. In Choice, clicks, arrow keys and presses from assistive
 * technology meet in choose(), which goes through setSelection and then calls changed_;
 * setSelection by itself moves the pill and announces, without the callback. segmentRect counts
 * from the leading edge, and both painting and hit tests mirror it.
 */
#include "Pelloran/views/settings/SettingsControls.h"

#include "Pelloran/views/settings/ChoiceAccessible.h"

#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/FocusRings.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/views/kit/TextBlock.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QLinearGradient>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainterPath>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

SettingsRow::SettingsRow(const QString& title, const QString& detail, const Palette& palette, bool last,
                         QWidget* control, QWidget* parent)
    : WrappedHeightWidget(parent), palette_(palette), last_(last), control_(control)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(16);
    auto* words = new QVBoxLayout();
    words->setSpacing(2);
    words->addWidget(new TextBlock(title, Fonts::system(13, FontWeight::regular), palette.ink, 0, this));
    detail_ = new TextBlock(detail, Fonts::system(11.5, FontWeight::regular), palette.ink3, 0, this);
    words->addWidget(detail_);
    row->addLayout(words, 1);
    // The words and the control keep at least 12 pt apart; the row's spacing is wider.
    if (control) {
        control->setParent(this);
        row->addWidget(control, 0, Qt::AlignVCenter);
        // A picker or a menu says nothing of what it sets: it takes the row's title as its name.
        QList<QWidget*> controls = control->findChildren<QWidget*>();
        // findChildren leaves out the control itself, which may be the widget that takes the
        // focus, so it is added.
        controls.prepend(control);
        for (QWidget* widget : controls) {
            // The policy is a set of bits, so the mask also matches StrongFocus and WheelFocus,
            // which contain TabFocus. A name already given is kept.
            const bool takesFocus = widget->focusPolicy() & Qt::TabFocus;
            if (takesFocus && widget->accessibleName().isEmpty()) widget->setAccessibleName(title);
        }
    }
}

void SettingsRow::setDetail(const QString& detail) { detail_->setText(detail); }

QString SettingsRow::detail() const { return detail_->text(); }

void SettingsRow::paintEvent(QPaintEvent*)
{
    // The hairline parts a row from the next one, so the last row goes without.
    if (last_) return;
    QPainter painter(this);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), palette_.hairline);
}

SettingsSwitch::SettingsSwitch(const QString& title, bool isOn, const Palette& palette,
                               std::function<void(bool)> changed, QWidget* parent)
    : QAbstractButton(parent), palette_(palette), knob_(isOn ? 1 : 0, [this] { update(); })
{
    // setChecked has no effect on a button that is not checkable, so this comes first. Both calls
    // run before toggled is connected, so the starting state neither animates nor calls changed.
    setCheckable(true);
    setChecked(isOn);
    setAccessibleName(title);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    FocusRings::add(*this, [this] { return focusRing(QRectF(rect()), height() / 2.0, palette_); });
    // toggled fires for a click and for a setChecked from code alike, so changed hears of both.
    connect(this, &QAbstractButton::toggled, this, [this, changed = std::move(changed)](bool on) {
        knob_.animateTo(on ? 1 : 0, Motion::snappy);
        if (changed) changed(on);
    });
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Off is at the leading edge, on at the trailing one.
    Mirror::mirrorShapes(painter, *this);
    const double t = knob_.value();
    const QRectF track(0.5, 0.5, width() - 1, height() - 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mixed(palette_.inkFaint, palette_.violet, t));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double knob = track.height() - 4;
    painter.setBrush(QColor(Qt::white));
    // The knob keeps 2 points from the track's edge. At 40 by 24, say, the track is 39 by 23 and
    // the knob 19, so the knob's left edge goes from 2.5 to 18.5 as t goes from 0 to 1.
    painter.drawEllipse(QRectF(track.left() + 2 + t * (track.width() - knob - 4), track.top() + 2, knob, knob));
}

Choice::Choice(std::vector<Option> options, std::optional<int> selection, ColorScheme scheme,
               std::function<void(int)> changed, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selection_(selection), scheme_(scheme),
      changed_(std::move(changed)), pillX_(0, [this] { update(); }), pillWidth_(0, [this] { update(); })
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusRings::add(*this, [this] { return focusRing(QRectF(rect()), trackRadius, scheme_); });
    ChoiceAccessible::install();
    // The pill is put in place without animation. With no option chosen, its position and width
    // stay 0, and the first choice animates from there.
    if (const auto index = selectedIndex()) {
        const QRectF segment = segmentRect(*index);
        pillX_.set(segment.x());
        pillWidth_.set(segment.width());
    }
}

QColor Choice::trackColor(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? srgb(255, 255, 255, 0.07) : srgb(18, 15, 28, 0.06);
}

double Choice::segmentWidth(int index) const
{
    // The chosen title is set in medium weight, so a width depends on the selection, and a new
    // choice can shift segments and change the picker's whole width. The 20 leaves 10 points on
    // each side of a centred title.
    const bool selected = selectedIndex() == index;
    const QFont font = Fonts::system(12, selected ? FontWeight::medium : FontWeight::regular);
    return QFontMetricsF(font).horizontalAdvance(options_[static_cast<std::size_t>(index)].title) + 20;
}

QRectF Choice::segmentRect(int index) const
{
    // Widths of 50, 60 and 40 put the third segment at 2 + 52 + 62 = 116.
    double x = 2;
    for (int i = 0; i < index; ++i) x += segmentWidth(i) + 2;
    return QRectF(x, 2, segmentWidth(index), 26);
}

std::optional<int> Choice::selectedIndex() const
{
    if (!selection_) return std::nullopt;
    for (std::size_t index = 0; index < options_.size(); ++index) {
        // selection_ holds an option's value, not its index. Of options with equal values the
        // first is found, and a value that no option has counts as nothing chosen.
        if (options_[index].value == *selection_) return static_cast<int>(index);
    }
    return std::nullopt;
}

QSize Choice::sizeHint() const
{
    // The sum runs as in segmentRect and ends with a gap of 2: widths of 50, 60 and 40 give 158.
    // Rounding up keeps a last segment of fractional width from being cut. The height is 26 plus 2
    // above and below.
    double width = 2;
    for (std::size_t index = 0; index < options_.size(); ++index) width += segmentWidth(static_cast<int>(index)) + 2;
    return QSize(static_cast<int>(std::ceil(width)), 30);
}

void Choice::setSelection(std::optional<int> selection)
{
    // An unchanged selection stops here, so it is not announced twice.
    if (selection == selection_) return;
    selection_ = selection;
    // The size is taken after selection_ has changed, because the widths follow the weight of the
    // chosen title.
    setFixedSize(sizeHint());
    // When the choice is cleared the pill's position is left alone: it is no longer painted, and a
    // later choice slides from there.
    if (const auto index = selectedIndex()) {
        const QRectF segment = segmentRect(*index);
        pillX_.animateTo(segment.x(), Motion::snappy);
        pillWidth_.animateTo(segment.width(), Motion::snappy);
    }
    update();
    announceSelection();
}

void Choice::setColorScheme(ColorScheme scheme)
{
    scheme_ = scheme;
    update();
    // The focus ring added in the constructor takes its look from scheme_, so it has to be
    // refreshed along with the picker.
    FocusRings::moved(*this);
}

void Choice::setDisabledOpacity(double opacity)
{
    disabledOpacity_ = opacity;
    // Painting reads the value only while the picker is disabled, so an enabled one needs no
    // repaint.
    if (!isEnabled()) update();
}

void Choice::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(event);
}

void Choice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the track, the pill and the titles fade alike.
    painter.setOpacity(isEnabled() ? 1.0 : disabledOpacity_);
    const Palette palette(scheme_);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), trackRadius), trackColor(scheme_));
    const auto selected = selectedIndex();
    if (selected) {
        // The segments run from the leading edge: the first is at the right in a right-to-left layout.
        const QRectF pill = Mirror::rect(*this, QRectF(pillX_.value(), 2, pillWidth_.value(), 26));
        // The pill is painted at its animated position, while the titles below are placed by
        // segmentRect directly; during a change the pill slides and the titles are already in
        // their new places.
        painter.fillPath(continuousRoundedRect(pill, 7), palette.panel2);
        QLinearGradient edge(pill.topLeft(), pill.bottomLeft());
        edge.setColorAt(0, palette.edgeHi);
        edge.setColorAt(1, palette.edgeLo);
        painter.setPen(QPen(QBrush(edge), 1));
        painter.drawPath(insetContinuousRoundedRect(pill, 7, 0.5));
    }
    for (std::size_t index = 0; index < options_.size(); ++index) {
        const bool isSelected = selected == static_cast<int>(index);
        painter.setFont(Fonts::system(12, isSelected ? FontWeight::medium : FontWeight::regular));
        painter.setPen(isSelected ? palette.ink : palette.ink2);
        painter.drawText(Mirror::rect(*this, segmentRect(static_cast<int>(index))), Qt::AlignCenter | Qt::TextSingleLine,
                         options_[index].title);
    }
}

void Choice::choose(int index)
{
    // The index may come from assistive technology as well as from a click or a key, so it is
    // checked before options_ is read.
    if (index < 0 || index >= static_cast<int>(options_.size())) return;
    const int value = options_[static_cast<std::size_t>(index)].value;
    // The selection is set first, so changed_ finds the picker already up to date. changed_ is
    // called even when the option was chosen before, as when it is clicked again.
    setSelection(value);
    if (changed_) changed_(value);
}

void Choice::mousePressEvent(QMouseEvent* event)
{
    // The segments are mirrored as in paintEvent, so a click chooses the option seen under it. A
    // click in a gap between segments chooses nothing.
    for (std::size_t index = 0; index < options_.size(); ++index) {
        if (Mirror::rect(*this, segmentRect(static_cast<int>(index))).contains(event->position())) {
            choose(static_cast<int>(index));
            return;
        }
    }
}

void Choice::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) {
        // Other keys go to the base class, which lets them pass on to the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // With no options there is nothing to choose, and last would be -1.
    if (options_.empty()) return;
    // The options run from the leading edge: the arrow pointing away from it
    // moves towards the last option, the right arrow in a left-to-right
    // layout and the left one in a right-to-left layout.
    const bool towardsLast = (event->key() == Qt::Key_Right) != Mirror::isRightToLeft(*this);
    const int last = static_cast<int>(options_.size()) - 1;
    const auto current = selectedIndex();
    // With no option chosen, an arrow enters the row from the end it points
    // away from: the right arrow chooses the leftmost option, the left arrow the rightmost.
    const int next = current ? std::clamp(*current + (towardsLast ? 1 : -1), 0, last) : (towardsLast ? 0 : last);
    // At either end the clamp gives back the current index: with three options, a further step
    // from index 2 stays at 2, and changed_ is not called.
    if (current != next) choose(next);
}

void Choice::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The focus is reported on the chosen option, so gaining it is announced even though the
    // selection has not changed.
    announceSelection();
}

void Choice::announceSelection()
{
    // Without assistive technology listening, this avoids making accessible interfaces and events
    // for nothing.
    if (!QAccessible::isActive()) return;
    ChoiceAccessible::selectionChanged(*this);
}

} // namespace Pelloran
