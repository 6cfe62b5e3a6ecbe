#pragma once

#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/TabBarGeometry.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// One tab of a page: the value the selection takes when it is picked, its
// title (already localised, shown verbatim) and the name of its symbol.
template <class ID>
struct PageTabItem {
    ID id;
    QString title;
    std::string icon;
};

// The untyped half of PageTabBar: the tab buttons, their layout and colours,
// the sliding underline and the hairline. Tabs are known by index here.
class PageTabBarBase : public QWidget {
public:
    void setTheme(const Palette& palette);
    const Palette& theme() const { return palette_; }
    std::optional<std::size_t> selectedIndex() const { return selected_; }
    std::size_t tabCount() const { return tabs_.size(); }
    // Where each tab lies along the bar, as laid out now.
    std::vector<TabBarGeometry::Span> spans() const;
    // Where the underline lies at this moment (it slides while animating); none without a selected tab.
    std::optional<TabBarGeometry::Span> underlineSpan() const;
    // How selected a tab is at this moment: 1 for the selected tab, 0 for the
    // others, in between while a picked tab takes over from the last one.
    double selectedAmount(std::size_t index) const;
    // The colour of a tab's icon and title at this moment.
    QColor tabForeground(std::size_t index) const;
    // The tab buttons, for tests and render runs (hover, click).
    QWidget* tabButton(std::size_t index) const;
    // For render runs and tests: show a tab as the pointer would leave it hovered.
    void showHovered(std::size_t index, bool hovered);
    // For render runs and tests: show a tab's keyboard focus ring.
    void showFocused(std::size_t index, bool focused);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    struct Tab {
        QString title;
        std::string icon;
    };

    PageTabBarBase(const Palette& palette, const QString& label, QWidget* parent);
    ~PageTabBarBase() override;

    void setTabs(std::vector<Tab> tabs, std::optional<std::size_t> selected);
    // Moves the selection: sliding the underline with the snappy spring while
    // the two tabs trade colour and title weight along it, or all at once.
    void selectIndex(std::optional<std::size_t> index, bool animated);
    // A click on a tab; the typed bar writes the caller's selection.
    virtual void tabPicked(std::size_t index) = 0;

    void resizeEvent(QResizeEvent* event) override;

private:
    class Button;
    class Overlay;

    void relayout();
    std::vector<double> contentWidths() const;
    double transition() const;

    Palette palette_;
    std::vector<Tab> tabs_;
    std::vector<Button*> buttons_;
    Overlay* overlay_;
    std::optional<std::size_t> selected_;
    std::optional<std::size_t> previous_;          // the tab the selection is moving from
    std::optional<TabBarGeometry::Span> slideFrom_; // where the underline set off
    bool moving_ = false;                           // a picked tab is taking over
    AnimatedValue slide_; // 0 as it was, 1 when the selected tab has taken over
};

// A row of tabs for a page with several panes: icon and title per tab, the
// chosen one in strong ink with a violet underline that slides to the next tab
// when the user picks another. The selection lives with the caller: the bar
// shows the value it is given and reports picks through `onSelect`.
template <class ID>
class PageTabBar : public PageTabBarBase {
public:
    PageTabBar(std::vector<PageTabItem<ID>> tabs, std::optional<ID> selection, const Palette& palette,
               const QString& label, QWidget* parent = nullptr)
        : PageTabBarBase(palette, label, parent), items_(std::move(tabs)), selection_(std::move(selection))
    {
        std::vector<Tab> plain;
        for (const auto& item : items_) plain.push_back({item.title, item.icon});
        setTabs(std::move(plain), indexOf(selection_));
    }

    const std::optional<ID>& selection() const { return selection_; }
    // The caller changed its selection: the bar follows at once.
    void setSelection(const std::optional<ID>& selection)
    {
        if (selection == selection_) return;
        selection_ = selection;
        selectIndex(indexOf(selection_), false);
    }
    // Called with a tab's id whenever it is clicked, the selected one included.
    void onSelect(std::function<void(const ID&)> write) { write_ = std::move(write); }

private:
    void tabPicked(std::size_t index) override
    {
        selection_ = items_[index].id;
        selectIndex(index, true);
        if (write_) write_(items_[index].id);
    }

    std::optional<std::size_t> indexOf(const std::optional<ID>& selection) const
    {
        if (!selection) return std::nullopt;
        for (std::size_t index = 0; index < items_.size(); ++index) {
            if (items_[index].id == *selection) return index;
        }
        return std::nullopt;
    }

    std::vector<PageTabItem<ID>> items_;
    std::optional<ID> selection_;
    std::function<void(const ID&)> write_;
};

} // namespace Pelloran
