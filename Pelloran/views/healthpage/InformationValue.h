#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QLabel>

namespace Pelloran {

// A value of the Drive information card: plain, selectable text that wraps
// onto as many lines as its width needs, read in the layout's direction. A
// word wider than the value's width (a volume named with one long word) is
// cut at its own end with an ellipsis, as a name is everywhere else, so the
// value never holds its column wider than its share of the card; the words
// before and after it, and the list's commas and marks, stay.
class InformationValue : public QLabel {
public:
    InformationValue(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    // The value as given, whole.
    const QString& fullText() const { return full_; }
    // The value as shown at a width: each word wider than it cut at its end.
    QString shownAt(int width) const;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString full_;
};

} // namespace Pelloran
