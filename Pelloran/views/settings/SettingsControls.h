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
// long detail wraps, and the row is as tall as its lines need. A control of
// the row that has no name of its own is named by the row's title for
// assistive technology (a picker, a menu).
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
// It shows the shared focus ring around its track while it has the keyboard's focus.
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
//
// From the keyboard: Tab reaches it (a click does not take the focus, as with
// the buttons), it shows the shared focus ring, and the left and right arrows
// choose the option next to the chosen one on screen, stopping at the ends
// (with none chosen, the right arrow chooses the leftmost, the left arrow the
// rightmost).
// Assistive technology sees a group named as the picker is (its row's title),
// whose value is the chosen option's title, holding one radio button per option.
class Choice : public QWidget {
public:
    struct Option {
        int value;
        QString title;
    };

    Choice(std::vector<Option> options, std::optional<int> selection, ColorScheme scheme,
           std::function<void(int)> changed, QWidget* parent = nullptr);

    std::optional<int> selection() const { return selection_; }
    const std::vector<Option>& options() const { return options_; }
    // Chooses the option at an index as a click on it does: the selection moves and the owner hears of it.
    void choose(int index);
    void setSelection(std::optional<int> selection);
    void setColorScheme(ColorScheme scheme);
    // The index of the selected segment; none when no option matches.
    std::optional<int> selectedIndex() const;
    QRectF segmentRect(int index) const;
    // The track's fill for a scheme, and the radius of its corners.
    static QColor trackColor(ColorScheme scheme);
    static constexpr double trackRadius = 9;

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
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    double segmentWidth(int index) const;
    // Tells assistive technology which option is chosen now.
    void announceSelection();

    std::vector<Option> options_;
    std::optional<int> selection_;
    ColorScheme scheme_;
    std::function<void(int)> changed_;
    AnimatedValue pillX_;
    AnimatedValue pillWidth_;
    double disabledOpacity_ = defaultDisabledOpacity;
};

} // namespace Pelloran
