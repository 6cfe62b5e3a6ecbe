#pragma once

#include "Pelloran/views/kit/AnimatedValue.h"

#include <QtCore/QString>

#include <functional>
#include <vector>

class QFont;
class QPainter;
class QPointF;

namespace Pelloran {

// A line of text whose changes roll like a counter's figures: the characters
// that differ from the text shown before slide out and fade while their
// successors slide in from the other side (rising when the value it shows
// grew, falling when it shrank), and the characters that kept their place
// stay still. Places are counted from the end, as figures line up, so "98"
// becoming "102" rolls every place while "Run 1 of 3" becoming "Run 2 of 3"
// rolls only the run's figure. A text whose letters join or carry marks
// (Arabic, Devanagari) rolls whole: drawn apart, its letters would lose
// their shapes and their order. Drawn with the painter's font and pen; in
// tabular figures when asked, so digits keep one width.
class RollingText {
public:
    RollingText(bool tabular, std::function<void()> changed);

    // Shows `text` for the value `key`. A new key rolls the change along the
    // spring when `animate` holds; otherwise the text changes at once.
    void show(const QString& text, double key, bool animate, Motion::Spring spring = Motion::snappy);

    const QString& text() const { return to_; }
    // The text rolling out, while one rolls.
    const QString& leavingText() const { return from_; }
    bool isRolling() const { return progress_.isAnimating(); }
    // 1 when the new characters rise into place, −1 when they fall.
    int direction() const { return direction_; }
    // Which characters of `to` roll in when it takes the place of `from`:
    // those whose place, counted from the end, held another character.
    static std::vector<bool> rollingCharacters(const QString& from, const QString& to);
    // The width of the text shown now (the one rolling in), for centring it.
    double width(const QFont& font) const;
    void paint(QPainter& painter, const QPointF& baselineStart) const;

private:
    QString from_;
    QString to_;
    double key_ = 0;
    bool shown_ = false;
    int direction_ = 1; // 1: new characters rise into place; −1: they fall
    bool tabular_;
    AnimatedValue progress_;
};

} // namespace Pelloran
