#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <string>

class QBoxLayout;

namespace Pelloran {

// A symbol of the kit's table at a text size, in a colour.
class SymbolView : public QWidget {
public:
    SymbolView(std::string name, double points, const QColor& color, QWidget* parent = nullptr, double frameWidth = 0);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    double side_;
    QColor color_;
};

// A symbol followed by a text on one line, centred (the invitation's facts).
class SymbolLabel : public QWidget {
public:
    SymbolLabel(std::string symbol, double symbolPoints, const QColor& symbolColor, const QString& text,
                const QFont& font, const QColor& color, double spacing, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    double symbolSide_;
    QColor symbolColor_;
    QString text_;
    QFont font_;
    QColor color_;
    double spacing_;
};

// A font with letter tracking where the language allows it.
QFont tracked(QFont font, double points);

// A text of the model as Qt holds it.
inline QString q(const std::string& text) { return QString::fromStdString(text); }

// A speed rounded half away from zero to a whole number; 0 when it has none.
std::int64_t whole(double value);

} // namespace Pelloran
