#pragma once

#include <QtWidgets/QWidget>

#include <memory>

namespace Pelloran {

class PanelWindow;

// An invisible view behind the panel's content that tells its PanelWindow
// which window it is in: each time it is put into a window (shown in it, or
// moved to another) that window replaces the one remembered, and when it
// leaves its window the reference is emptied. Without a PanelWindow it
// ignores every change.
class PanelWindowReader : public QWidget {
public:
    explicit PanelWindowReader(std::shared_ptr<PanelWindow> ref, QWidget* parent = nullptr);
    ~PanelWindowReader() override;

    const std::shared_ptr<PanelWindow>& ref() const { return ref_; }

protected:
    bool event(QEvent* event) override;

private:
    void movedToWindow();

    std::shared_ptr<PanelWindow> ref_;
};

} // namespace Pelloran
