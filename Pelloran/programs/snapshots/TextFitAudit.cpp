#include "Pelloran/programs/snapshots/TextFitAudit.h"

#include <QtGui/QPaintDevice>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QTextItem>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Pelloran {

namespace {

// How far a run may reach past its box before it is cut visibly: antialiased
// edges and rounding of glyph boxes, in points. Lines are placed on whole
// points while their heights are not, so a paragraph's last line may stand a
// little lower than the heights add up to.
constexpr double slack = 1.0;
constexpr double verticalSlack = 1.5;

struct Run {
    QString text;
    QString widget;
    QRectF inWidget;
    QRectF box;
    QRectF inView;
    const QWidget* painter = nullptr;
};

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

bool invisible(const QPainter& painter)
{
    return painter.opacity() < 0.02 || painter.pen().color().alphaF() < 0.02 || painter.pen().style() == Qt::NoPen;
}

// Keeps where each run of text would be drawn; draws nothing.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF& position, const QTextItem& item) override
    {
        QPainter* drawing = painter();
        if (!drawing || item.text().trimmed().isEmpty() || invisible(*drawing)) return;
        const auto* widget = dynamic_cast<const QWidget*>(drawing->device());
        if (!widget) return;
        const QTransform toWidget = drawing->combinedTransform();
        Run run;
        run.text = item.text();
        run.widget = nameOf(widget);
        run.painter = widget;
        run.inWidget = toWidget.mapRect(
            QRectF(position.x(), position.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
        run.box = QRectF(widget->rect());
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

bool elided(const QString& text) { return text.contains(QChar(0x2026)); }

QRectF inView(const QWidget& root, const QWidget* widget, const QRectF& rect)
{
    if (!widget || widget == &root) return rect;
    const QPoint offset = widget->mapTo(&root, QPoint(0, 0));
    return rect.translated(offset);
}

} // namespace

std::string TextFitAudit::Fault::describe() const
{
    const auto box4 = [](const QRectF& rect) {
        return QStringLiteral("[%1, %2 %3×%4]")
            .arg(rect.x(), 0, 'f', 1)
            .arg(rect.y(), 0, 'f', 1)
            .arg(rect.width(), 0, 'f', 1)
            .arg(rect.height(), 0, 'f', 1);
    };
    QString line;
    switch (kind) {
    case Kind::wider: line = QStringLiteral("wider than its box"); break;
    case Kind::taller: line = QStringLiteral("taller than its box"); break;
    case Kind::overlaps: line = QStringLiteral("lies over other text"); break;
    }
    line += QStringLiteral(": \"") + text + QStringLiteral("\" ") + box4(textRect) +
            (kind == Kind::overlaps ? QStringLiteral(" over ") : QStringLiteral(" in ")) + box4(box) +
            QStringLiteral(", drawn by ") + widget;
    return line.toStdString();
}

std::vector<TextFitAudit::Fault> TextFitAudit::check(QWidget& widget)
{
    if (widget.width() <= 0 || widget.height() <= 0) return {};
    RecordingDevice device(widget.size());
    widget.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    auto& runs = device.engine().runs;
    std::vector<Fault> faults;
    for (auto& run : runs) {
        run.inView = inView(widget, run.painter, run.inWidget);
        const QRectF& text = run.inWidget;
        const QRectF& box = run.box;
        Fault fault;
        fault.text = run.text;
        fault.widget = run.widget;
        fault.textRect = run.inView;
        fault.box = inView(widget, run.painter, box);
        const bool wider = text.left() < box.left() - slack || text.right() > box.right() + slack;
        const bool taller = text.top() < box.top() - verticalSlack || text.bottom() > box.bottom() + verticalSlack;
        if (wider && !elided(run.text)) {
            fault.kind = Fault::Kind::wider;
            faults.push_back(fault);
        } else if (taller) {
            fault.kind = Fault::Kind::taller;
            faults.push_back(fault);
        }
    }
    // Runs that lie on each other: more than a third of the lower one's
    // height and more than a point across. The same text at the same place
    // (a glow drawn under its text) is one run.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        for (std::size_t j = i + 1; j < runs.size(); ++j) {
            const QRectF shared = runs[i].inView.intersected(runs[j].inView);
            if (shared.isEmpty() || shared.width() <= slack) continue;
            if (shared.height() < std::min(runs[i].inView.height(), runs[j].inView.height()) / 3) continue;
            if (runs[i].text == runs[j].text && std::abs(runs[i].inView.left() - runs[j].inView.left()) < 2 &&
                std::abs(runs[i].inView.top() - runs[j].inView.top()) < 2) {
                continue;
            }
            Fault fault;
            fault.kind = Fault::Kind::overlaps;
            fault.text = runs[j].text;
            fault.widget = runs[j].widget;
            fault.textRect = runs[j].inView;
            fault.box = runs[i].inView;
            faults.push_back(fault);
        }
    }
    return faults;
}

namespace {

TextFitAudit::Collector* current = nullptr;

} // namespace

TextFitAudit::Collector::Collector() : previous_(current) { current = this; }

TextFitAudit::Collector::~Collector() { current = previous_; }

void TextFitAudit::Collector::rendered(QWidget& widget)
{
    if (!current) return;
    auto found = check(widget);
    current->pending_.insert(current->pending_.end(), found.begin(), found.end());
}

void TextFitAudit::Collector::named(const std::string& picture)
{
    if (!current) return;
    ++current->pictures_;
    for (const auto& fault : current->pending_) current->faults_.push_back(picture + ": " + fault.describe());
    current->pending_.clear();
}

} // namespace Pelloran
