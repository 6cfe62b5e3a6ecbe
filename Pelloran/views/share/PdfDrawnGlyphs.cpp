/*
 * Finds where each glyph of the pages lands and which text it stands for, by replaying the pages'
 * painting into a list. of() begins a painter on a device whose engine records, sets the engine's
 * page number and lets the page view paint; the engine splits each run of text into glyphs and
 * appends one record for each. The list runs through the pages in paint order, so the page number
 * must be set before a page paints.
 */
#include "Pelloran/views/share/PdfDrawnGlyphs.h"

#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/kit/TextOnlyEngine.h"
#include "Pelloran/views/share/GlyphTexts.h"

#include <QtGui/QPaintDevice>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QTextItem>

namespace Pelloran::PdfDrawnGlyphs {

namespace {

// Keeps where each glyph of each run of text would be drawn; draws nothing.
class RecordingEngine : public TextOnlyEngine {
public:
    void drawTextItem(const QPointF& position, const QTextItem& item) override
    {
        QPainter* drawing = painter();
        if (!drawing || item.text().isEmpty()) return;
        const QTransform toPage = drawing->combinedTransform();
        const bool rightToLeft = item.renderFlags().testFlag(QTextItem::RightToLeft);
        for (const auto& glyph : GlyphTexts::of(item.text(), item.font(), rightToLeft, drawing->device())) {
            // The glyph's origin counts from the run's start, so the run's position is added
            // before the transform: a run at (54, 100) with a glyph 12 along gives (66, 100),
            // which the painter's transform then maps to the page.
            const QPointF origin = toPage.map(position + glyph.origin);
            drawn.push_back(DrawnGlyph{page, origin.x(), origin.y(), glyph.text, glyph.fontCode});
        }
    }

    std::size_t page = 0;
    std::vector<DrawnGlyph> drawn;
};

// A device that measures as the PDF writer does and paints through the recording engine.
class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(const QPaintDevice& like)
        : width_(like.width()), height_(like.height()), widthMM_(like.widthMM()), heightMM_(like.heightMM()),
          dpiX_(like.logicalDpiX()), dpiY_(like.logicalDpiY()), physicalDpiX_(like.physicalDpiX()),
          physicalDpiY_(like.physicalDpiY()), depth_(like.depth())
    {
    }
    QPaintEngine* paintEngine() const override { return &engine_; }
    RecordingEngine& engine() { return engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return width_;
        case PdmHeight: return height_;
        case PdmWidthMM: return widthMM_;
        case PdmHeightMM: return heightMM_;
        case PdmNumColors: return 0;
        case PdmDepth: return depth_;
        case PdmDpiX: return dpiX_;
        case PdmDpiY: return dpiY_;
        case PdmPhysicalDpiX: return physicalDpiX_;
        case PdmPhysicalDpiY: return physicalDpiY_;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int width_, height_, widthMM_, heightMM_, dpiX_, dpiY_, physicalDpiX_, physicalDpiY_, depth_;
    // paintEngine() is const but must hand out an engine that can be written to, hence mutable.
    mutable RecordingEngine engine_;
};

} // namespace

std::vector<DrawnGlyph> of(const std::vector<DocViewPtr>& pages, QSizeF paper, const QPaintDevice& like)
{
    RecordingDevice device(like);
    for (std::size_t index = 0; index < pages.size(); ++index) {
        device.engine().page = index;
        QPainter painter;
        // A page that can't be begun drops the pages recorded so far as well.
        if (!painter.begin(&device)) return {};
        ShownDrawing::direct(painter);
        pages[index]->paint(painter, QRectF(QPointF(0, 0), paper));
        painter.end();
    }
    return std::move(device.engine().drawn);
}

} // namespace Pelloran::PdfDrawnGlyphs
