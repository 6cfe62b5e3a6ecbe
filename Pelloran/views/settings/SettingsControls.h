#pragma once

#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/WrappedHeightWidget.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace Pelloran {

class TextBlock;

// One setting: its title over a line of detail on the left, its control on
// the right, and a hairline under it unless it is the last of its group. A
// long detail wraps, and the row is as tall as its lines need.
class SettingsRow : public WrappedHeightWidget {
public:
    SettingsRow(const QString& title, const QString& detail, const Palette& palette, bool last, QWidget* control,
                QWidget* parent = nullptr);

    bool isLast() const { return last_; }
    QWidget* control() const { return control_; }
    // The line under the title, for a row whose explanation follows its control.
    void setDetail(const QString& detail);
    QString detail() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Palette palette_;
    bool last_;
    QWidget* control_;
    TextBlock* detail_ = nullptr;
};

// An on/off switch; its title is only its accessible name (the row shows it).
class SettingsSwitch : public QAbstractButton {
public:
    SettingsSwitch(const QString& title, bool isOn, const Palette& palette, std::function<void(bool)> changed,
                   QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(32, 18); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Palette palette_;
    AnimatedValue knob_;
};

// A segmented picker: the options side by side on a rounded track, the
// selected one under a raised pill that slides to a new choice. A selection
// that matches no option shows no pill.
class Choice : public QWidget {
public:
    struct Option {
        int value;
        QString title;
    };

    Choice(std::vector<Option> options, std::optional<int> selection, ColorScheme scheme,
           std::function<void(int)> changed, QWidget* parent = nullptr);

    std::optional<int> selection() const { return selection_; }
    void setSelection(std::optional<int> selection);
    void setColorScheme(ColorScheme scheme);
    // The index of the selected segment; none when no option matches.
    std::optional<int> selectedIndex() const;
    QRectF segmentRect(int index) const;
    // The track's fill for a scheme.
    static QColor trackColor(ColorScheme scheme);

    // How strongly the picker is drawn while disabled (the track, the pill
    // and the labels alike); 0.4 unless its place asks for another.
    static constexpr double defaultDisabledOpacity = 0.4;
    void setDisabledOpacity(double opacity);
    double disabledOpacity() const { return disabledOpacity_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    double segmentWidth(int index) const;

    std::vector<Option> options_;
    std::optional<int> selection_;
    ColorScheme scheme_;
    std::function<void(int)> changed_;
    AnimatedValue pillX_;
    AnimatedValue pillWidth_;
    double disabledOpacity_ = defaultDisabledOpacity;
};

} // namespace Pelloran
