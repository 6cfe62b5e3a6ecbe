#pragma once

#include "Pelloran/rules/catalog/NamedSentence.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/RAIDLabelText.h"

#include <QtWidgets/QWidget>

#include <optional>

class QFontMetricsF;

namespace Pelloran {

// One line that names a software RAID set and its level and, when the set is
// not online, its status in orange: "RAID2TB · MIRROR · DEGRADED". Upper case,
// monospaced, one line: short of room the set's name gives way at its end,
// and where even its first letter leaves too little room the line is set
// smaller; the level and status are never cut.
class RAIDLabel : public QWidget {
public:
    RAIDLabel(RAIDLabelText text, const Palette& palette, double size, QWidget* parent = nullptr);

    void setText(RAIDLabelText text);
    void setTheme(const Palette& palette);

    // The set's name and level as drawn at the present width.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;
    QString title() const;
    QString status() const;
    // The room between the title and the status: none without a status.
    double statusGap() const;
    // The title as a line whose name may give way; none when the title does not hold the name.
    std::optional<NamedSentence> titleSentence() const;
    QString fittedTitle(const QFontMetricsF& metrics, double room) const;
    QFont shownFont() const;

    RAIDLabelText text_;
    Palette palette_;
    double size_;
};

} // namespace Pelloran
