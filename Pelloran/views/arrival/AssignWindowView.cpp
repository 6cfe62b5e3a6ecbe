/*
 * Builds the hand-over guide's content and keeps it in step with the hand-over. The constructor
 * lays out the fixed parts once and leaves an empty footer, which refresh() fills and later
 * rebuilds. Changes come in through the guide's callback, which also bounces the menu drawing on a
 * nudge, and through the store's observer; clicks go out through the Actions callbacks. refresh()
 * ends by resizing the view to its wrapped texts' height, and resizeEvent() passes the new size
 * on. The guide and the store are held by reference and must outlive the view, whose destructor
 * takes back both registrations.
 */
#include "Pelloran/views/arrival/AssignWindowView.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/FalconLogo.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/OKLab.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Shapes.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/views/window/WindowBackground.h"
#include "DriveKit/text/LocalFormat.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

QString qText(const std::string& value) { return QString::fromStdString(value); }

class Logo : public QWidget {
public:
    explicit Logo(QWidget* parent) : QWidget(parent) { setFixedSize(52, 36); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 0, 52, 36);
        QPainterPath path = FalconLogo::fittedPath(box);
        // Odd-even filling leaves a hole where one outline lies inside another, whichever way the
        // two are drawn.
        path.setFillRule(Qt::OddEvenFill);
        painter.fillPath(path, Brand::gradient(box.topLeft(), box.bottomRight()));
    }
};

// The system's menu bar at the top right and its accessory menu open below
// the accessory item; the item bounces once at every nudge.
class MenuDrawing : public QWidget {
public:
    MenuDrawing(QString usbName, ColorScheme scheme, QWidget* parent)
        : QWidget(parent), usbName_(std::move(usbName)), scheme_(scheme)
    {
        // 132 high: the strip (26), a gap (6), the open menu (88) and 12 below it for the menu's
        // shadow. paintEvent() uses the same numbers, so the menu's top of 32 is 26 + 6.
        setFixedSize(340, 26 + 6 + 88 + 12);
        setAccessibleName(QString()); // a drawing, not read out
        // Offsets in y over 600 ms: 5 up at 210 ms, 1 below the resting place at 420 ms, then back
        // to 0. The end must be 0, as paintEvent() goes on reading the last value once the
        // animation has stopped.
        bounce_.setStartValue(0.0);
        bounce_.setKeyValueAt(0.35, -5.0);
        bounce_.setKeyValueAt(0.7, 1.0);
        bounce_.setEndValue(0.0);
        bounce_.setDuration(600);
        QObject::connect(&bounce_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    // Starting an animation that is already running does nothing, so a second nudge within the 600
    // ms doesn't restart the bounce.
    void bounce() { bounce_.start(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Palette palette(scheme_);
        // The strip.
        const QRectF strip(0, 0, width(), 26);
        painter.fillPath(continuousRoundedRect(strip, 7), withOpacity(palette.ink, 0.07));
        const QFont clockFont = Fonts::system(11, FontWeight::medium);
        const QString clock = qText(text("9:41"));
        const double clockWidth = QFontMetricsF(clockFont).horizontalAdvance(clock);
        // x walks from right to left, and each mark takes its gap and its own width off it. With a
        // clock 24 wide it goes 304 for the clock, 268 for the battery, 220 for the accessory item
        // and 192 for the wifi mark. Changing one width therefore moves the marks to its left.
        double x = strip.right() - 12 - clockWidth;
        painter.setFont(clockFont);
        painter.setPen(palette.ink2);
        painter.drawText(QRectF(x, 0, clockWidth, 26), Qt::AlignVCenter, clock);
        // The battery.
        x -= 14 + 22;
        painter.setPen(QPen(palette.ink3, 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(x, 8.5, 19, 9), 2.5, 2.5);
        painter.fillRect(QRectF(x + 2, 10.5, 11, 5), palette.ink3);
        // The accessory item, highlighted.
        x -= 14 + 34;
        // Only the item follows the bounce: its symbol is drawn from this rectangle's centre and
        // moves along, while the menu below has a fixed place.
        itemRect_ = QRectF(x, 3 + bounce_.currentValue().toDouble(), 34, 20);
        painter.fillPath(continuousRoundedRect(itemRect_, 5), withOpacity(palette.violet, 0.25));
        painter.setPen(QPen(palette.violet, 1));
        // Inset by half the pen's width, so the outline stays within the filled shape.
        painter.drawPath(insetContinuousRoundedRect(itemRect_, 5, 0.5));
        painter.setPen(QPen(palette.ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = itemRect_.center();
        painter.drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 2, c.y()));
        // The brush is still the NoBrush set for the battery, so this rectangle is outlined and
        // not filled.
        painter.drawRect(QRectF(c.x() + 2, c.y() - 3.5, 5, 7));
        // The wifi mark.
        x -= 14 + 14;
        painter.setPen(QPen(palette.ink3, 1.4, Qt::SolidLine, Qt::RoundCap));
        // Three arcs of radius 3.5, 7 and 10.5 around one centre at (x + 7, 18). Qt counts angles
        // in sixteenths of a degree, so each arc runs from 45 to 135 degrees and opens upwards.
        for (int arc = 1; arc <= 3; ++arc) {
            const double r = arc * 3.5;
            painter.drawArc(QRectF(x + 7 - r, 18 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
        }
        // The open menu, under the item, 40 pt in from the right.
        const QRectF menu(width() - 40 - 180, 32, 180, 88);
        // A soft shadow out of six stacked layers, moved down by 5. The spread grows from 0 to 8
        // while the opacity falls from 0.05 to about 0.008, so the layers add up to the darkest
        // tone close to the menu. The radius grows with the spread to keep the corners parallel.
        // The menu's own fill must come afterwards to cover the middle.
        for (int step = 0; step < 6; ++step) {
            const double spread = step * 1.6;
            painter.fillPath(continuousRoundedRect(menu.translated(0, 5).adjusted(-spread, -spread, spread, spread), 9 + spread),
                             QColor::fromRgbF(0, 0, 0, static_cast<float>(0.3 / 6 * (1 - step / 6.0))));
        }
        painter.fillPath(continuousRoundedRect(menu, 9), palette.raised);
        painter.setPen(QPen(palette.edgeHi, 1));
        painter.drawPath(insetContinuousRoundedRect(menu, 9, 0.5));
        const QFont rowFont = Fonts::system(11.5, FontWeight::medium);
        painter.setFont(rowFont);
        painter.setPen(palette.ink);
        const QFontMetricsF metrics(rowFont);
        // The device row: its name as the device gives it, never markup.
        painter.drawText(QRectF(menu.x() + 12 + 16, menu.y() + 10, menu.width() - 40, 18), Qt::AlignVCenter,
                         Mirror::elided(metrics, usbName_, menu.width() - 40));
        painter.fillRect(QRectF(menu.x() + 12, menu.y() + 14, 11, 9), palette.ink2);
        painter.setFont(Fonts::system(11.5, FontWeight::regular));
        painter.setPen(palette.ink3);
        // Measured in the regular weight it is painted in; the metrics above belong to the medium
        // weight of the other two rows.
        const QFont itemFont = Fonts::system(11.5, FontWeight::regular);
        painter.drawText(QRectF(menu.x() + 12, menu.y() + 34, menu.width() - 24, 18), Qt::AlignVCenter,
                         Mirror::elided(QFontMetricsF(itemFont), qText(text("Use with this Mac")), menu.width() - 24));
        const QRectF chosen(menu.x() + 4, menu.y() + 58, menu.width() - 8, 24);
        painter.fillPath(continuousRoundedRect(chosen, 5), palette.violet);
        painter.setFont(rowFont);
        painter.setPen(Qt::white);
        // The text is inset by 8 on both sides, hence the 16 taken off the width it is shortened
        // to.
        painter.drawText(chosen.adjusted(8, 0, -8, 0), Qt::AlignVCenter,
                         Mirror::elided(metrics, qText(text("Use with Pelloran")), chosen.width() - 16));
    }

private:
    QString usbName_;
    ColorScheme scheme_;
    QVariantAnimation bounce_;
    QRectF itemRect_;
};

// A numbered step: the number in violet, then its text (with inline bold).
QWidget* stepRow(int number, const QString& richText, const Palette& palette, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* digit = new QLabel(qText(DriveKit::LocalFormat::count(number)), row);
    digit->setFont(Fonts::system(12, FontWeight::semibold));
    QPalette digitColours = digit->palette();
    digitColours.setColor(QPalette::WindowText, palette.violet);
    digit->setPalette(digitColours);
    // Kept at the top, so the number stays beside the first line when the words wrap.
    layout->addWidget(digit, 0, Qt::AlignTop);
    auto* words = new QLabel(richText, row);
    words->setTextFormat(Qt::RichText);
    // Wrapping makes the label's height depend on its width, which sizeHint() relies on through
    // the layouts.
    words->setWordWrap(true);
    words->setFont(Fonts::system(12.5, FontWeight::regular));
    QPalette wordColours = words->palette();
    wordColours.setColor(QPalette::WindowText, palette.ink);
    words->setPalette(wordColours);
    layout->addWidget(words, 1);
    return row;
}

} // namespace

// An empty product name counts as a missing one, so the drive's own name takes its place.
std::string AssignWindowView::usbName(const DriveSummary& drive)
{
    return drive.usbProductName && !drive.usbProductName->empty() ? *drive.usbProductName : drive.name;
}

// Walks the escaped text and lets each pair of asterisks switch bold on or off; escaping leaves
// asterisks alone, so the pairs are still there to find. A single asterisk stays as text, and of
// three in a row the first two switch and the third is kept.
QString AssignWindowView::boldMarkup(const std::string& text)
{
    // Escaped first, so nothing of the text (the device's name among it) is read as markup.
    const QString escaped = QString::fromStdString(text).toHtmlEscaped();
    QString marked;
    bool bold = false;
    for (qsizetype at = 0; at < escaped.size(); ++at) {
        if (escaped[at] == '*' && at + 1 < escaped.size() && escaped[at + 1] == '*') {
            marked += bold ? QStringLiteral("</b>") : QStringLiteral("<b>");
            bold = !bold;
            ++at;
            continue;
        }
        marked += escaped[at];
    }
    // A pair left open is closed at the end, so the result is balanced.
    if (bold) marked += QStringLiteral("</b>");
    return marked;
}

AssignWindowView::AssignWindowView(const DriveSummary& drive, AssignGuide& guide, DriveStore& store, Actions actions,
                                   ColorScheme scheme, QWidget* parent)
    : QWidget(parent), drive_(drive), guide_(guide), store_(store), actions_(std::move(actions)), scheme_(scheme)
{
    setFixedWidth(windowWidth);
    const Palette palette(scheme_);
    const QString name = qText(usbName(drive_));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 26, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Logo(this), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    QFont titleFont = Fonts::system(19, FontWeight::semibold);
    Fonts::setTracking(titleFont, -0.4);
    auto* title = new TextBlock(qText(formatted("Give \u201C%@\u201D to Pelloran", {usbName(drive_)})), titleFont, palette.ink, 0, this);
    auto* titleBox = new QWidget(this);
    auto* titleLayout = new QHBoxLayout(titleBox);
    titleLayout->setContentsMargins(35, 0, 35, 0);
    titleLayout->addWidget(title);
    column->addWidget(titleBox);
    column->addSpacing(6);
    // Here the drive goes by its own name. The title, the drawing and the second step use
    // usbName() instead, since they must match what the user reads in the system's menu.
    auto* explanation = new TextBlock(
        qText(formatted("macOS asks once per drive. After that, Pelloran borrows %@ for a few seconds to read its health, then "
                    "gives it back.",
                    {drive_.name})),
        Fonts::system(12.5, FontWeight::regular), palette.ink2, 2, this);
    auto* explanationBox = new QWidget(this);
    auto* explanationLayout = new QHBoxLayout(explanationBox);
    explanationLayout->setContentsMargins(35, 0, 35, 0);
    explanationLayout->addWidget(explanation);
    column->addWidget(explanationBox);
    column->addSpacing(20);
    auto* drawing = new MenuDrawing(name, scheme_, this);
    menuStrip_ = drawing;
    column->addWidget(drawing, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    // The steps take the middle 340 pt through margins, not a fixed width
    // and an alignment: an aligned widget is measured at the column's full
    // width, so its wrapped lines would be counted short and cut.
    auto* steps = new QWidget(this);
    auto* stepColumn = new QVBoxLayout(steps);
    // (400 - 340) / 2 gives a margin of 30 on either side.
    stepColumn->setContentsMargins((windowWidth - 340) / 2, 0, (windowWidth - 340) / 2, 0);
    stepColumn->setSpacing(10);
    stepColumn->addWidget(stepRow(1, boldMarkup(formatted("Click %@ in the menu bar, at the top right of your screen.", {"\u2301"})), palette, steps));
    stepColumn->addWidget(stepRow(2, boldMarkup(formatted("Next to \u201C%@\u201D, choose **Use with Pelloran**.", {usbName(drive_)})), palette, steps));
    stepColumn->addWidget(stepRow(3, boldMarkup(text("If macOS asks to let Pelloran access files on a removable volume, choose **Allow**. It reads only health data.")), palette, steps));
    column->addWidget(steps);
    column->addSpacing(14);
    auto* hint = new TextBlock(qText(text("Don't see the icon? A full menu bar can hide it. Turn a few icons off in Menu Bar "
                                      "Settings, or quit an app that has one.")),
                               Fonts::system(11, FontWeight::regular), palette.ink3, 2, this);
    auto* hintBox = new QWidget(this);
    auto* hintLayout = new QVBoxLayout(hintBox);
    hintLayout->setContentsMargins(35, 0, 35, 0);
    hintLayout->setSpacing(6);
    hintLayout->addWidget(hint);
    auto* settings = new StyledButton(qText(text("Open Menu Bar Settings")), ButtonStyle::ghost, false, scheme_, hintBox);
    QObject::connect(settings, &QAbstractButton::clicked, this, [this] {
        if (actions_.menuBarSettings) actions_.menuBarSettings();
    });
    hintLayout->addWidget(settings, 0, Qt::AlignHCenter);
    // The button's focus ring reaches past its rectangle and is cut at the
    // box's edge: the box keeps that room below it, taken from the space
    // above the footer, so nothing moves.
    const int ringRoom = std::min(14, static_cast<int>(std::ceil(settings->overhang().bottom())));
    hintLayout->setContentsMargins(35, 0, 35, ringRoom);
    column->addWidget(hintBox);
    column->addSpacing(14 - ringRoom);
    footer_ = new QWidget(this);
    column->addWidget(footer_);

    // The guide has one callback for its changes, so the count tells a nudge from the rest. The
    // lambda carries the last count seen, hence mutable, and starts from the present one, so
    // nudges made before the window was built cause no bounce.
    std::int64_t nudges = guide_.nudges();
    guide_.onChange([this, drawing, nudges]() mutable {
        if (guide_.nudges() != nudges) {
            nudges = guide_.nudges();
            drawing->bounce();
        }
        refresh();
    });
    // The running USB reads decide whether the retry button is enabled; the store's other fields
    // don't affect the footer.
    observer_ = store_.observe([this](DriveStore::Field field) {
        if (field == DriveStore::Field::usbReads) refresh();
    });
    // Fills the footer for the first time and gives the view its height.
    refresh();
}

AssignWindowView::~AssignWindowView()
{
    // Both callbacks capture this view, so they must be gone before it is.
    guide_.onChange({});
    store_.removeObserver(observer_);
}

void AssignWindowView::refresh()
{
    const Palette palette(scheme_);
    // Qt refuses a second layout on a widget that still has one, so the old one goes first.
    // Deleting it leaves its widgets alive, and the loop below removes those.
    delete footer_->layout();
    for (QWidget* child : footer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Detached at once, so the old buttons no longer count as the footer's children, but
        // deleted later: the click of one of them can be what led here, and it must outlive its
        // own signal.
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    auto* row = new QHBoxLayout(footer_);
    row->setContentsMargins(22, 14, 22, 14);
    row->setSpacing(8);
    const auto phase = guide_.phase();
    row->addWidget(new TextBlock(qText(AssignGuide::footer(phase)), Fonts::system(12, FontWeight::regular),
                                 phase == AssignGuide::Phase::timedOut ? palette.orange : palette.ink2, 0, footer_),
                   1);
    // Waiting offers a way out, a timeout offers closing or another try, and any other phase shows
    // its text alone. Escape can serve both Cancel and Close because the two never stand in the
    // footer together.
    if (phase == AssignGuide::Phase::waiting) {
        auto* cancel = new StyledButton(qText(text("Cancel")), ButtonStyle::secondary, false, scheme_, footer_);
        cancel->setShortcut(QKeySequence(Qt::Key_Escape));
        QObject::connect(cancel, &QAbstractButton::clicked, this, [this] {
            if (actions_.cancel) actions_.cancel();
        });
        row->addWidget(cancel);
    } else if (phase == AssignGuide::Phase::timedOut) {
        auto* close = new StyledButton(qText(text("Close")), ButtonStyle::ghost, false, scheme_, footer_);
        close->setShortcut(QKeySequence(Qt::Key_Escape));
        QObject::connect(close, &QAbstractButton::clicked, this, [this] {
            if (actions_.close) actions_.close();
        });
        auto* retry = new StyledButton(qText(text("Try again")), ButtonStyle::primary, false, scheme_, footer_);
        retry->setShortcut(QKeySequence(Qt::Key_Return));
        // No second try while this drive is still being read over USB. A drive without a USB key
        // can't be looked up there, so its button stays enabled.
        retry->setEnabled(!drive_.usbKey || !store_.isReadingOverUSB(*drive_.usbKey));
        QObject::connect(retry, &QAbstractButton::clicked, this, [this] {
            if (actions_.retry) actions_.retry();
        });
        row->addWidget(close);
        row->addWidget(retry);
    }
    // Children added to a window already on screen start hidden, and a layout leaves hidden
    // widgets out of its measure. They must be shown before the height is taken below.
    for (QWidget* child : footer_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->show();
    // Keeps the footer at least 56 high in a phase without buttons: 28 for the content and 14
    // above and below.
    footer_->setMinimumHeight(28 + 28);
    layout()->activate();
    // Sized by the height its wrapped steps take at its one width: a plain
    // size hint reckons each wrapped text at a width of its own and comes
    // out short, which cuts the steps and lays them under the menu drawing.
    resize(sizeHint());
}

QSize AssignWindowView::sizeHint() const
{
    // Without a layout there is nothing to measure, so the height is 0.
    if (!layout()) return {windowWidth, 0};
    return {windowWidth, layout()->totalHeightForWidth(windowWidth)};
}

// While the view is hidden, Qt holds this event back until just before it is shown, so the size
// set in the constructor is reported only then.
void AssignWindowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (actions_.resized) actions_.resized(size());
}

void AssignWindowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette palette(scheme_);
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()), cornerRadius);
    painter.setClipPath(shape);
    const OKLab signal = scheme_ == ColorScheme::dark ? OKLab{0.7, 0.0744, -0.1595} : OKLab{0.52, 0.0938, -0.2209};
    WindowBackground::paint(painter, QSizeF(size()), signal.color(), scheme_);
    // The footer's hairline over its full width.
    painter.fillRect(QRectF(0, footer_->y(), width(), 1), palette.hairline);
    // The clip has to go before the border is drawn, or it would cut into the border's smooth
    // outer edge.
    painter.setClipping(false);
    painter.setPen(QPen(palette.edgeHi, 1));
    painter.drawPath(insetContinuousRoundedRect(QRectF(rect()), cornerRadius, 0.5));
}

} // namespace Pelloran
