#pragma once

#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/RAIDLabelText.h"

#include <QtWidgets/QWidget>

namespace Pelloran {

// One line that names a software RAID set and its level and, when the set is
// not online, its status in orange: "RAID2TB · MIRROR · DEGRADED". Upper case,
// monospaced, one line (the name gives way first when space runs out).
class RAIDLabel : public QWidget {
public:
    RAIDLabel(RAIDLabelText text, const Palette& palette, double size, QWidget* parent = nullptr);

    void setText(RAIDLabelText text);
    void setTheme(const Palette& palette);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;
    QString title() const;
    QString status() const;

    RAIDLabelText text_;
    Palette palette_;
    double size_;
};

} // namespace Pelloran
