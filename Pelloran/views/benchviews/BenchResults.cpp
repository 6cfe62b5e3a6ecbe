/*
 * Draws a finished benchmark's outcome for whatever moment t it is handed. The constructor builds
 * the widgets once; setT then turns t into a ResultsFrame and passes its values to the dial,
 * texts, tiles and confetti, so a caller animates the show by calling setT with a growing t. The
 * ring is painted by paintEvent from the stored frame. The confetti overlay is a child of the
 * window, not of this view, so this class has to place, hide and delete it itself.
 */
#include "Pelloran/views/benchviews/BenchResults.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/views/benchviews/BenchTiles.h"
#include "Pelloran/views/benchviews/BenchViewParts.h"
#include "Pelloran/views/benchviews/BenchmarkCelebration.h"
#include "Pelloran/views/benchviews/SpeedDial.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/Symbols.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Support/Numbers.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/kit/Mirror.h"

#include <QtCore/QLocale>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

// Paints a symbol filled with a brush instead of one colour.
void paintSymbol(QPainter& painter, const char* name, const QRectF& square, const QBrush& brush)
{
    // The mask is sized in device pixels, so it stays sharp on a dense screen: a 16 pt square at
    // ratio 2 gives 34 by 34 pixels, two of them spare each way.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    QImage mask((square.size() * ratio).toSize() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(ratio);
    mask.fill(Qt::transparent);
    {
        // This painter has to end before the mask is drawn, which is why it sits in its own block.
        QPainter inner(&mask);
        Symbols::paint(inner, name, QRectF(QPointF(0, 0), square.size()), Qt::white);
        // From here the fill lands only where the white symbol is, with the symbol's own alpha.
        // The shift after it puts the brush in the caller's coordinates, so a gradient given for
        // square lines up.
        inner.setCompositionMode(QPainter::CompositionMode_SourceIn);
        inner.translate(-square.topLeft());
        inner.fillRect(QRectF(square.topLeft(), square.size() + QSizeF(2, 2)), brush);
    }
    painter.drawImage(square.topLeft(), mask);
}

} // namespace

// The jackpot's ribbon, coming in from its leading edge.
class RibbonView : public QWidget {
public:
    RibbonView(const QString& text, QWidget* parent) : QWidget(parent), ribbon_{text, std::nullopt}
    {
        // 12 pt below the ribbon, where its shadow falls.
        setFixedSize(int(std::ceil(ribbon_.width())) + 24, int(PrizeRibbon::height) + 12);
        setAccessibleName(text);
    }
    void setMotion(const BenchVerdict::Ribbon& motion)
    {
        motion_ = motion;
        ribbon_.shine = motion.shine;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The widget keeps its fixed size while nothing is painted, so the headline below does not
        // jump when the ribbon comes in.
        if (motion_.appear <= 0) return;
        QPainter painter(this);
        painter.setOpacity(std::clamp(motion_.appear, 0.0, 1.0));
        // Scaled from its leading edge, about its middle.
        painter.translate(0, PrizeRibbon::height / 2);
        // With the two shifts around it, this keeps the left edge and the middle line in place: at
        // scale 0.5 the top edge moves down by a quarter of the height.
        painter.scale(motion_.scale, motion_.scale);
        painter.translate(0, -PrizeRibbon::height / 2);
        ribbon_.paint(painter, QPointF(0, 0));
    }

private:
    PrizeRibbon ribbon_;
    BenchVerdict::Ribbon motion_;
};

// The level's symbol and the verdict's headline, fading in together.
class HeadlineRow : public QWidget {
public:
    HeadlineRow(BenchVerdict::Level level, const QString& headline, const Palette& palette, QWidget* parent)
        : QWidget(parent), level_(level), headline_(headline), palette_(palette),
          font_(tracked(Fonts::system(22, FontWeight::light), -0.3))
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(headline);
    }
    void setFade(double fade)
    {
        fade_ = fade;
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QFontMetricsF metrics(font_);
        // Measures with the same font, wrapping and left offset as paintEvent; if one of them
        // differs, the last line may be cut. The height of 1e6 sets no practical limit, and the
        // width stays at 1 or more in a very narrow row.
        return int(std::ceil(metrics.boundingRect(QRectF(0, 0, std::max(1.0, width - textLeft()), 1e6), Qt::TextWordWrap,
                                                  headline_)
                                 .height()));
    }
    QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }
    QSize minimumSizeHint() const override { return QSize(120, heightForWidth(320)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (fade_ <= 0) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(fade_);
        const QFontMetricsF metrics(font_);
        const double side = symbolSide();
        // The first line's baseline, as the text starts at the top. The symbol reaches 85% of its
        // side above it and 15% below: a side of 20 spans 17 up and 3 down.
        const double baseline = metrics.ascent();
        // The symbol stands at the headline's leading edge, before its words.
        const QRectF square = Mirror::rect(*this, QRectF(0, baseline - side * 0.85, side, side));
        switch (level_) {
        case BenchVerdict::Level::none: Symbols::paint(painter, "exclamationmark.triangle", square, palette_.orange); break;
        case BenchVerdict::Level::gentle: Symbols::paint(painter, "checkmark.circle", square, palette_.ink2); break;
        case BenchVerdict::Level::solid: Symbols::paint(painter, "flag.checkered", square, palette_.ink2); break;
        case BenchVerdict::Level::jackpot:
            paintSymbol(painter, "trophy.fill", square, Brand::gradient(square.topLeft(), square.bottomRight()));
            break;
        }
        painter.setFont(font_);
        painter.setPen(palette_.ink);
        // The words keep to the symbol's side in the widget's direction,
        // however the painting reaches its device (a render run's picture too).
        painter.setLayoutDirection(layoutDirection());
        painter.drawText(Mirror::rect(*this, QRectF(textLeft(), 0, width() - textLeft(), height())), Qt::TextWordWrap,
                         headline_);
    }

private:
    double symbolSide() const { return Symbols::side(level_ == BenchVerdict::Level::jackpot ? 17 : 16); }
    double textLeft() const { return symbolSide() + 9; }

    BenchVerdict::Level level_;
    QString headline_;
    Palette palette_;
    QFont font_;
    double fade_ = 1;
};

// The confetti field over the results: it reaches 20 pt past either side,
// 170 pt above and 18 pt below, takes no clicks and lies over the whole
// window while pieces fly, so they are not cut at the results' edges.
class ConfettiOverlay : public QWidget {
public:
    explicit ConfettiOverlay(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    void set(const Confetti& confetti)
    {
        confetti_ = confetti;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        confetti_.paint(painter, size());
    }

private:
    Confetti confetti_;
};

ResultsFrame ResultsFrame::at(const BenchRuns& runs, const BenchVerdict& verdict,
                              std::optional<std::int64_t> ceilingMBps, double t)
{
    ResultsFrame frame;
    const double ceiling = ceilingMBps ? static_cast<double>(*ceilingMBps) : 0;
    // The argument passes 0 at 0.05 s and 1 at 1.25 s; t = 0.65 gives 0.5. settle has to take
    // values below 0, as at t = 0, and +∞ for the settled picture.
    frame.needle = BenchVerdict::settle((t - 0.05) / 1.2);
    frame.dialValue = verdict.best * frame.needle;
    // Uses the final best, not the moving value, so the scale stands still during the show. With a
    // best of 1,500 and a ceiling of 1,674 the candidates are 100, 1,620 and 1,874.88, and the
    // largest goes in.
    frame.dialMaximum = BenchVerdict::dialMaximum(std::max({100.0, verdict.best * 1.08, ceiling * 1.12}));
    frame.fade = std::clamp((t - 0.35) / 0.6, 0.0, 1.0);
    frame.glow = BenchVerdict::glow(verdict.level, t);
    frame.ring = BenchVerdict::ring(verdict.level, t);
    frame.ribbon = BenchVerdict::ribbonMotion(verdict.level, t);
    for (int i = 0; i < 4; ++i) {
        // The tiles start one after another, at 0.12, 0.20, 0.28 and 0.36 s, and take 1.1 s each,
        // so the last argument reaches 1 at 1.46 s.
        frame.tiles[std::size_t(i)] = runs.average(i) * BenchVerdict::settle((t - (0.12 + 0.08 * i)) / 1.1);
    }
    frame.tileScale = ceilingMBps ? ceiling : frame.dialMaximum;
    frame.confettiPieces = confettiFor(verdict.level);
    return frame;
}

int ResultsFrame::confettiFor(BenchVerdict::Level level)
{
    switch (level) {
    case BenchVerdict::Level::solid: return 72;
    case BenchVerdict::Level::jackpot: return 220;
    default: return 0;
    }
}

BenchResults::BenchResults(BenchRuns runs, BenchVerdict verdict, std::optional<std::int64_t> ceilingMBps,
                           const Palette& palette, bool dark, double t, Actions actions, QWidget* parent)
    : QWidget(parent), runs_(std::move(runs)), verdict_(std::move(verdict)), ceilingMBps_(ceilingMBps),
      palette_(palette), dark_(dark), t_(t)
{
    setObjectName("benchResults");
    const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
    // runs and verdict have been moved into the members by now, so the body must read runs_ and
    // verdict_, not the parameters.
    const DialLayout dialLayout =
        DialLayout::make(*this, BenchVerdict::dialAccessibilityValue(verdict_.bestTest, ceilingMBps_, verdict_.best));
    QBoxLayout* stack = dialLayout.column;
    QBoxLayout* top = dialLayout.top;
    dial_ = dialLayout.dial;

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, verdict_.ribbon ? 4 : 8, 0, 0);
    if (verdict_.ribbon) {
        ribbon_ = new RibbonView(q(*verdict_.ribbon), this);
        ribbon_->setObjectName("ribbon");
        column->addWidget(ribbon_);
    }
    headline_ = new HeadlineRow(verdict_.level, q(verdict_.headline), palette, this);
    headline_->setObjectName("headline");
    column->addWidget(headline_);
    column->addSpacing(8);
    detail_ = new TextBlock(q(verdict_.detail), Fonts::system(13.5, FontWeight::regular), palette.ink2, 3, this);
    detail_->setObjectName("detail");
    column->addWidget(detail_);
    column->addSpacing(8);
    note_ = new TextBlock(q(verdict_.note), Fonts::system(12, FontWeight::regular), palette.ink3, 2, this);
    note_->setObjectName("note");
    column->addWidget(note_);
    column->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (actions.share) {
        // The callback may be unset or return null; the row then has no Share control and
        // shareControl() gives null.
        share_ = actions.share(this);
        if (share_) {
            share_->setObjectName("share");
            buttons->addWidget(share_);
        }
    }
    runAgain_ = new StyledButton(ButtonContent::symbolAndTitle("arrow.counterclockwise", q(text("Run again"))),
                                 ButtonStyle::secondary, false, scheme, this);
    runAgain_->setObjectName("runAgain");
    buttons->addWidget(runAgain_);
    done_ = new StyledButton(q(text("Done")), ButtonStyle::ghost, false, scheme, this);
    done_->setObjectName("done");
    buttons->addWidget(done_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    top->addLayout(column, 1);
    stack->addLayout(top);

    BenchTiles::Modes modes;
    modes.fill(BenchTile::Mode::result);
    tiles_ = new BenchTiles(modes, {}, 1, palette, this);
    tiles_->setObjectName("tiles");
    stack->addWidget(tiles_);

    // Unset callbacks are not connected, because calling an empty std::function on a click would
    // throw.
    if (actions.runAgain) QObject::connect(runAgain_, &QAbstractButton::clicked, this, actions.runAgain);
    if (actions.done) QObject::connect(done_, &QAbstractButton::clicked, this, actions.done);
    // Has to come last: it writes to the dial, texts and tiles made above without null checks, and
    // it gives the tiles their first figures.
    setT(t);
}

BenchResults::~BenchResults()
{
    // The overlay is a child of the window, so it could outlive this view. QPointer turns null if
    // the window has already deleted it, which rules out a second delete.
    if (confetti_) delete confetti_.data();
}

QWidget* BenchResults::confetti() const { return confetti_ && confetti_->isVisible() ? confetti_.data() : nullptr; }

void BenchResults::setT(double t)
{
    t_ = t;
    frame_ = ResultsFrame::at(runs_, verdict_, ceilingMBps_, t);
    SpeedDial dial{frame_.dialValue, frame_.dialMaximum, std::nullopt, std::nullopt, frame_.glow, palette_, dark_, {}};
    if (ceilingMBps_) dial.ceiling = static_cast<double>(*ceilingMBps_);
    const auto readout = DialReadout::standard(
        q(DriveKit::LocalFormat::count(whole(frame_.dialValue))),
        DialReadout::speedCaption(verdict_.bestTest), palette_);
    dial.readout = [readout](QPainter& painter, const QPointF& centre, double room) { readout.paint(painter, centre, room); };
    dial_->setDial(std::move(dial));
    update(); // the ring behind the dial
    if (ribbon_) ribbon_->setMotion(frame_.ribbon);
    headline_->setFade(frame_.fade);
    detail_->setColor(withOpacity(palette_.ink2, frame_.fade));
    note_->setColor(withOpacity(palette_.ink3, frame_.fade));
    BenchTiles::Modes modes;
    modes.fill(BenchTile::Mode::result);
    tiles_->set(modes, frame_.tiles, frame_.tileScale);
    placeConfetti();
}

void BenchResults::placeConfetti()
{
    const Confetti burst{frame_.confettiPieces, t_, dark_, QPointF(126, 274)};
    // The constructor's call ends here, as the view is not visible yet; a later setT on the
    // visible view can make the overlay. Once no piece is in flight the overlay is hidden and kept
    // for reuse, not deleted.
    if (burst.piecesInFlight() == 0 || !isVisible()) {
        if (confetti_) confetti_->hide();
        return;
    }
    QWidget* host = window();
    if (!confetti_) confetti_ = new ConfettiOverlay(host);
    // The view may have moved to another window since the last call. setParent hides the widget,
    // so the show() below is needed after it.
    if (confetti_->parentWidget() != host) confetti_->setParent(host);
    const QPoint at = mapTo(host, QPoint(-20, -170));
    // In the window's coordinates: results of 600 by 400 at (30, 200) get an overlay of 640 by 588
    // at (10, 30).
    confetti_->setGeometry(QRect(at, QSize(width() + 40, height() + 188)));
    confetti_->set(burst);
    confetti_->raise();
    confetti_->show();
}

void BenchResults::paintEvent(QPaintEvent*)
{
    // The ring pulse behind the dial, drawn here so it may reach past the dial's frame.
    if (!frame_.ring || frame_.ring->opacity <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto ramp = SpeedDial::rampColors(palette_, dark_);
    // geometry() is relative to the dial's parent, so this finds the centre only while the dial is
    // a direct child of this widget.
    painter.translate(dial_->geometry().topLeft() + SpeedDial::centre);
    painter.scale(frame_.ring->scale, frame_.ring->scale);
    QLinearGradient gradient(-100, -100, 100, 100);
    gradient.setColorAt(0, ramp[0]);
    gradient.setColorAt(0.5, ramp[1]);
    gradient.setColorAt(1, ramp[2]);
    painter.setOpacity(frame_.ring->opacity);
    painter.setPen(QPen(QBrush(gradient), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(0, 0), 99, 99);
}

// The overlay belongs to the window and does not follow this view by itself, so it is placed again
// with the current t_.
void BenchResults::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (confetti_ && confetti_->isVisible()) placeConfetti();
}

void BenchResults::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (confetti_ && confetti_->isVisible()) placeConfetti();
}

// Also runs when a parent is hidden, where the overlay, as a child of the window, could stay on
// screen. It comes back with the next setT on the visible view that still has pieces in flight.
void BenchResults::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (confetti_) confetti_->hide();
}

} // namespace Pelloran
