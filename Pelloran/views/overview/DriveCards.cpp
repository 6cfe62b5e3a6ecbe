/*
 * Builds the overview's cards as widget trees from one input: wording and figures come from
 * content functions such as writesContent, and the code here lays them out. Each maker creates a
 * surface, puts a vertical stack on it and parents the parts under it, so they are deleted with
 * it. Clicks go out through the callbacks in OverviewActions or, for a benchmark, to the model.
 * The activity card can also be refreshed in place: showLiveFigures finds its parts by the object
 * names set while building, so both must use the same names.
 */
#include "Pelloran/views/overview/DriveCards.h"

#include "Pelloran/rules/benchmark/BenchmarkLog.h"
#include "Pelloran/rules/benchmark/BenchmarkModel.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Rail.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/rules/model/OverviewWording.h"
#include "Pelloran/views/overview/DateText.h"
#include "Pelloran/views/overview/OverviewPage.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Pelloran/views/overview/SpeedChart.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QSpacerItem>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Pelloran {

namespace {


CardSurface* card(const Palette& palette, QWidget* parent, const char* name)
{
    auto* surface = new CardSurface(palette, 16, parent);
    surface->setObjectName(name);
    return surface;
}

// Installs the layout on the surface itself. makeActivityCard later reads the bottom margin of 18
// back and may shrink it.
QVBoxLayout* cardStack(QWidget* surface, int spacing)
{
    auto* stack = new QVBoxLayout(surface);
    stack->setContentsMargins(20, 18, 20, 18);
    stack->setSpacing(spacing);
    return stack;
}

// Copies the callback out of `actions`, so the button can still be clicked after that struct is
// gone. The button is also the connection's context, which ends the connection when the button is
// deleted. With no `go` set, a click does nothing.
void follow(QAbstractButton* button, const OverviewActions& actions, OverviewLink link)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [go = actions.go, link] {
        if (go) go(link);
    });
}

QFont cardTitleFont() { return Fonts::system(13, FontWeight::semibold); }
QFont defaultFont() { return Fonts::system(13, FontWeight::regular); }

// A 1-pt hairline across the widget's width, at its top or its bottom.
class Hairline : public QWidget {
public:
    Hairline(const QColor& color, QWidget* parent) : QWidget(parent), color_(color)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), color_);
    }

private:
    QColor color_;
};

// Five small bars, bottom-aligned: `level` of them filled, from the left.
class MiniBars : public QWidget {
public:
    // `level` counts bars from the left: 3 fills the first three and leaves two faint. A level of
    // 0 or less fills none, and 5 or more fills all of them, so no clamping is needed.
    MiniBars(int level, const QColor& color, const Palette& palette, QWidget* parent)
        : QWidget(parent), level_(level), color_(color), faint_(palette.inkFaint)
    {
        setFixedSize(17, 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        static constexpr double heights[] = {3, 4.5, 6.5, 8.5, 10};
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 5; ++i) {
            // Rectangles are measured from the top, so a bar starts at the widget's height less
            // its own: the 6.5 bar at 3.5. That puts their feet on the bottom edge.
            painter.fillRect(QRectF(i * 3.5, height() - heights[i], 2, heights[i]), i < level_ ? color_ : faint_);
        }
    }

private:
    int level_;
    QColor color_;
    QColor faint_;
};

// The chart's legend: a solid swatch for reads, a dashed outline for writes, the time span.
class ChartLegend : public QWidget {
public:
    explicit ChartLegend(const Palette& palette, QWidget* parent) : QWidget(parent), palette_(palette)
    {
        read_ = toQString(text("Read"));
        write_ = toQString(text("Write"));
        span_ = toQString(text("Last 60 s"));
        // As tall as its words are drawn: a script Inter lacks comes in a taller face.
        setFixedHeight(std::max(16, static_cast<int>(std::ceil(words().height()))));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = Fonts::system(12, FontWeight::regular);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        const double middle = height() / 2.0;
        const Fonts::Line line = words();
        // Centres the line's box, then drops by its ascent. With a height of 16, a line of 15 and
        // an ascent of 12, the box starts at 0.5 and the baseline is at 12.5.
        const double baseline = middle - line.height() / 2 + line.ascent;
        // The legend runs from the leading edge; its words read the right way.
        Mirror::mirrorShapes(painter, *this);
        // From here x walks along the legend: a swatch of 10 and a gap of 6, then a word's
        // measured width and a gap of 16. A longer translation pushes the later parts along
        // instead of running into them.
        double x = 0;
        painter.fillRect(QRectF(x, middle - 5, 10, 10), palette_.ink);
        x += 16;
        painter.setPen(palette_.ink2);
        Mirror::drawText(painter, QPointF(x, baseline), read_);
        x += metrics.horizontalAdvance(read_) + 16;
        QPen dashed(palette_.context, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths count in pen widths; with a pen of 1 this is 2 on, 2 off.
        dashed.setDashPattern({2, 2});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        // A pen of 1 draws half its width on each side of the path. The inset of 0.5 and the side
        // of 9 thus make the outline cover 10 by 10, the same square as the solid swatch.
        painter.drawRect(QRectF(x + 0.5, middle - 4.5, 9, 9));
        x += 16;
        painter.setPen(palette_.ink2);
        Mirror::drawText(painter, QPointF(x, baseline), write_);
        x += metrics.horizontalAdvance(write_) + 16;
        painter.setPen(palette_.ink3);
        Mirror::drawText(painter, QPointF(x, baseline), span_);
    }

private:
    // Measures all three words as one line, so they share one height and one baseline.
    Fonts::Line words() const { return Fonts::line(Fonts::system(12, FontWeight::regular), read_ + write_ + span_); }

    Palette palette_;
    QString read_;
    QString write_;
    QString span_;
};

// The activity card tells its host when it is on screen, so the store samples only then.
class ActivitySurface : public CardSurface {
public:
    ActivitySurface(const Palette& palette, std::function<void(bool)> liveViewer, QWidget* parent)
        : CardSurface(palette, 16, parent), liveViewer_(std::move(liveViewer))
    {
        setObjectName("activity");
    }
    // A card deleted while on screen must still report that it left. It has to happen here: once
    // ~QWidget runs, this class's hideEvent can no longer be reached.
    ~ActivitySurface() override { leave(); }

protected:
    void showEvent(QShowEvent* event) override
    {
        CardSurface::showEvent(event);
        // Checking viewing_ first means a second show event without a hide in between reports
        // nothing, so the host gets one true for each stay on screen.
        if (!viewing_ && liveViewer_) liveViewer_(true);
        viewing_ = true;
    }
    void hideEvent(QHideEvent* event) override
    {
        CardSurface::hideEvent(event);
        leave();
    }

private:
    // Shared by hideEvent and the destructor. Clearing viewing_ makes the second call silent, so a
    // card that is hidden and then deleted reports false once, and one that was never shown
    // reports nothing.
    void leave()
    {
        if (viewing_ && liveViewer_) liveViewer_(false);
        viewing_ = false;
    }
    std::function<void(bool)> liveViewer_;
    bool viewing_ = false;
};

// Stacks caption, live figure and peak in one column. The read and write columns use the same
// names for their lines, so only the column's own `name` tells them apart; showLiveFigures
// searches by the pair.
QWidget* speedColumn(const std::string& caption, const std::string& figure, const std::string& peak,
                     const Palette& palette, QWidget* parent, const char* name)
{
    auto* column = new QWidget(parent);
    column->setObjectName(name);
    column->setFixedWidth(150);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Written as the catalog has it: in capitals where the script has them, with the unit's own case ("MB/s").
    auto* captionLine = new PlainLine(toQString(caption), captionFont(1.37), palette.ink3, column);
    captionLine->setObjectName("caption");
    stack->addWidget(captionLine);
    stack->addSpacing(6);
    QFont big = Fonts::system(38, FontWeight::ultraLight);
    big.setStyleStrategy(QFont::PreferAntialias);
    auto* live = new PlainLine(toQString(figure), big, palette.ink, column);
    live->setObjectName("live");
    stack->addWidget(live);
    stack->addSpacing(2);
    auto* peakLine = new PlainLine(toQString(peak), Fonts::system(12, FontWeight::regular), palette.ink3, column);
    peakLine->setObjectName("peak");
    stack->addWidget(peakLine);
    return column;
}

} // namespace

QWidget* makeActivityCard(const OverviewInput& input, ColorScheme scheme, const OverviewActions& actions,
                          const std::shared_ptr<BenchmarkModel>& bench, QWidget* parent)
{
    const Palette palette(scheme);
    const auto figures = activityFigures(input.drive, input.speed, input.peak);
    std::optional<SavedBenchmark> saved;
    // The log is only asked when a row could be made from the answer, so a value in `saved`
    // implies that actions.lastBenchmark can be called. Without a list of drives, the lookup is
    // given just this one.
    if (bench && bench->log() && actions.lastBenchmark) {
        saved = bench->log()->savedFor(input.drive, actions.listedDrives ? actions.listedDrives()
                                                                          : std::vector<DriveSummary>{input.drive});
    }
    // Decides from the phase, the available panel, the saved result and `away` which benchmark
    // parts appear. With no model the phase is passed as null.
    const auto benchmark = activityBenchmark(bench ? &bench->phase() : nullptr,
                                             static_cast<bool>(actions.benchmarkPanel), saved, input.away);
    auto* surface = new ActivitySurface(palette, actions.liveViewer, parent);
    auto* stack = cardStack(surface, 0);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(new PlainLine(toQString(text("Activity")), cardTitleFont(), palette.ink, surface));
    header->addStretch(1);
    if (figures.header) {
        auto* link = new PlainLine(toQString(*figures.header), Fonts::system(12, FontWeight::regular), palette.ink2, surface);
        link->setObjectName("link");
        header->addWidget(link);
    }
    header->addSpacing(12);
    auto* button = new StyledButton(toQString(text("Benchmark\u2026")), ButtonStyle::secondary, false, scheme, surface);
    button->setObjectName("benchmark");
    button->setEnabled(benchmark.buttonEnabled);
    // The handler holds the model weakly, so a button left on screen does not keep it alive, and a
    // click after the model is gone does nothing. The drive is a copy taken when the card is
    // built.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [model = std::weak_ptr<BenchmarkModel>(bench), drive = input.drive] {
                         if (auto held = model.lock()) held->offer(drive);
                     });
    header->addWidget(button);
    stack->addLayout(header);
    stack->addSpacing(14);

    auto* speeds = new QHBoxLayout;
    speeds->setSpacing(18);
    speeds->addWidget(speedColumn(text("READ (MB/s)"), figures.read, figures.readPeak, palette, surface, "read"),
                      0, Qt::AlignVCenter);
    speeds->addWidget(speedColumn(text("WRITE (MB/s)"), figures.write, figures.writePeak, palette, surface, "write"),
                      0, Qt::AlignVCenter);
    auto* chartColumn = new QVBoxLayout;
    chartColumn->setSpacing(6);
    // Layouts don't become parents of widgets: the chart, though placed through nested layouts, is
    // a direct child of the surface, which the search in showLiveFigures relies on.
    auto* chart = new SpeedChart(input.history, palette, surface);
    chart->setObjectName("chart");
    chartColumn->addWidget(chart);
    chartColumn->addWidget(new ChartLegend(palette, surface));
    speeds->addLayout(chartColumn, 1);
    stack->addLayout(speeds);

    stack->addSpacing(10);
    stack->addWidget(new TextBlock(
        toQString(text("Live speeds come from macOS\u2019s own counters for this drive, once a second, so they show what\u2019s "
                "actually being read and written. To measure the drive\u2019s maximum, run a benchmark.")),
        Fonts::system(12, FontWeight::regular), palette.ink3, 2, surface));
    QWidget* last = nullptr;
    // The row comes before the panel, so when both are present `last` ends up as the panel. Either
    // callback may return null, and then nothing is added.
    if (benchmark.showsLastBenchmark && saved) {
        if (QWidget* row = actions.lastBenchmark(*saved, surface)) {
            row->setObjectName("lastBenchmark");
            stack->addWidget(row);
            last = row;
        }
    }
    if (benchmark.showsPanel) {
        if (QWidget* panel = actions.benchmarkPanel(bench, input.drive, surface)) {
            panel->setObjectName("benchmarkPanel");
            stack->addWidget(panel);
            last = panel;
        }
    }
    // The room the card's last part keeps under itself (its button's glow)
    // comes out of the card's padding: the card stays as tall as it was.
    if (last) {
        // A bottom margin of 18 with a last part that keeps 6 under itself becomes 12; a part that
        // keeps 24 gives 0, as the result can't go below zero.
        const QMargins margins = stack->contentsMargins();
        stack->setContentsMargins(margins.left(), margins.top(), margins.right(),
                                  std::max(0, margins.bottom() - last->contentsMargins().bottom()));
    }
    return surface;
}

// Uses the same activityFigures call as makeActivityCard, so a refreshed figure is written just
// like a freshly built one.
void showLiveFigures(QWidget& card, const OverviewInput& input)
{
    const auto figures = activityFigures(input.drive, input.speed, input.peak);
    // Looks up the column first and then the line in it, since "live" and "peak" occur in both
    // columns. A name that isn't found is skipped silently, so renaming a part in one place would
    // leave its figure standing still.
    const auto show = [&card](const char* column, const char* line, const std::string& value) {
        if (auto* holder = card.findChild<QWidget*>(column, Qt::FindDirectChildrenOnly)) {
            if (auto* shown = holder->findChild<PlainLine*>(line, Qt::FindDirectChildrenOnly)) shown->setText(toQString(value));
        }
    };
    show("read", "live", figures.read);
    show("read", "peak", figures.readPeak);
    show("write", "live", figures.write);
    show("write", "peak", figures.writePeak);
    if (auto* chart = card.findChild<SpeedChart*>("chart", Qt::FindDirectChildrenOnly)) chart->setSamples(input.history);
}

QWidget* makeWritesCard(const OverviewInput& input, ColorScheme scheme, const OverviewActions& actions,
                        QWidget* parent)
{
    const Palette palette(scheme);
    const auto content = writesContent(input);
    auto* surface = card(palette, parent, "writes");
    auto* stack = cardStack(surface, 0);

    auto* title = new QHBoxLayout;
    title->addWidget(new PlainLine(toQString(text("Written since startup")), cardTitleFont(), palette.ink, surface));
    title->addStretch(1);
    title->addWidget(new PlainLine(toQString(content.total), defaultFont(), palette.ink2, surface));
    stack->addLayout(title);
    stack->addSpacing(14);

    for (const auto& row : content.rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->setContentsMargins(0, 5, 0, 5);
        auto* label = new PlainLine(toQString(row.label), Fonts::system(12.5, FontWeight::regular), palette.ink, surface);
        // The label and the value have fixed widths, 166 and 72, and the rail takes the rest. The
        // rails of all rows thus start and end at the same place, and their fractions can be
        // compared by eye.
        label->setFixedWidth(166);
        line->addWidget(label);
        line->addWidget(new Rail(row.fraction, palette, false, surface), 1);
        auto* value = new PlainLine(toQString(row.value), Fonts::system(12.5, FontWeight::regular), palette.ink2, surface,
                                    Qt::AlignRight);
        value->setFixedWidth(72);
        line->addWidget(value);
        stack->addLayout(line);
    }

    stack->addSpacing(14);
    stack->addWidget(new Hairline(palette.hairline, surface));
    stack->addSpacing(12);
    auto* foot = new QHBoxLayout;
    foot->addWidget(new PlainLine(toQString(content.since), Fonts::system(12, FontWeight::regular), palette.ink2, surface));
    foot->addStretch(1);
    auto* swap = new StyledButton(toQString(text("See swap \u2192")), ButtonStyle::ghost, false, scheme, surface);
    swap->setObjectName("seeSwap");
    follow(swap, actions, OverviewLink::swap);
    foot->addWidget(swap);
    stack->addLayout(foot);
    stack->addStretch(1);
    return surface;
}

QWidget* makeTipCard(const OverviewInput& input, ColorScheme scheme, const OverviewActions& actions, QWidget* parent)
{
    const Palette palette(scheme);
    // One call picks the whole tip from the drive's tier and the swap percentage: title, detail,
    // button text and whether the button leads to swap. The button's words and its target thus
    // come from the same choice.
    const auto tip = OverviewWording::tip(input.drive.tier, swapPercent(input.system));
    auto* surface = card(palette, parent, "tip");
    auto* stack = cardStack(surface, 12);
    stack->addWidget(new PlainLine(captionText(text("Tip")), captionFont(), palette.ink3, surface));
    auto* paragraph = new LeadParagraph(toQString(tip.title), toQString(tip.detail), Fonts::system(14, FontWeight::semibold),
                                        Fonts::system(14, FontWeight::regular), palette.ink, 4, surface);
    paragraph->setObjectName("tipText");
    stack->addWidget(paragraph);
    auto* more = new StyledButton(toQString(tip.button), ButtonStyle::secondary, false, scheme, surface);
    more->setObjectName("tipButton");
    follow(more, actions, tip.opensSwap ? OverviewLink::swap : OverviewLink::forecast);
    stack->addWidget(more, 0, Qt::AlignLeft);
    // This gap is at least 8 high and takes the spare height, which pushes the share button
    // towards the card's bottom.
    stack->addSpacerItem(new QSpacerItem(0, 8, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* share = new StyledButton(ButtonContent::symbolAndTitle("square.and.arrow.up", toQString(text("Share health report"))),
                                   ButtonStyle::brand, false, scheme, surface);
    share->setObjectName("share");
    follow(share, actions, OverviewLink::report);
    stack->addWidget(share, 0, Qt::AlignLeft);
    return surface;
}

QWidget* makeChecksCard(const OverviewInput& input, ColorScheme scheme, QWidget* parent)
{
    const Palette palette(scheme);
    const QColor signalColor = signal(input.drive.tier, scheme).color();
    const auto content = checksContent(input);
    auto* surface = card(palette, parent, "checks");
    auto* stack = cardStack(surface, 0);

    auto* title = new QHBoxLayout;
    title->addWidget(new PlainLine(toQString(content.title), cardTitleFont(), palette.ink, surface));
    title->addStretch(1);
    auto* header = new PlainLine(toQString(content.header), defaultFont(), palette.ink2, surface);
    header->setObjectName("checksHeader");
    title->addWidget(header);
    stack->addLayout(title);
    stack->addSpacing(8);

    const QFont rowFont = Fonts::system(12.5, FontWeight::regular);
    if (content.empty) {
        stack->addSpacing(9);
        stack->addWidget(new PlainLine(toQString(*content.empty), rowFont, palette.ink2, surface));
        stack->addSpacing(9);
    }
    // The rows' ends share one column, so the bars of all rows line up: 100
    // points, or as wide as the widest end where a language's words need more.
    int endWidth = 100;
    for (const auto& row : content.rows) {
        // A temporary line without a parent is built in the rows' font to ask for its width, and
        // is destroyed right away. Ends of 80 and 118 give 118, while 80 and 90 keep 100.
        endWidth = std::max(endWidth, PlainLine(toQString(row.end), rowFont, palette.ink).sizeHint().width());
    }
    for (const auto& row : content.rows) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 9, 0, 9);
        line->setSpacing(8);
        line->addWidget(new PlainLine(toQString(row.when), rowFont, palette.ink2, surface));
        line->addStretch(1);
        line->addWidget(new MiniBars(row.level, signalColor, palette, surface), 0, Qt::AlignVCenter);
        auto* end = new PlainLine(toQString(row.end), rowFont, palette.ink, surface, Qt::AlignRight);
        end->setFixedWidth(endWidth);
        line->addWidget(end);
        stack->addLayout(line);
        if (row.rule) stack->addWidget(new Hairline(palette.hairline, surface));
    }
    stack->addSpacing(8);
    stack->addWidget(new TextBlock(toQString(content.note), Fonts::system(11.5, FontWeight::regular), palette.ink3, 0, surface));
    stack->addStretch(1);
    return surface;
}

QWidget* makeHowCard(const OverviewInput& input, ColorScheme scheme, const OverviewActions& actions, QWidget* parent)
{
    const Palette palette(scheme);
    auto* surface = card(palette, parent, "how");
    auto* stack = cardStack(surface, 12);
    stack->addWidget(new PlainLine(captionText(text("How Pelloran read this drive")), captionFont(), palette.ink3, surface));
    auto* sentence = new TextBlock(toQString(howSentence(input.drive)), Fonts::system(13.5, FontWeight::regular), palette.ink2,
                                   3, surface);
    sentence->setObjectName("howSentence");
    stack->addWidget(sentence);
    // The stretch sits between the sentence and the buttons, so in a taller card the buttons stay
    // at the bottom while the text stays at the top.
    stack->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* data = new StyledButton(toQString(text("Health data \u2192")), ButtonStyle::secondary, false, scheme, surface);
    data->setObjectName("healthData");
    follow(data, actions, OverviewLink::healthData);
    auto* report = new StyledButton(toQString(text("Health report \u2192")), ButtonStyle::secondary, false, scheme, surface);
    report->setObjectName("healthReport");
    follow(report, actions, OverviewLink::report);
    buttons->addWidget(data);
    buttons->addWidget(report);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    return surface;
}

} // namespace Pelloran
