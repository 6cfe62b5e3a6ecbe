#pragma once

#include "Pelloran/views/kit/CardSurface.h"

#include <optional>

class QVBoxLayout;

namespace Pelloran {

// The card every Settings tab draws its rows on: an optional heading in
// small monospaced capitals, then the rows, 20 pt in from the sides and 16 pt
// from the top and bottom, on a card surface with 16-pt corners.
class SettingsCard : public CardSurface {
public:
    SettingsCard(const std::optional<QString>& heading, const Palette& palette, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    QVBoxLayout* rows() const { return rows_; }

private:
    QVBoxLayout* rows_;
};

} // namespace Pelloran
