#pragma once

#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/Motion.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/window/Page.h"
#include "Pelloran/views/window/WindowModel.h"

#include <QtGui/QFont>
#include <QtWidgets/QAbstractButton>

#include <optional>

class QContextMenuEvent;

namespace Pelloran {

class Sidebar;

// A heading over a group: monospaced capitals in ink3.
class SidebarHeading : public QWidget {
public:
    SidebarHeading(const QString& text, bool first, const Palette& palette, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    int top_;
    QColor color_;
    QFont font_;
};

// A row of the sidebar's list: a page or a drive, its title emphasised while
// it is the current page or the selected drive.
class SidebarRow : public QAbstractButton {
public:
    // The room at each side of the sidebar's column, and inside each row.
    static constexpr int sidePadding = 10;

    explicit SidebarRow(QWidget* parent) : QAbstractButton(parent), emphasis_(0, [this] { update(); }) {}

    double emphasis() const { return emphasis_.value(); }

protected:
    // Shows the shared focus ring just inside the row, in the palette's accent.
    void ringInside(const Palette& palette);

    AnimatedValue emphasis_;
};

class SidebarPageRow : public SidebarRow {
public:
    SidebarPageRow(Page page, const Palette& palette, QWidget* parent);

    bool isCurrent() const { return current_; }

    void setCurrent(bool current, std::optional<Motion::Spring> animation);

protected:
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override;

private:
    Page page_;
    bool current_ = false;
    Palette palette_;
};

class SidebarDriveRow : public SidebarRow {
public:
    SidebarDriveRow(const DriveSummary& drive, ColorScheme scheme, const Palette& palette, Sidebar& sidebar,
                    QWidget* parent);

    const DriveSummary& drive() const { return drive_; }
    bool isSelected() const { return selected_; }
    bool showsEjectMark() const { return ejectMark_; }

    // The row keeps its place while its drive's facts change (a USB drive
    // that comes back under a new identifier keeps its row key).
    void setDrive(const DriveSummary& drive, bool ejectMark);

    void setSelected(bool selected, std::optional<Motion::Spring> animation);

protected:
    QFont tagFont() const;
    QRectF iconBox() const;
    QRectF tagBox() const;
    QRectF ejectBox() const;

    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    DriveSummary drive_;
    bool selected_ = false;
    bool ejectMark_ = false;
    ColorScheme scheme_;
    Palette palette_;
    Sidebar& sidebar_;
};

} // namespace Pelloran
