#pragma once

#include "Pelloran/rules/handover/AssignGuide.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/rules/model/DriveSummary.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace Pelloran {

class DriveStore;

// The hand-over guide's window content: the logo, a title naming the drive,
// an explanation, a drawing of the system's menu bar with the accessory item
// and its open menu, three numbered steps, a hint for a menu bar that hides
// the item, and a footer that follows the hand-over with the buttons of its
// phase. 400 pt wide; it reports its size whenever it changes.
class AssignWindowView : public QWidget {
public:
    // The corners of the window's rounded card.
    static constexpr double cornerRadius = 18;

    static constexpr int windowWidth = 400;

    struct Actions {
        std::function<void()> cancel;
        std::function<void()> retry;
        std::function<void()> close;
        std::function<void()> menuBarSettings;
        std::function<void(QSize)> resized;
    };

    AssignWindowView(const DriveSummary& drive, AssignGuide& guide, DriveStore& store, Actions actions,
                     ColorScheme scheme, QWidget* parent = nullptr);
    ~AssignWindowView() override;

    // The name the system's accessory menu shows: the USB product name, else the drive's name.
    static std::string usbName(const DriveSummary& drive);
    // A catalog text with **bold** pairs, made safe for rich text with the
    // device's name inserted as plain text.
    static QString boldMarkup(const std::string& text);

    // Rebuilds the footer from the guide's phase and the store's reads.
    void refresh();

    // Its width, and the height its wrapped texts take at that width.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DriveSummary drive_;
    AssignGuide& guide_;
    DriveStore& store_;
    Actions actions_;
    ColorScheme scheme_;
    std::uint64_t observer_ = 0;
    QWidget* footer_ = nullptr;
    QWidget* menuStrip_ = nullptr;
};

} // namespace Pelloran
