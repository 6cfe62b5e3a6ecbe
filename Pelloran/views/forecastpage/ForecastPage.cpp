/*
 * Builds one drive's forecast page and keeps it in step with new readings and with the what-if
 * share. setInput derives the basis and the figures and, when something shown has changed, has
 * build() replace the whole body widget. A new share takes the lighter path through setWriteLess,
 * which recomputes the figures and hands them to the existing label, headline, chart and slider.
 * The share outlives a rebuild, while the pointers to the child widgets are valid only for the
 * current body.
 */
#include "Pelloran/views/forecastpage/ForecastPage.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/forecastpage/ForecastChart.h"
#include "Pelloran/views/forecastpage/WhatIf.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/rules/model/OverviewWording.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/ScreenHead.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

// Localised once: the subtitle does not change while the process lives.
const std::string& subtitle()
{
    static const std::string text = Pelloran::text("How long your SSD’s rated endurance lasts at the rate your Mac writes to it.");
    return text;
}

} // namespace

// The forecast in large type. With a forecast its years count from the
// last shown ones to the new ones along the slow spring when the what-if
// share changes; without one it is the line saying why.
class ForecastPage::Headline : public QWidget {
public:
    // Progress starts at 1, so the first headline stands at its final text without counting up
    // from the zero start values.
    Headline(const DriveSummary& drive, const WhatIfFigures& figures, QWidget* parent, const Palette& palette)
        : QWidget(parent), hasForecast_(drive.forecast.has_value()), text_(figures.headline),
          font_(Fonts::system(46, FontWeight::ultraLight)), palette_(palette), low_(figures.shownLow),
          high_(figures.shownHigh), progress_(1, [this] { update(); })
    {
        Fonts::setTracking(font_, -1.6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(static_cast<int>(std::ceil(Fonts::line(font_, toQString(text_)).height())));
        setAccessibleName(toQString(text_));
    }

    void present(const WhatIfFigures& figures)
    {
        text_ = figures.headline;
        // The accessible name takes the final text at once; only the drawn figures count.
        setAccessibleName(toQString(text_));
        if (!hasForecast_) {
            update();
            return;
        }
        // Both starts are taken before the targets and the progress change, so a change in
        // mid-count goes on from the figures on screen. Halfway from 10 to 14 the headline shows
        // 12, and a new target of 20 then counts from 12.
        fromLow_ = shownLow();
        fromHigh_ = shownHigh();
        low_ = figures.shownLow;
        high_ = figures.shownHigh;
        if (RenderRun::active()) {
            progress_.set(1);
        } else {
            // Back to 0 first, because the starts just taken are what shownLow() and shownHigh()
            // give at progress 0.
            progress_.set(0);
            progress_.animateTo(1, Motion::slow);
        }
        update();
    }

    std::string shown() const
    {
        if (!hasForecast_ || progress_.value() >= 1) return text_;
        return OverviewWording::forecastYears(shownLow(), shownHigh());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Letters the light sans face lacks come from a face of regular weight
        // alone: beside them the figures take that weight too.
        const QString words = toQString(shown());
        const QFont font = Fonts::oneWeight(font_, words);
        painter.setFont(font);
        painter.setPen(palette_.ink);
        // One line: what does not fit ends with an ellipsis. It starts at the
        // leading edge: a widget's painter would align it by its first letter.
        const QString line = Mirror::elided(QFontMetricsF(font), words, width());
        painter.drawText(QRectF(rect()), Mirror::leading(layoutDirection()) | Qt::AlignVCenter | Qt::TextSingleLine,
                         Mirror::drawn(painter, line));
    }

private:
    double shownLow() const { return fromLow_ + (low_ - fromLow_) * progress_.value(); }
    double shownHigh() const { return fromHigh_ + (high_ - fromHigh_) * progress_.value(); }

    bool hasForecast_;
    std::string text_;
    QFont font_;
    Palette palette_;
    double fromLow_ = 0;
    double fromHigh_ = 0;
    double low_;
    double high_;
    AnimatedValue progress_;
};

// The confidence badge: one, two or three lit bars and "Medium confidence · 42 readings".
class ForecastPage::Badge : public QWidget {
public:
    // The level's number plus one is the count of lit bars, so level 0 lights one. The space put
    // before the line is part of the measured text and widens the gap after the last bar.
    Badge(DriveKit::LifeForecast::Confidence level, const std::string& line, const Palette& palette, QWidget* parent)
        : QWidget(parent), lit_(static_cast<int>(level) + 1), text_(toQString(" " + line)), font_(Fonts::system(12, FontWeight::regular)),
          palette_(palette)
    {
        const auto measured = Fonts::line(font_, text_);
        // Three bars of 18 with a gap of 5 after each take 69, the same offset at which paintEvent
        // starts the text; the two must change together.
        setFixedSize(static_cast<int>(std::ceil(3 * 18 + 3 * 5 + measured.width)), static_cast<int>(std::ceil(measured.height())));
        setAccessibleName(toQString(line));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const double middle = height() / 2.0;
        for (int bar = 0; bar < 3; ++bar) {
            painter.fillRect(Mirror::rect(*this, QRectF(bar * (18 + 5), middle - 2, 18, 4)),
                             bar < lit_ ? palette_.ink : palette_.inkFaint);
        }
        const auto line = Fonts::line(font_, text_);
        painter.setFont(font_);
        painter.setPen(palette_.ink2);
        // drawText takes a baseline point, so the line box is centred first and the ascent added:
        // with a middle of 8, a height of 16 and an ascent of 12 the baseline is at 12.
        const QPointF start(3 * (18 + 5), middle - line.height() / 2 + line.ascent);
        painter.drawText(Mirror::textStart(*this, start, line.width), Mirror::drawn(painter, text_));
    }

private:
    int lit_;
    QString text_;
    QFont font_;
    Palette palette_;
};

ForecastPage::ForecastPage(ForecastInput input, ColorScheme scheme, std::shared_ptr<const DriveKit::Calendar> calendar,
                           const Support::Clock& clock, QWidget* parent)
    : QWidget(parent), scheme_(scheme), palette_(scheme), calendar_(std::move(calendar)), clock_(clock)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This comes last because build() needs the column layout in place.
    setInput(std::move(input));
}

void ForecastPage::setInput(ForecastInput input)
{
    ForecastBasis basis = ForecastBasis::of(input.drive, input.rows, input.now, *calendar_);
    // A refresh that changes nothing shown leaves the page (and the slider under the pointer) alone.
    if (body_ && input.drive == drive_ && basis == basis_) return;
    drive_ = std::move(input.drive);
    basis_ = std::move(basis);
    // The share set earlier is applied to the new drive's figures, so it carries over a refresh.
    figures_ = WhatIfFigures::of(drive_, writeLess_);
    build();
}

void ForecastPage::build()
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    // deleteLater leaves the old body alive until control returns to the event loop, so a caller
    // inside one of its widgets does not lose it. Taking it out of the column and hiding it keeps
    // it from being laid out or seen meanwhile.
    if (body_) {
        column->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    headline_ = nullptr;
    // Stays null for a drive without a forecast, which setWriteLess checks before it passes the
    // figures on.
    whatIf_ = nullptr;
    body_ = new QWidget(this);
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto* badge = new Badge(basis_.level, basis_.confidenceLine, palette_, nullptr);
    auto* head = new ScreenHead(toQString(text("Forecast")), toQString(subtitle()), badge, scheme_, body_);
    head->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    stack->addWidget(head);
    stack->addSpacing(10);

    auto* card = new CardSurface(palette_, 16, body_);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(20, 18, 20, 18);
    inside->setSpacing(0);
    QFont labelFont = captionFont();
    label_ = new TextBlock(captionText(figures_.label), labelFont, palette_.ink3, 0, card);
    inside->addWidget(label_);
    inside->addSpacing(10);
    headline_ = new Headline(drive_, figures_, card, palette_);
    inside->addWidget(headline_);
    inside->addSpacing(4);
    inside->addWidget(new TextBlock(toQString(basis_.basis), Fonts::system(13, FontWeight::regular), palette_.ink2, 0, card));
    ForecastChart::Content content{drive_.lifeUsed.value_or(0), figures_.shownLow, figures_.shownHigh, basis_.points};
    chart_ = new ForecastChart(std::move(content), palette_, calendar_, clock_, card);
    // The chart's canvas stands 18 under the basis line; the label its
    // 100 % line carries may reach up into that room.
    inside->addSpacing(static_cast<int>(std::max(0.0, 18 - ForecastChart::headroom())));
    // With a headroom of 5 the spacing above is 13 and the chart draws its canvas 5 lower, 18 in
    // all; from a headroom of 18 up the spacing is 0.
    inside->addWidget(chart_);
    if (drive_.forecast) {
        inside->addSpacing(18);
        whatIf_ = new WhatIf(writeLess_, figures_.gain, palette_, card);
        whatIf_->onChange([this](double value) { setWriteLess(value); });
        inside->addWidget(whatIf_);
    }
    stack->addWidget(card);

    const std::string note =
        text("Rated endurance is the manufacturer’s estimate, not a failure date. Many SSDs keep working well past 100%.");
    stack->addWidget(new TextBlock(toQString(note), Fonts::system(12, FontWeight::regular), palette_.ink3, 0, body_));
    // Room the page is given beyond its content stays below it.
    stack->addStretch(1);
    column->addWidget(body_);
    // A child added to a parent already on screen stays hidden until it is shown.
    body_->show();
}

void ForecastPage::setWriteLess(double value)
{
    const WhatIfFigures figures = WhatIfFigures::of(drive_, value);
    // The comparison uses the share the figures carry, not the raw argument, so values that come
    // out as the same share change nothing. A call made back with the current share ends here too.
    if (figures.writeLess == writeLess_) return;
    writeLess_ = figures.writeLess;
    figures_ = figures;
    label_->setText(captionText(figures_.label));
    headline_->present(figures_);
    chart_->setForecast(figures_.shownLow, figures_.shownHigh);
    if (whatIf_) whatIf_->setValue(writeLess_, figures_.gain);
}

QSize ForecastPage::sizeHint() const
{
    // When the layout's height depends on its width, the hint gives the height for exactly this
    // width.
    constexpr int width = MainWindow::pageAreaWidth - 2 * MainWindow::pageSide;
    return {width, hasHeightForWidth() ? heightForWidth(width) : QWidget::sizeHint().height()};
}

std::string ForecastPage::shownHeadline() const { return headline_ ? headline_->shown() : std::string(); }

} // namespace Pelloran
