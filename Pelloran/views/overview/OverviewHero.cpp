#include "Pelloran/views/overview/OverviewHero.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/SignalMeter.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/Symbols.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/rules/model/OverviewWording.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Support/PieceLine.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

constexpr double smartIconPoints = 12;
constexpr double smartIconGap = 7;


// The advice behind "What should I do?": a title and a paragraph, 280 pt wide.
class AdvicePopover : public QFrame {
public:
    AdvicePopover(Tier tier, const Palette& palette, QWidget* parent) : QFrame(parent, Qt::Popup), palette_(palette)
    {
        const auto advice = OverviewWording::advice(tier);
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(14, 14, 14, 14);
        stack->setSpacing(6);
        stack->addWidget(new TextBlock(toQString(advice.title), Fonts::system(13, FontWeight::semibold), palette.ink, 0, this));
        stack->addWidget(new TextBlock(toQString(advice.text), Fonts::system(12.5, FontWeight::regular), palette.ink2, 2, this));
        setFixedWidth(280);
        // The paragraph wraps: the height follows from the fixed width, not from the hints.
        setFixedHeight(stack->totalHeightForWidth(280));
    }

protected:
    // "What should I do?" toggles the advice: a press on it while the advice
    // is open only closes it, instead of reaching the button and opening it again.
    void mousePressEvent(QMouseEvent* event) override
    {
        QWidget* anchor = parentWidget();
        const QPoint global = event->globalPosition().toPoint();
        if (!rect().contains(event->position().toPoint()) && anchor && anchor->rect().contains(anchor->mapFromGlobal(global))) {
            setAttribute(Qt::WA_NoMouseReplay);
        }
        QFrame::mousePressEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette_.raised);
        painter.setPen(palette_.hairline);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    Palette palette_;
};

// A fact's value: its parts ("412.3 GB", "41%") each stay whole, and the
// column is at least as wide as the widest of them, so a line breaks only
// between parts, never inside a figure, a range or a unit. In a right-to-left
// layout each part is a right-to-left run of its own, so a Latin part never
// joins the unit of the figure before it ("1 TB · Apple SSD" would read
// "TB · Apple SSD 1").
// A part's width as a text block lays it out: in the paragraph's direction,
// shaped whole, which an Arabic word with its marks needs a little more of
// than the sum of its letters' advances.
double laidWidth(const QFont& font, const QString& part)
{
    QTextLayout layout(part, Fonts::oneWeight(font, part));
    QTextOption option;
    option.setTextDirection(QGuiApplication::layoutDirection());
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? std::max(line.naturalTextWidth(), Fonts::line(font, part).width) : Fonts::line(font, part).width;
}

TextBlock* heroFactValue(const std::string& value, const QColor& color, QWidget* parent)
{
    const QFont font = Fonts::system(15, FontWeight::medium);
    // Each part whole on a line; the mark holds to the part before it, so a
    // line that ends before the next part ends with it.
    std::vector<std::string> parts = Support::PieceLine::pieces(value);
    double widest = 0;
    for (std::string& part : parts) {
        // Each part of a value ("412.3 GB", "14–20+ years", "Apple SSD")
        // stays whole; a value that is a phrase of words alone ("Not enough
        // data yet", "Past its rated endurance") wraps between its words as
        // any sentence does.
        const QString shown = toQString(part);
        const bool figure = parts.size() > 1 || std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); });
        if (figure) {
            part = DriveKit::LocalFormat::unbrokenValue(part);
            widest = std::max(widest, laidWidth(font, toQString(part + std::string(Support::PieceLine::mark()))));
        } else {
            for (const QString& word : shown.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                widest = std::max(widest, laidWidth(font, word));
            }
        }
    }
    auto* block = new TextBlock(toQString(Support::PieceLine::joined(parts, Support::PieceLine::Breaks::afterMark)), font, color, 0, parent);
    block->setObjectName("value");
    block->setMinimumWidth(static_cast<int>(std::ceil(widest)) + 1);
    return block;
}

} // namespace

SmartMark::SmartMark(DriveKit::SMARTStatus status, bool readOverUSB, const QColor& signal, const Palette& palette,
                     QWidget* parent)
    : QWidget(parent), status_(status), text_(smartMarkText(status, readOverUSB)), signal_(signal), palette_(palette)
{
    setToolTip(toQString(text_.tooltip));
    setAccessibleName(toQString(text_.before + text_.status + text_.after));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SmartMark::sizeHint() const
{
    const QFontMetricsF metrics(captionFont());
    const QString whole = captionText(text_.before + text_.status + text_.after);
    const double icon = status_ == DriveKit::SMARTStatus::notSupported ? 0 : Symbols::side(smartIconPoints) + smartIconGap;
    // As tall as its words are drawn: Hangul's face stands taller than the font.
    return {static_cast<int>(std::ceil(icon + metrics.horizontalAdvance(whole))),
            static_cast<int>(std::ceil(std::max(Fonts::line(captionFont(), whole).height(), Symbols::side(smartIconPoints))))};
}

void SmartMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The symbol leads, the words follow it; they read the right way.
    Mirror::mirrorShapes(painter, *this);
    double x = 0;
    if (status_ != DriveKit::SMARTStatus::notSupported) {
        const double side = Symbols::side(smartIconPoints);
        const bool failing = status_ == DriveKit::SMARTStatus::failing;
        Symbols::paint(painter, failing ? "exclamationmark.triangle" : "checkmark.seal",
                       QRectF(0, (height() - side) / 2, side, side), failing ? palette_.orange : signal_);
        x = side + smartIconGap;
    }
    const QFont font = captionFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const Fonts::Line drawn = Fonts::line(font, captionText(text_.before + text_.status + text_.after));
    const double baseline = (height() - drawn.height()) / 2 + drawn.ascent;
    const auto part = [&](const std::string& text, const QColor& color) {
        const QString shown = captionText(text);
        painter.setPen(color);
        Mirror::drawText(painter, QPointF(x, baseline), shown);
        x += metrics.horizontalAdvance(shown);
    };
    part(text_.before, palette_.ink3);
    part(text_.status, text_.warns ? palette_.orange : palette_.ink2);
    part(text_.after, palette_.ink3);
}

QWidget* makeAdvicePopover(Tier tier, const Palette& palette, QWidget* parent)
{
    auto* popover = new AdvicePopover(tier, palette, parent);
    popover->setObjectName("advicePopover");
    return popover;
}

QWidget* makeOverviewHero(const OverviewInput& input, ColorScheme scheme, std::function<void()> openBackupSettings,
                          QWidget* parent, const std::function<QWidget*(const OverviewInput&, QWidget*)>& driveActions)
{
    const auto& drive = input.drive;
    const Palette palette(scheme);
    const QColor signalColor = signal(drive.tier, scheme).color();
    const auto hero = heroContent(drive, static_cast<bool>(openBackupSettings));

    auto* block = new QWidget(parent);
    block->setObjectName("hero");
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addStretch(1);

    // Meter row: the signal bars, the model, the device path.
    auto* meterRow = new QHBoxLayout;
    meterRow->setSpacing(14);
    meterRow->addWidget(new SignalMeter(drive.tier, signalColor, palette, true, 1, {4, 6.5, 9, 11.5, 14}, block));
    if (hero.model) {
        auto* model = new PlainLine(captionText(*hero.model), captionFont(), palette.ink3, block);
        model->setObjectName("model");
        meterRow->addWidget(model);
    }
    // The path is for Terminal tools: it can be selected and copied.
    auto* path = new QLabel(toQString(hero.devicePath), block);
    path->setTextFormat(Qt::PlainText);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setFont(Fonts::monospaced(11.5, FontWeight::regular));
    QPalette pathColors = path->palette();
    pathColors.setColor(QPalette::WindowText, palette.ink3);
    pathColors.setColor(QPalette::Text, palette.ink3);
    path->setPalette(pathColors);
    path->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    path->setObjectName("devicePath");
    path->setToolTip(toQString(text("The drive's device in macOS, for diskutil and other Terminal tools.")));
    meterRow->addWidget(path);
    meterRow->addStretch(1);
    stack->addLayout(meterRow);

    // The verdict and its line.
    stack->addSpacing(16);
    QFont titleFont = Fonts::system(34, FontWeight::light);
    Fonts::setTracking(titleFont, -0.85);
    auto* title = new TextBlock(toQString(hero.title), titleFont, palette.ink, 1, block);
    title->setObjectName("title");
    stack->addWidget(title);
    stack->addSpacing(10);
    auto* line = new TextBlock(toQString(hero.line), Fonts::system(15, FontWeight::regular), palette.ink2, 4, block);
    line->setObjectName("line");
    line->setMaximumWidth(410);
    stack->addWidget(line);

    stack->addSpacing(20);
    stack->addWidget(makeHeroFacts(input, palette, block));
    if (driveActions) {
        if (auto* row = driveActions(input, block)) {
            row->setObjectName("driveActions");
            stack->addWidget(row);
        }
    }

    if (hero.advice) {
        stack->addSpacing(20);
        auto* adviceRow = new QHBoxLayout;
        adviceRow->setSpacing(8);
        if (hero.backup != BackupButton::none) {
            const bool urgent = hero.backup == BackupButton::backUpNow;
            auto* backup = new StyledButton(toQString(text(urgent ? "Back up now" : "Check backups")),
                                            urgent ? ButtonStyle::primary : ButtonStyle::secondary, true, scheme, block);
            backup->setObjectName("backup");
            QObject::connect(backup, &QAbstractButton::clicked, block, [openBackupSettings] { openBackupSettings(); });
            adviceRow->addWidget(backup);
        }
        auto* ask = new StyledButton(toQString(text("What should I do?")), ButtonStyle::secondary, true, scheme, block);
        ask->setObjectName("advice");
        const Tier tier = drive.tier;
        QObject::connect(ask, &QAbstractButton::clicked, ask, [ask, tier, palette] {
            auto* popover = makeAdvicePopover(tier, palette, ask);
            popover->setAttribute(Qt::WA_DeleteOnClose);
            popover->adjustSize();
            popover->move(ask->mapToGlobal(QPoint(ask->width() / 2 - popover->width() / 2, ask->height() + 6)));
            popover->show();
        });
        adviceRow->addWidget(ask);
        adviceRow->addStretch(1);
        stack->addLayout(adviceRow);
    }
    stack->addStretch(1);
    return block;
}

QWidget* makeHeroFacts(const OverviewInput& input, const Palette& palette, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName("facts");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(26);
    for (const auto& fact : heroFacts(input.drive, input.lastRefresh, input.now, input.lowSpacePercent)) {
        auto* cell = new QWidget(row);
        auto* stack = new QVBoxLayout(cell);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(5);
        stack->addWidget(new PlainLine(captionText(fact.label), captionFont(), palette.ink3, cell));
        auto* inner = new QVBoxLayout;
        inner->setSpacing(2);
        auto* value = heroFactValue(fact.value, fact.warn ? palette.orange : palette.ink, cell);
        inner->addWidget(value);
        if (fact.note) inner->addWidget(new TextBlock(toQString(*fact.note), Fonts::system(12, FontWeight::regular), palette.ink2, 0, cell));
        stack->addLayout(inner);
        stack->addStretch(1);
        if (fact.tooltip) cell->setToolTip(toQString(*fact.tooltip));
        layout->addWidget(cell, 0, Qt::AlignTop);
    }
    layout->addStretch(1);
    return row;
}

} // namespace Pelloran
