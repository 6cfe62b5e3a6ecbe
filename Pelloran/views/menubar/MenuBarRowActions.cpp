/*
 * Shows the small buttons at the end of a drive row: check now, with a spinner while a check runs,
 * and beside it either mount again or eject. A State value decides what is visible, enabled and
 * labelled; apply() carries it over to the widgets, once from the constructor and then whenever
 * setState brings a different one. Clicks call the matching hook if it is set and change no state
 * themselves, so a button stays as it is until a new State arrives.
 */
#include "Pelloran/views/menubar/MenuBarRowActions.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/rules/model/KeptText.h"
#include "Pelloran/views/window/PlainText.h"
#include "Pelloran/views/window/RenderRun.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>

#include <chrono>

namespace Pelloran {

namespace {

constexpr double labelSide = 13;

// The busy mark of Check now: an arc going round while the drives are read.
class Spinner : public QWidget {
public:
    Spinner(const QColor& color, QWidget* parent) : QWidget(parent), color_(color)
    {
        // Mouse events pass through to the button underneath, which the spinner partly covers.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(static_cast<int>(labelSide), static_cast<int>(labelSide));
        timer_.setInterval(std::chrono::milliseconds(33));
        connect(&timer_, &QTimer::timeout, this, [this] {
            // A step of 12 degrees every 33 ms makes 30 steps a turn, about one second.
            angle_ = (angle_ + 12) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override
    {
        // A picture of the panel shows the arc standing still.
        if (!RenderRun::active()) timer_.start();
    }
    // No timer ticks or repaints while the arc is out of sight; showing it again goes on from the
    // last angle.
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color_, 1.6, Qt::SolidLine, Qt::RoundCap));
        // The 2 points of inset keep the pen inside the widget: its 1.6 width reaches 0.8 past the
        // ring.
        const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise. The minus sign makes the
        // arc run clockwise, and 270 degrees leave a quarter open.
        painter.drawArc(ring, -angle_ * 16, 270 * 16);
    }

private:
    QColor color_;
    QTimer timer_;
    int angle_ = 90;
};

QString checkName(bool checking) { return QString::fromStdString(keptText(checking ? "Checking…" : "Check now")); }

} // namespace

MenuBarRowActions::MenuBarRowActions(State state, Actions actions, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), actions_(std::move(actions))
{
    const Palette palette(scheme);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    check_ = new StyledButton(ButtonContent::symbolOnly("arrow.clockwise", checkName(false)), ButtonStyle::secondary,
                              false, scheme, this);
    // Fixed while the button still has its symbol, since apply() may take the symbol away and the
    // size hint could change with it.
    check_->setFixedSize(check_->sizeHint());
    check_->setObjectName(QStringLiteral("checkNow"));
    spinner_ = new Spinner(palette.ink, check_);
    // Centred once, which is enough because both sizes are fixed.
    spinner_->move((check_->width() - spinner_->width()) / 2, (check_->height() - spinner_->height()) / 2);
    spinner_->hide();
    mount_ = new StyledButton(ButtonContent::symbolOnly("externaldrive.badge.plus",
                                                        QString::fromStdString(keptText("Mount again"))),
                              ButtonStyle::secondary, false, scheme, this);
    mount_->setFixedSize(mount_->sizeHint());
    mount_->setObjectName(QStringLiteral("mountAgain"));
    eject_ = new StyledButton(ButtonContent::symbolOnly("eject", QString()), ButtonStyle::secondary, false, scheme, this);
    eject_->setFixedSize(eject_->sizeHint());
    eject_->setObjectName(QStringLiteral("eject"));
    row->addWidget(check_);
    row->addWidget(mount_);
    row->addWidget(eject_);
    connect(check_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onCheck) actions_.onCheck();
    });
    connect(mount_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onMount) actions_.onMount();
    });
    connect(eject_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onEject) actions_.onEject();
    });
    // The first state is applied directly; setState would see it as unchanged and do nothing.
    apply();
}

void MenuBarRowActions::setState(const State& state)
{
    if (state == state_) return;
    state_ = state;
    apply();
}

StyledButton* MenuBarRowActions::secondButton() const
{
    // isHidden tells whether the button itself was hidden, whereas isVisible would also be false
    // while the whole row is not yet on screen.
    if (!mount_->isHidden()) return mount_;
    if (!eject_->isHidden()) return eject_;
    return nullptr;
}

void MenuBarRowActions::apply()
{
    const QString name = checkName(state_.checking);
    // The spinner takes the symbol's place; the button keeps its size.
    check_->setContent(ButtonContent::symbolOnly(state_.checking ? std::string() : std::string("arrow.clockwise"), name));
    check_->setToolTip(name);
    check_->setEnabled(!state_.checking);
    check_->setVisible(state_.checkNow);
    spinner_->setVisible(state_.checking);

    // Mount again wins over Eject: the two never show together.
    mount_->setVisible(state_.mountAgain);
    mount_->setEnabled(!state_.mounting);
    // With both mountAgain and eject set, only Mount again shows; Eject needs mountAgain to be
    // off.
    const bool ejectShown = !state_.mountAgain && state_.eject;
    eject_->setVisible(ejectShown);
    eject_->setEnabled(!state_.ejecting);
    eject_->setContent(ButtonContent::symbolOnly("eject", QString::fromStdString(state_.ejectLabel)));
    eject_->setToolTip(plainToolTip(QString::fromStdString(state_.ejectHelp)));
}

} // namespace Pelloran
