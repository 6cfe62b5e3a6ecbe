#include "Pelloran/views/kit/FocusPlace.h"

#include "Pelloran/KeyboardChecks.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Pelloran;

namespace {

// A child of a view as the test builds it: a button, with the words it is
// announced by or none, or a label (which takes no focus).
struct Child {
    bool button = true;
    const char* label = "";
};

std::vector<QWidget*> build(QWidget& view, const std::vector<Child>& children)
{
    auto* row = new QHBoxLayout(&view);
    std::vector<QWidget*> made;
    for (const Child& child : children) {
        QWidget* widget = child.button ? static_cast<QWidget*>(new QPushButton(QString::fromUtf8(child.label), &view))
                                       : new QLabel(QStringLiteral("words"), &view);
        widget->setAccessibleName(QString::fromUtf8(child.label));
        row->addWidget(widget);
        made.push_back(widget);
    }
    return made;
}

} // namespace

// A view built again gives the focus back to the same control, never to a
// sibling of the same class: the kit's controls have no object names, and
// blocks around them come and go between two builds.
TEST(FocusPlace, FindsTheSameControlAmongSiblingsOfItsClass)
{
    const Child unnamed{};
    const Child label{false};
    const Child share{true, "Share"};
    const Child copy{true, "Copy"};
    const Child open{true, "Open"};
    struct Case {
        const char* what;
        std::vector<Child> before;
        std::size_t focused;
        std::vector<Child> after;
        std::optional<std::size_t> expected; // none: not found, the focus is not given
    };
    const Case cases[] = {
        {"the second of two unnamed buttons, a label now before them", {unnamed, unnamed}, 1, {label, unnamed, unnamed}, 2},
        {"the second of two unnamed buttons, a label gone from before them", {label, unnamed, unnamed}, 2, {unnamed, unnamed}, 1},
        {"a button of the same class now before it", {share, copy}, 1, {open, share, copy}, 2},
        {"the button before it gone", {share, copy}, 1, {copy}, 0},
        {"the focused button gone, one of its class left", {share, copy}, 1, {share}, std::nullopt},
        {"its words changed, its siblings the same", {share, copy}, 0, {open, copy}, 0},
        {"its words changed and another of its class came", {share, copy}, 0, {open, label, copy, copy}, std::nullopt},
        {"nothing changed", {unnamed, label, unnamed}, 2, {unnamed, label, unnamed}, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* shown = new QWidget(&window);
        column->addWidget(shown);
        const auto before = build(*shown, test.before);
        KeyboardChecks::showActive(window);
        before[test.focused]->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(before[test.focused]->hasFocus());
        const FocusPlace place = FocusPlace::inside(*shown);
        ASSERT_FALSE(place.empty());

        auto* rebuilt = new QWidget(&window);
        column->addWidget(rebuilt);
        const auto after = build(*rebuilt, test.after);
        rebuilt->show();
        delete shown;
        QApplication::processEvents();
        QWidget* other = new QPushButton(QStringLiteral("elsewhere"), &window);
        column->addWidget(other);
        other->show();
        other->setFocus(Qt::TabFocusReason);

        const bool restored = place.restore(*rebuilt);
        EXPECT_EQ(restored, test.expected.has_value());
        if (test.expected) {
            EXPECT_EQ(QApplication::focusWidget(), after[*test.expected]);
        } else {
            EXPECT_EQ(QApplication::focusWidget(), other) << "the focus is not given to another control";
        }
    }
}
