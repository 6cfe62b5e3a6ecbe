#pragma once

#include <QtGui/QPaintEngine>

namespace Pelloran {

// A paint engine that draws nothing: a device painting through it lets a
// subclass see each run of text a painting would draw (drawTextItem), where
// and as the device measures it, while every other drawing is passed over.
class TextOnlyEngine : public QPaintEngine {
public:
    TextOnlyEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }
};

} // namespace Pelloran
