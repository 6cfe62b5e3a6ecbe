#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <optional>

namespace Pelloran {

// A heading's row: a title at the left and, at the right on the same
// baseline, a second text (a range of days, a figure). Both lines are
// measured from their texts as drawn (`Fonts::line`), so a script drawn by a
// taller face than the font's keeps its whole height; the row is exactly as
// tall as its lines and fits itself again when the right-hand text changes.
// Plain text: no markup.
class HeaderRow : public QWidget {
public:
    struct Words {
        QString text;
        QFont font;
        QColor color;
        // Set: drawn with tabular figures (every digit as wide as the
        // widest) and this tracking after each character, so a changing
        // figure keeps its width; none: drawn as the font sets it.
        std::optional<double> tabularTracking;
    };

    HeaderRow(Words title, Words trailing, QWidget* parent = nullptr);

    const QString& title() const { return title_.text; }
    const QString& trailing() const { return trailing_.text; }
    void setTrailing(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();

    Words title_;
    Words trailing_;
    double baseline_ = 0;
};

} // namespace Pelloran
