#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <string>

namespace Pelloran {

// One line of plain text at its natural width, aligned inside the room it is
// given. Device names pass through untouched: the text is never read as
// markup. An optional `fixedWidth` reserves a column whatever the text.
class PlainLine : public QWidget {
public:
    PlainLine(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr,
              Qt::Alignment alignment = Qt::AlignLeft, double tracking = 0);
    const QString& text() const { return text_; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    QColor color_;
    Qt::Alignment alignment_;
};

// A paragraph that wraps to its width, its first part in a heavier face: a
// bold lead sentence followed by plain text. Plain text throughout.
class LeadParagraph : public QWidget {
public:
    LeadParagraph(const QString& lead, const QString& rest, const QFont& leadFont, const QFont& restFont,
                  const QColor& color, double lineSpacing, QWidget* parent = nullptr);
    QString text() const { return lead_ + rest_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double layOut(double width, QPainter* painter) const;
    QString lead_;
    QString rest_;
    QFont leadFont_;
    QFont restFont_;
    QColor color_;
    double lineSpacing_;
};

// A text of the model as Qt holds it (UTF-8 in, plain text out).
inline QString toQString(const std::string& text) { return QString::fromStdString(text); }

// A caption's font: the small monospaced face, tracked where the language allows.
QFont captionFont(double tracking = 1.4);
// A caption as shown: in capitals where the running language has them (LanguageLook::capitals).
QString captionText(const std::string& text);

} // namespace Pelloran
