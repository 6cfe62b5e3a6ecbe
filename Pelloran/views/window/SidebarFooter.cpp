/*
 * Shows a strip with the logo, a sentence on what the app itself has written and used, and the
 * settings gear. New figures become a CostLine, plain text plus the ranges to stress, and a
 * changed line drops the cached height and lays the strip out again. Measuring and painting both
 * go through prepare and layOutLine, so the height reserved fits the lines drawn. A changed height
 * goes to the owner through the measured callback, and clicks on the two buttons go out through
 * go_.
 */
#include "Pelloran/views/window/SidebarFooter.h"

#include "DriveKit/text/HealthText.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/ButtonLook.h"
#include "Pelloran/views/kit/FalconLogo.h"
#include "Pelloran/views/kit/FocusRings.h"
#include "Pelloran/views/kit/LineBreaks.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/Transaction.h"
#include "Pelloran/views/window/PageIcon.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Support/Locale.h"
#include "Support/NumberText.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAbstractButton>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Pelloran {

namespace {

constexpr double padding = 10;
constexpr double spacing = 10;
constexpr double minimumGap = 4;
constexpr double logoWidth = 30;
constexpr double logoHeight = 20;
// An icon of 15 with 4 on either side, 23 in all. FooterGear paints into a rectangle built from
// the same numbers, so they have to change together.
constexpr double gearSide = 15 + 2 * 4;
// The corners the focus ring rounds around the logo and the gear.
constexpr double buttonRadius = 6;
constexpr double lineSpacing = 2;

// Marks an inserted figure inside the formatted sentence; private-use
// characters that no catalog text contains.
const QChar figureStart(0xE000);
const QChar figureEnd(0xE001);

// The marks go on before the sentence is formatted because a translation may place its figures
// anywhere; costLine finds them again afterwards and takes the marks out.
std::string marked(const std::string& figure)
{
    return QString(figureStart).toStdString() + figure + QString(figureEnd).toStdString();
}

std::string byteFigure(std::uint64_t bytes)
{
    // The figure is clamped to the largest signed 64-bit count, as the byte formatter takes.
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return DriveKit::HealthText::bytes(std::min(bytes, limit));
}

QFont lineFont() { return Fonts::system(11, FontWeight::regular); }

QFont figureFont() { return Fonts::system(11, FontWeight::medium); }

// The words a laid-out line begins with, up to the first figure on it: the
// whole line when it holds no figure, nothing when a figure opens it.
QString wordsOf(const QTextLine& textLine, const SidebarFooter::CostLine& line)
{
    const int start = textLine.textStart();
    int end = start + textLine.textLength();
    for (const auto& [figure, length] : line.figures) {
        (void)length;
        // Positions count from the start of the whole text, not of the line. For a line over 0 to
        // 10 with a figure at 6, the end drops to 6 and the first six characters remain.
        if (figure >= start && figure < end) end = std::min(end, figure);
    }
    return line.text.mid(start, end - start);
}

// Lays the line out to the width; returns its height. In Japanese or Chinese,
// which break between any two letters, no line's words are one letter alone
// ("す。", or "み：" before a figure): the line before ends a letter sooner
// (LineBreaks), as often as that takes.
double layOutLine(QTextLayout& layout, const SidebarFooter::CostLine& line, double width)
{
    const double full = std::max(1.0, width);
    std::vector<double> widths; // narrowed lines, by index
    // Each pass lays out the whole text anew with the widths found so far. The last pass leaves
    // its lines in the layout, ready for paintEvent to draw.
    for (int attempt = 0;; ++attempt) {
        layout.beginLayout();
        double y = 0;
        double height = 0;
        for (int index = 0;; ++index) {
            QTextLine textLine = layout.createLine();
            if (!textLine.isValid()) break;
            textLine.setLineWidth(static_cast<std::size_t>(index) < widths.size() ? widths[static_cast<std::size_t>(index)] : full);
            textLine.setPosition(QPointF(0, y));
            // Taken before the spacing is added, so none is counted below the last line: two lines
            // of 13 give 13 + 2 + 13 = 28.
            height = y + textLine.height();
            y += textLine.height() + lineSpacing;
        }
        layout.endLayout();
        std::optional<int> alone;
        // Starts at the second line, since the first has none before it that could give up a
        // letter.
        for (int index = 1; index < layout.lineCount() && !alone; ++index) {
            if (LineBreaks::holdsOneLetter(wordsOf(layout.lineAt(index), line))) alone = index;
        }
        // Each narrowing moves a letter down; a line can give up only as many as it holds.
        if (!alone || attempt >= line.text.size()) return std::ceil(height);
        const QTextLine before = layout.lineAt(*alone - 1);
        widths.resize(static_cast<std::size_t>(*alone), full);
        widths.back() = std::max(1.0, before.naturalTextWidth() - 0.5);
    }
}

// Has to run before layOutLine. The medium font of the figures is part of the formats and so
// counts in the measured widths; their colour is set here, while the words around them take the
// painter's pen.
void prepare(QTextLayout& layout, const SidebarFooter::CostLine& line, const Palette& palette, Qt::LayoutDirection direction)
{
    layout.setText(line.text);
    layout.setFont(lineFont());
    layout.setTextOption(Mirror::paragraph(direction, QTextOption::WrapAtWordBoundaryOrAnywhere));
    QList<QTextLayout::FormatRange> formats;
    for (const auto& [start, length] : line.figures) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        range.format.setFont(figureFont());
        range.format.setForeground(palette.ink2);
        formats.append(range);
    }
    layout.setFormats(formats);
}

// The logo as a button that leads to the About page, filled with the brand gradient from corner to
// corner.
class FooterLogo : public QAbstractButton {
public:
    explicit FooterLogo(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(static_cast<int>(logoWidth), static_cast<int>(logoHeight));
        setCursor(Qt::PointingHandCursor);
        // Qualified because inside a button class the plain name text would find
        // QAbstractButton::text instead.
        static const QString title = QString::fromStdString(Pelloran::text("About Pelloran"));
        setToolTip(title);
        setAccessibleName(title);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QPainterPath path = FalconLogo::fittedPath(box);
        path.setFillRule(Qt::OddEvenFill);
        painter.fillPath(path, Brand::gradient(box.topLeft(), box.bottomRight()));
    }
};

} // namespace

// The settings button. It stores no colour but asks the footer for it at each paint, so whatever
// changes gearColor must also call update on the gear.
class FooterGear : public QAbstractButton {
public:
    FooterGear(SidebarFooter& footer) : QAbstractButton(&footer), footer_(footer)
    {
        setFixedSize(static_cast<int>(gearSide), static_cast<int>(gearSide));
        setCursor(Qt::PointingHandCursor);
        setToolTip(QString::fromStdString(Pelloran::text("Settings (⌘,)")));
        setAccessibleName(QString::fromStdString(Pelloran::text("Settings")));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintPageIcon(painter, Page::settings, QRectF(4, 4, 15, 15), footer_.gearColor());
    }

private:
    SidebarFooter& footer_;
};

// Builds the sentence and the ranges of its figures. Without a CPU figure the shorter sentence is
// used, and with no benchmark bytes the part about benchmark files is left out. The first sentence
// goes into the second with its marks still in it, so all figures are found in one walk at the
// end.
SidebarFooter::CostLine SidebarFooter::costLine(std::uint64_t ownBytes, std::optional<double> cpuPercent,
                                                std::uint64_t benchmarkBytes)
{
    std::string sentence;
    if (cpuPercent) {
        const std::string cpu =
            Support::NumberText::fractionPercent(*cpuPercent, 1, Support::Locale::current());
        sentence = formatted("Pelloran itself wrote %@ and used %@ CPU.", {marked(byteFigure(ownBytes)), marked(cpu)});
    } else {
        sentence = formatted("Pelloran itself wrote %@.", {marked(byteFigure(ownBytes))});
    }
    const std::string whole =
        benchmarkBytes > 0 ? formatted("%@ Benchmark files: %@.", {sentence, marked(byteFigure(benchmarkBytes))})
                           : sentence;

    CostLine line;
    const QString raw = QString::fromStdString(whole);
    int start = -1;
    for (const QChar character : raw) {
        if (character == figureStart) {
            // The position is taken in the text without marks. If six characters are already
            // there, a figure of four is stored as start 6 and length 4; the marks themselves are
            // not appended.
            start = static_cast<int>(line.text.size());
        } else if (character == figureEnd) {
            if (start >= 0) line.figures.emplace_back(start, static_cast<int>(line.text.size()) - start);
            start = -1;
        } else {
            line.text.append(character);
        }
    }
    return line;
}

SidebarFooter::SidebarFooter(const Palette& palette, std::function<void(Page)> go,
                             std::function<void(double)> measured, QWidget* parent)
    : QWidget(parent), palette_(palette), go_(std::move(go)), measured_(std::move(measured)),
      gearLit_(0, [this] { gear_->update(); })
{
    logo_ = new FooterLogo(this);
    gear_ = new FooterGear(*this);
    for (QAbstractButton* button : {logo_, gear_}) {
        // The ring reads palette_ when it is asked for, so a new theme needs no new ring, just the
        // call to FocusRings::moved in setTheme.
        FocusRings::add(*button, [this, button] { return focusRing(QRectF(button->rect()), buttonRadius, palette_); });
    }
    connect(logo_, &QAbstractButton::clicked, this, [this] {
        if (go_) go_(Page::about);
    });
    connect(gear_, &QAbstractButton::clicked, this, [this] {
        if (go_) go_(Page::settings);
    });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Gives the strip a sentence to measure before the first figures arrive.
    line_ = costLine(0, std::nullopt, 0);
}

void SidebarFooter::setFigures(std::uint64_t ownBytes, std::optional<double> cpuPercent, std::uint64_t benchmarkBytes)
{
    CostLine line = costLine(ownBytes, cpuPercent, benchmarkBytes);
    // Compares the finished text, not the numbers, so a count that grows without changing its
    // printed form costs no new layout.
    if (line.text == line_.text && line.figures == line_.figures) return;
    line_ = std::move(line);
    // The cached height knows its width and direction but not its text, so it has to be dropped
    // before layOut asks for the height again.
    measuredHeight_.reset();
    updateGeometry();
    layOut();
    update();
}

void SidebarFooter::setPage(Page page)
{
    if (page_ == page) return;
    page_ = page;
    // The gear follows a click's transaction; a page change outside one (or
    // in a render run) recolours it at once.
    const double target = page == Page::settings ? 1 : 0;
    const auto animation = Transaction::animation();
    if (animation && !RenderRun::active()) gearLit_.animateTo(target, *animation);
    else gearLit_.set(target);
    // Asked for directly as well, so the gear is repainted whichever way gearLit_ was changed.
    gear_->update();
}

void SidebarFooter::setTheme(const Palette& palette)
{
    palette_ = palette;
    measuredHeight_.reset();
    update();
    gear_->update();
    FocusRings::moved(*logo_);
    FocusRings::moved(*gear_);
}

QColor SidebarFooter::gearColor() const { return mixed(palette_.ink3, palette_.violet, gearLit_.value()); }

double SidebarFooter::lineWidth(double width) const
{
    // What the logo, the gear and the gaps leave for the text: at a width of 211 that is 211 - 20
    // - 30 - 23 - 30 - 4 = 104. The floor of 1 keeps the width positive in a very narrow strip.
    return std::max(1.0, width - 2 * padding - logoWidth - gearSide - 3 * spacing - minimumGap);
}

double SidebarFooter::lineHeight(double width) const
{
    QTextLayout layout;
    prepare(layout, line_, palette_, layoutDirection());
    return layOutLine(layout, line_, lineWidth(width));
}

int SidebarFooter::heightForWidth(int width) const
{
    if (measuredHeight_ && measuredHeight_->width == width && measuredHeight_->direction == layoutDirection()) return measuredHeight_->height;
    // The tallest of logo, gear and text sets the row. One line of 14 gives way to the gear, 23 +
    // 20 = 43, while a text of 40 makes the strip 60 high.
    const double row = std::max({logoHeight, gearSide, lineHeight(width)});
    const int height = static_cast<int>(std::ceil(row + 2 * padding));
    measuredHeight_ = Measured{width, layoutDirection(), height};
    return height;
}

QSize SidebarFooter::sizeHint() const
{
    const int width = 211;
    return QSize(width, heightForWidth(width));
}

void SidebarFooter::resizeEvent(QResizeEvent*)
{
    layOut();
}

void SidebarFooter::layOut()
{
    // Logo at the leading edge, gear at the trailing one: mirrored in a right-to-left layout.
    logo_->setGeometry(Mirror::rect(*this, QRect(static_cast<int>(padding), static_cast<int>(padding),
                                                 static_cast<int>(logoWidth), static_cast<int>(logoHeight))));
    gear_->setGeometry(Mirror::rect(*this, QRect(static_cast<int>(width() - padding - gearSide), static_cast<int>(padding),
                                                 static_cast<int>(gearSide), static_cast<int>(gearSide))));
    const int wanted = heightForWidth(width());
    // Setting the height can bring a resize event and so call layOut again. The height follows
    // from the width and the unchanged line, so the second call finds it right and goes no deeper.
    if (height() != wanted) setFixedHeight(wanted);
    report();
}

void SidebarFooter::report()
{
    const double height = this->height();
    if (height == reported_) return;
    // Stored before the callback runs, so that a callback which leads back here stops at the
    // comparison above.
    reported_ = height;
    if (measured_) measured_(height);
}

void SidebarFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Laid out afresh with the width that heightForWidth used, so the lines break here as they did
    // when measured.
    QTextLayout layout;
    prepare(layout, line_, palette_, layoutDirection());
    const double height = layOutLine(layout, line_, lineWidth(width()));
    painter.setPen(palette_.ink3);
    // The text begins one gap after the logo, at 10 + 30 + 10 = 50 from the leading edge, and
    // level with the top of both buttons.
    const QRectF box = Mirror::rect(*this, QRectF(padding + logoWidth + spacing, padding, lineWidth(width()), height));
    layout.draw(&painter, box.topLeft());
}

} // namespace Pelloran
