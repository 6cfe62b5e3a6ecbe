/*
 * Turns one snapshot of the river into a column of clickable rows, all built in the constructor.
 * Each stream's colour and rate are looked up by its kind, while the bar length, busiest slot and
 * gain come from WritesPageModel. The picked row gets an extra line of facts. Nothing here updates
 * a row later: a new pick or new figures need a new list. A click goes from the row's press
 * handler to the caller's `select` with the stream's kind, and the list itself keeps no selection.
 */
#include "Pelloran/views/writespages/WritesList.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Rail.h"
#include "Pelloran/rules/model/OverviewWording.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Pelloran/views/writespages/WritesPageParts.h"
#include "Pelloran/rules/writesmodel/WritesPageModel.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

namespace Pelloran {

using WritesPageParts::qs;

namespace {

// A dot of the stream's colour.
class Dot : public QWidget {
public:
    // The fixed size matches the 8 by 8 rectangle that paintEvent fills, so change the two
    // together.
    Dot(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(0, 0, 8, 8));
    }

private:
    QColor color_;
};

// A row: its whole rectangle takes clicks, and a picked row lies on a rounded panel.
class Row : public QWidget {
public:
    // The picked state is settled here and has no setter. The accessible description puts into
    // words what is otherwise shown by the panel behind the row and the heavier name.
    Row(bool picked, const Palette& palette, std::function<void()> clicked, QWidget* parent)
        : QWidget(parent), picked_(picked), fill_(palette.panel2), clicked_(std::move(clicked))
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleDescription(picked ? QStringLiteral("selected") : QString());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!picked_) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 9, 9);
        painter.fillPath(shape, fill_);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The callback runs on the press, inside this row's own event handler, so whoever receives
        // it must not delete the list at once. WritesPage stores the pick and rebuilds from a zero
        // timer for that reason. An empty callback makes the row inert.
        if (event->button() == Qt::LeftButton && clicked_) clicked_();
    }

private:
    bool picked_;
    QColor fill_;
    std::function<void()> clicked_;
};

// A small caption over its value, for the opened row. The holder belongs to `parent` and owns both
// lines, so the caller has nothing to delete.
QWidget* fact(const QString& label, const QString& value, const Palette& palette, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(WritesPageParts::capsLabel(label, palette, holder));
    column->addWidget(new PlainLine(value, Fonts::system(13, FontWeight::regular), palette.ink, holder));
    return holder;
}

} // namespace

WritesList::WritesList(const Input& input, ColorScheme scheme, std::function<void(const Kind&)> select, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("writesList");
    const Palette palette(scheme);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (const auto& stream : input.river.streams) {
        // With nothing picked the optional is empty and every row stays closed.
        const bool picked = input.picked && *input.picked == stream.kind;
        // The row keeps its own copies of `select` and the kind, because `input` is a reference
        // that need not outlive this constructor while clicks come later.
        auto* row = new Row(picked, palette, [select, kind = stream.kind] { if (select) select(kind); }, this);
        row->setObjectName(qs("row:" + stream.name));
        auto* content = new QVBoxLayout(row);
        content->setContentsMargins(10, 9, 10, 9);
        content->setSpacing(8);

        auto* headline = new QHBoxLayout;
        headline->setSpacing(10);
        const auto color = input.colors.find(stream.kind);
        // A stream without an entry in the colour map still gets a dot, in ink3.
        headline->addWidget(new Dot(color == input.colors.end() ? palette.ink3 : color->second, row), 0, Qt::AlignVCenter);
        auto* name = new PlainLine(qs(stream.name), Fonts::system(13, picked ? FontWeight::semibold : FontWeight::regular),
                                   palette.ink, row);
        // Ignoring the name's size hint and giving it the stretch lets a long name take just the
        // room left over, rather than forcing the row wider than the list.
        name->setMinimumWidth(0);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        headline->addWidget(name, 1);
        headline->addSpacing(12);
        headline->addWidget(new PlainLine(qs(WritesRiver::shareText(stream.share)), Fonts::system(13, FontWeight::medium),
                                          palette.ink, row, Qt::AlignRight));
        auto* bytes = new PlainLine(qs(writesByteText(stream.total)), Fonts::system(12, FontWeight::regular), palette.ink2,
                                    row, Qt::AlignRight);
        // One width for the byte counts in every row keeps the shares to their left in a straight
        // column, whatever the length of the figure.
        bytes->setFixedWidth(72);
        headline->addWidget(bytes);
        content->addLayout(headline);

        auto* railRow = new QHBoxLayout;
        // The indent of 18 is the dot's 8 plus the headline's spacing of 10, so the rail starts
        // under the name. The details below use the same indent.
        railRow->setContentsMargins(18, 0, 0, 0);
        railRow->addWidget(new Rail(WritesPageModel::railFraction(input.river, stream), palette, stream.kind.isSystem(), row));
        content->addLayout(railRow);

        if (picked) {
            auto* details = new QHBoxLayout;
            details->setContentsMargins(18, 2, 0, 0);
            details->setSpacing(26);
            // The model may have no busiest slot to tell. The fact is then left out instead of
            // being shown empty, and the gain further down is treated the same way.
            if (const auto busiest = WritesPageModel::busiestSlotText(input.river, stream)) {
                details->addWidget(fact(qs(text("Busiest ten minutes")), qs(*busiest), palette, row), 0, Qt::AlignTop);
            }
            // A stream missing from the rates counts as writing 0 now, so this fact is present in
            // every opened row.
            const auto rate = input.rates.find(stream.kind);
            details->addWidget(fact(qs(text("Writing now")), qs(writesRateText(rate == input.rates.end() ? 0 : rate->second)),
                                    palette, row),
                               0, Qt::AlignTop);
            if (const auto gain = WritesPageModel::gainYears(stream, input.forecast)) {
                details->addWidget(fact(qs(text("Without its writes")), qs(OverviewWording::gain(*gain)), palette, row), 0,
                                   Qt::AlignTop);
            }
            // The stretch takes the spare width, which keeps the facts together at the leading
            // edge however many of them there are.
            details->addStretch(1);
            content->addLayout(details);
        }
        rows->addWidget(row);
    }
}

} // namespace Pelloran
