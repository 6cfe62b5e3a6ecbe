#include "Pelloran/programs/snapshots/TextRunRecorder.h"

#include "Pelloran/views/kit/GlyphInk.h"
#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/kit/TextOnlyEngine.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QPaintDevice>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QTextItem>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QGraphicsEffect>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <iterator>
#include <optional>
#include <typeinfo>

namespace Pelloran::TextRuns {

namespace {

// A run of spaces and format characters only (direction marks and
// isolates around a name placed into a right-to-left sentence) draws no
// ink: the face it is shaped in may be taller than its line, but nothing of
// it can be cut.
bool drawsNothing(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar character) { return character.isSpace() || character.category() == QChar::Other_Format; });
}

// Where the glyphs of a run put ink, from the run's origin on its baseline,
// laid out as the run was drawn (GlyphInk: what is cut or whole is the ink).
QRectF inkOf(const QTextItem& item, QPaintDevice* device)
{
    QTextLayout layout(item.text(), item.font(), device);
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(item.renderFlags().testFlag(QTextItem::RightToLeft) ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return {};
    }
    line.setLineWidth(std::max(1.0, line.naturalTextWidth()) + 1);
    layout.endLayout();
    const QRectF ink = GlyphInk::ofLine(line);
    return ink.isEmpty() ? ink : ink.translated(-line.naturalTextRect().left(), -line.ascent());
}

bool invisible(const QPainter& painter)
{
    return painter.opacity() < 0.02 || painter.pen().color().alphaF() < 0.02 || painter.pen().style() == Qt::NoPen;
}

// Keeps where each run of text would be drawn; draws nothing.
class RecordingEngine : public TextOnlyEngine {
public:
    void drawTextItem(const QPointF& position, const QTextItem& item) override
    {
        QPainter* drawing = painter();
        if (!drawing || drawsNothing(item.text()) || invisible(*drawing)) return;
        // A widget's own painting, or a canvas painted straight onto the device.
        const auto* widget = dynamic_cast<const QWidget*>(drawing->device());
        const QRectF area = widget ? QRectF(widget->rect())
                                   : QRectF(0, 0, drawing->device()->width(), drawing->device()->height());
        const QTransform toWidget = drawing->combinedTransform();
        Run run;
        run.text = item.text();
        run.font = item.font();
        run.rightToLeft = item.renderFlags().testFlag(QTextItem::RightToLeft);
        run.widget = widget ? nameOf(widget) : QStringLiteral("the canvas");
        run.painter = widget;
        run.inWidget = toWidget.mapRect(
            QRectF(position.x(), position.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
        const QRectF ink = inkOf(item, drawing->device());
        run.ink = ink.isEmpty() ? QRectF() : toWidget.mapRect(ink.translated(position));
        run.box = area;
        if (drawing->hasClipping()) run.box = run.box.intersected(toWidget.mapRect(drawing->clipBoundingRect()));
        runs.push_back(std::move(run));
    }

    std::vector<Run> runs;
};

// A device of the widget's size that paints through the recording engine, at
// one pixel per point: text is laid out the same at every scale (the fonts
// are unhinted), and the engine then sees points.
class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size) : reference_(size, QImage::Format_ARGB32_Premultiplied) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    RecordingEngine& engine() { return engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return reference_.width();
        case PdmHeight: return reference_.height();
        case PdmWidthMM: return reference_.widthMM();
        case PdmHeightMM: return reference_.heightMM();
        case PdmNumColors: return 0;
        case PdmDepth: return 32;
        case PdmDpiX: return reference_.logicalDpiX();
        case PdmDpiY: return reference_.logicalDpiY();
        case PdmPhysicalDpiX: return reference_.physicalDpiX();
        case PdmPhysicalDpiY: return reference_.physicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QImage reference_;
    mutable RecordingEngine engine_;
};

// The part of `widget` its ancestors up to `root` leave in sight, in its
// own coordinates: Qt clips a child to each parent's rectangle, whatever
// the painter's own clip. A scrolling area's viewport and the picture's own
// edge are kept apart in `scrolled`: what lies past them is scrolled out of
// sight, not cut.
struct InSight {
    QRectF clipped;
    std::optional<QRectF> scrolled; // none: no scrolling area holds the widget
};
InSight inSight(const QWidget& root, const QWidget& widget)
{
    InSight sight{QRectF(widget.rect()), std::nullopt};
    QPoint offset(0, 0);
    for (const QWidget* child = &widget; child != &root && !child->isWindow(); child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        if (!parent) break;
        offset += child->pos();
        const QRectF parentRect = QRectF(parent->rect()).translated(-offset);
        // The picture's own edge is a window's, whose page scrolls on past it.
        const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        if (parent == &root || (area && area->viewport() == parent)) {
            sight.scrolled = sight.scrolled ? *sight.scrolled & parentRect : parentRect;
        } else {
            sight.clipped &= parentRect;
        }
    }
    return sight;
}

} // namespace

QString nameOf(const QWidget* widget)
{
    if (!widget) return QStringLiteral("?");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    // A plain QWidget subclass without Q_OBJECT reports its base; its C++ type says more.
    const char* type = typeid(*widget).name();
    name += QStringLiteral(" (") + QString::fromLatin1(type) + QLatin1Char(')');
    if (!widget->objectName().isEmpty()) name += QLatin1Char(' ') + widget->objectName();
    return name;
}

QRectF inView(const QWidget& root, const QWidget* widget, const QRectF& rect)
{
    if (!widget || widget == &root) return rect;
    const QPoint offset = widget->mapTo(&root, QPoint(0, 0));
    return rect.translated(offset);
}

// Every run of text the widget and its children draw, placed in the widget's coordinates.
std::vector<Run> recorded(QWidget& widget)
{
    if (widget.width() <= 0 || widget.height() <= 0) return {};
    RecordingDevice device(widget.size());
    ShownDrawing::render(widget, device);
    auto runs = std::move(device.engine().runs);
    // A widget drawn through a graphics effect (a button with its glow)
    // reaches its parent as a picture of itself, where no text is seen: its
    // own text is recorded from the widget drawn alone, without the effect.
    // One inside it with an effect of its own is recorded the same way.
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        QGraphicsEffect* effect = child->graphicsEffect();
        if (!effect || !effect->isEnabled() || !child->isVisibleTo(&widget) || child->width() <= 0 ||
            child->height() <= 0) {
            continue;
        }
        const QSignalBlocker quiet(effect);
        effect->setEnabled(false);
        RecordingDevice alone(child->size());
        ShownDrawing::render(*child, alone);
        effect->setEnabled(true);
        auto& drawn = alone.engine().runs;
        runs.insert(runs.end(), std::make_move_iterator(drawn.begin()), std::make_move_iterator(drawn.end()));
    }
    // A run is cut where a parent ends as where its own widget does; one
    // inside its own widget that a parent hides whole, or that a scrolling
    // area holds wholly past its viewport (the rows below the fold), is not
    // judged; one that reaches past the picture's edge is still drawn there.
    std::erase_if(runs, [&](Run& run) {
        if (!run.painter) return false;
        const InSight sight = inSight(widget, *run.painter);
        if (!run.ink.isEmpty() && run.box.intersects(run.ink) &&
            (!sight.clipped.intersects(run.ink) || (sight.scrolled && !sight.scrolled->intersects(run.ink)))) {
            return true;
        }
        run.box &= sight.clipped;
        return false;
    });
    for (auto& run : runs) {
        run.inView = inView(widget, run.painter, run.inWidget);
        run.inkInView = run.ink.isEmpty() ? QRectF() : inView(widget, run.painter, run.ink);
    }
    return runs;
}

// Every run of text a canvas paints straight onto a picture of `size` points.
std::vector<Run> recorded(QSize size, const std::function<void(QPainter&)>& paint)
{
    if (size.isEmpty()) return {};
    RecordingDevice device(size);
    {
        // Recorded as the canvas draws onto its picture.
        ShownDrawing::Canvas painter(&device);
        paint(painter);
    }
    auto runs = std::move(device.engine().runs);
    for (auto& run : runs) {
        run.inView = run.inWidget;
        run.inkInView = run.ink;
    }
    return runs;
}

} // namespace Pelloran::TextRuns
