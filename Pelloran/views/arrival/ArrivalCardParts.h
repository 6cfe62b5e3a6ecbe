#pragma once

#include "Pelloran/rules/catalog/NamedSentence.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/StyledButton.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPainterPath>
#include <QtWidgets/QWidget>

class QHBoxLayout;

// The small drawn parts the plug-in card is laid out from: its drive
// drawing, its one-line title, the lines of its step list, the hint plate
// of a hand-over that waits for the user, and its Dismiss button with the
// countdown. The card (ArrivalCard) decides which of them it shows and when.
namespace Pelloran::ArrivalCardParts {

// The drive drawing: an enclosure, its slot and its activity light, stroked.
class DriveGlyph : public QWidget {
public:
    DriveGlyph(const QColor& ink, QWidget* parent);

    static QPainterPath path(const QRectF& box);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor ink_;
};

// One line of words that holds a name ("“ST2000LM007” connected"): short of
// room the name gives way at its end and the words stay (nameGivesWay).
class OneLine : public QWidget {
public:
    OneLine(const NamedSentence& sentence, const QFont& font, const QColor& color, QWidget* parent);

    // The line as drawn at the present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    NamedSentence sentence_;
    QFont font_;
    QColor color_;
};

// A line of the step list: its marker slot (an arrow at the current line, a
// cross where the check stopped) and its text in the line's shade.
class StepRow : public QWidget {
public:
    StepRow(const QString& text, int marker, const QColor& ink, const QColor& accent, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    // The 14-pt marker column and the 8-pt gap at the leading edge, where
    // the marker is painted: at the right in a right-to-left layout.
    void keepGutter();

    QHBoxLayout* row_;
    int marker_;
    QColor accent_;
};

// The hint while the hand-over waits for the user, on a faint rounded plate.
class HintPlate : public QWidget {
public:
    HintPlate(const QString& text, ColorScheme scheme, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ColorScheme scheme_;
};

// "Dismiss" and the seconds left before the card closes, in the ghost style;
// the number dims while the pointer rests on the card (the count holds then).
class CountdownButton : public StyledButton {
public:
    CountdownButton(int seconds, bool dimmed, ColorScheme scheme, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double numberWidth() const;

    QString seconds_;
    bool dimmed_;
    ColorScheme scheme_;
};

} // namespace Pelloran::ArrivalCardParts
