#pragma once

#include "Pelloran/views/kit/CalloutLook.h"

#include "Pelloran/views/kit/WrappedHeightWidget.h"

#include <optional>
#include <string>

namespace Pelloran {

class TextBlock;

// Why a USB health check stopped, in the warning colour: the problem's title
// and advice (both already localised) and, as a tooltip, the system's error
// code when it gave one.
class ProblemCallout : public WrappedHeightWidget {
public:
    ProblemCallout(const QString& title, const QString& advice, const std::optional<std::string>& code,
                   ColorScheme scheme, QWidget* parent = nullptr);

    ColorScheme colorScheme() const { return scheme_; }
    // Redraws the callout and its texts in the other theme.
    void setColorScheme(ColorScheme scheme);
    CalloutLook look() const { return problemCalloutLook(scheme_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorScheme scheme_;
    TextBlock* title_;
    TextBlock* advice_;
};

} // namespace Pelloran
