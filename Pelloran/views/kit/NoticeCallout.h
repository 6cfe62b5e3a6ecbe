#pragma once

#include "Pelloran/views/kit/CalloutLook.h"

#include "Pelloran/views/kit/WrappedHeightWidget.h"

#include <functional>
#include <optional>

class QPainter;

namespace Pelloran {

class StyledButton;
class TextBlock;

// Paints a callout's tinted box: a rounded rectangle filled with the accent
// and edged inside its bounds with a 1-pt line of it.
void paintCalloutBox(QPainter& painter, const QRectF& rect, const CalloutLook& look);

// A small tinted box placed in the flow of a page to explain a situation: a
// symbol, a bold title, advice under it and, when given, one button. Texts are
// shown as given (callers localise them); the advice wraps, never truncates.
class NoticeCallout : public WrappedHeightWidget {
public:
    using Tone = NoticeTone;

    NoticeCallout(const QString& title, const QString& advice, const QString& symbol, Tone tone,
                  const std::optional<QString>& actionLabel, std::function<void()> action, ColorScheme scheme,
                  QWidget* parent = nullptr);

    Tone tone() const { return tone_; }
    ColorScheme colorScheme() const { return scheme_; }
    // Redraws the callout, its texts and its button in the other theme.
    void setColorScheme(ColorScheme scheme);
    CalloutLook look() const { return noticeCalloutLook(tone_, scheme_); }
    // The name of the symbol it shows ("bell.slash").
    const QString& symbolName() const { return symbolName_; }
    // The button, when the callout has one.
    StyledButton* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Symbol;

    Tone tone_;
    ColorScheme scheme_;
    QString symbolName_;
    Symbol* symbol_ = nullptr;
    TextBlock* title_ = nullptr;
    TextBlock* advice_ = nullptr;
    StyledButton* button_ = nullptr;
};

} // namespace Pelloran
