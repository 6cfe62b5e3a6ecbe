/*
 * Presents a Choice and its options to Qt's accessibility layer. install() registers groupFor as a
 * factory, which answers for a Choice with a Group; the Group makes a Segment when an option is
 * first asked for and keeps its id in segments_. Segments read title, place and state from the
 * picker at each call, and a press goes back through Choice::choose. When the choice changes,
 * selectionChanged finds the group again through Qt and sends the events.
 */
#include "Pelloran/views/settings/ChoiceAccessible.h"

#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/settings/SettingsControls.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>

#include <vector>

namespace Pelloran::ChoiceAccessible {

namespace {

// One option of a picker, as a radio button.
class Segment : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    Segment(Choice& choice, int index) : choice_(&choice), index_(index) {}

    // choice_ turns null when the picker is destroyed, and a segment may outlive it, so the calls
    // that read an option test this first.
    bool isValid() const override { return choice_ && index_ < static_cast<int>(choice_->options().size()); }
    // An option is no QObject of its own; Qt knows it by the id it is registered under.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return choice_ ? choice_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return choice_ ? QAccessible::queryAccessibleInterface(choice_.data()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::RadioButton; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid() || kind != QAccessible::Name) return {};
        return choice_->options()[static_cast<std::size_t>(index_)].title;
    }

    QRect rect() const override
    {
        if (!isValid()) return {};
        // segmentRect counts from the leading edge, so the result is mirrored, as in painting,
        // before it goes to screen coordinates. Without that, a right-to-left layout would report
        // the wrong places.
        const QRect local = Mirror::rect(*choice_, choice_->segmentRect(index_)).toAlignedRect();
        return QRect(choice_->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // selectedIndex() is optional; with nothing chosen it equals no index, so no option is
        // checked or focused.
        const bool chosen = choice_->selectedIndex() == index_;
        state.checkable = true;
        state.checked = chosen;
        state.focusable = true;
        state.focused = chosen && choice_->hasFocus();
        state.disabled = !choice_->isEnabled();
        state.invisible = !choice_->isVisible();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The caller gets a void pointer, so the cast has to pick the action base first; with two
        // bases, a plain this would not point at it.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override
    {
        // choose() does not ask whether the picker is enabled, so that is tested here. For mouse
        // and keys Qt itself holds events back from a disabled widget.
        if (name == pressAction() && isValid() && choice_->isEnabled()) choice_->choose(index_);
    }

private:
    QPointer<Choice> choice_;
    int index_;
};

// The picker: a group of its options, its value the chosen option's title.
class Group : public QAccessibleWidget {
public:
    explicit Group(Choice& choice) : QAccessibleWidget(&choice, QAccessible::Grouping), choice_(choice) {}

    ~Group() override
    {
        // Registering put the segments in Qt's cache, where they would otherwise stay after the
        // group is gone. An id of 0 marks an option that was not asked for.
        for (const QAccessible::Id id : segments_) {
            if (id) QAccessible::deleteAccessibleInterface(id);
        }
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Value) return QAccessibleWidget::text(kind);
        const auto index = choice_.selectedIndex();
        return index ? choice_.options()[static_cast<std::size_t>(*index)].title : QString();
    }

    int childCount() const override { return static_cast<int>(choice_.options().size()); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) return nullptr;
        // The vector grows before the reference is taken, because growing may move its elements.
        // It is mutable since segments are made inside a const call; asking again for the same
        // index returns the same interface.
        if (segments_.size() < choice_.options().size()) segments_.resize(choice_.options().size(), 0);
        QAccessible::Id& id = segments_[static_cast<std::size_t>(index)];
        if (!id) id = QAccessible::registerAccessibleInterface(new Segment(choice_, index));
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Searches the segments made so far and creates none, so an interface that child() did not
        // hand out gives -1.
        for (int index = 0; index < static_cast<int>(segments_.size()); ++index) {
            if (segments_[static_cast<std::size_t>(index)] && QAccessible::accessibleInterface(segments_[static_cast<std::size_t>(index)]) == child)
                return index;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int index = 0; index < childCount(); ++index) {
            QAccessibleInterface* segment = child(index);
            // x and y are screen coordinates, as rect() returns them. A point inside no option's
            // rectangle gives null.
            if (segment && segment->rect().contains(x, y)) return segment;
        }
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const auto index = choice_.selectedIndex();
        return index && choice_.hasFocus() ? child(*index) : nullptr;
    }

private:
    Choice& choice_;
    mutable std::vector<QAccessible::Id> segments_;
};

QAccessibleInterface* groupFor(const QString&, QObject* object)
{
    // Null tells Qt that this factory has no answer for the object. isWidgetType() comes first
    // because it is what makes the static_cast valid.
    if (!object || !object->isWidgetType()) return nullptr;
    auto* choice = dynamic_cast<Choice*>(static_cast<QWidget*>(object));
    return choice ? new Group(*choice) : nullptr;
}

} // namespace

void install()
{
    // Each picker's constructor calls install(); the initialiser of a static runs only once, so
    // later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(groupFor);
        return true;
    }();
    (void)installed;
}

void selectionChanged(Choice& choice)
{
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&choice);
    if (!group) return;
    if (const auto index = choice.selectedIndex()) {
        if (QAccessibleInterface* segment = group->child(*index)) {
            // In this event the state names what has changed, not the option's full state, so a
            // single bit is set.
            QAccessible::State checked;
            checked.checked = true;
            QAccessibleStateChangeEvent event(segment, checked);
            QAccessible::updateAccessibility(&event);
        }
        // The chosen option carries the focus, so while the picker is focused a new choice moves
        // the focus as well.
        if (choice.hasFocus()) {
            QAccessibleEvent focus(&choice, QAccessible::Focus);
            focus.setChild(*index);
            QAccessible::updateAccessibility(&focus);
        }
    }
    // This is sent even when nothing is chosen; the value is then an empty string.
    QAccessibleValueChangeEvent value(&choice, group->text(QAccessible::Value));
    QAccessible::updateAccessibility(&value);
}

} // namespace Pelloran::ChoiceAccessible
