#pragma once

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <string>

namespace Pelloran {

// A part of the widget that opens one of the application's links when
// clicked, or, without a link, a part that nothing happens to.
class WidgetLink : public QWidget {
public:
    explicit WidgetLink(QWidget* parent = nullptr);

    // Clicking opens the link through `open`.
    void setLink(std::string link, std::function<void(const std::string&)> open);
    const std::optional<std::string>& link() const { return link_; }
    // What a click does (the same as releasing the mouse over it).
    void activate();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<std::string> link_;
    std::function<void(const std::string&)> open_;
    bool pressed_ = false;
};

} // namespace Pelloran
