#include "Pelloran/views/kit/QtDialogPaths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleOption>

namespace Pelloran::QtDialogPaths {

namespace {

const QChar leftToRightIsolate(0x2066);
const QChar popIsolate(0x2069);

QString leftToRight(const QString& path)
{
    if (path.isEmpty() || path.startsWith(leftToRightIsolate)) return path;
    return leftToRightIsolate + path + popIsolate;
}

// The style of a box that shows paths: the application's style (a proxy
// without a base style follows it), with each path drawn as a left-to-right
// run inside the right-to-left box, so the box's own layout (the arrow at
// the left, the text from the right) stays the dialog's.
class PathBoxStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (option && option->direction == Qt::RightToLeft) {
            if (element == CE_ComboBoxLabel) {
                if (const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
                    QStyleOptionComboBox shown(*box);
                    shown.currentText = leftToRight(shown.currentText);
                    QProxyStyle::drawControl(element, &shown, painter, widget);
                    return;
                }
            }
            if (element == CE_MenuItem) {
                if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                    QStyleOptionMenuItem shown(*item);
                    shown.text = leftToRight(shown.text);
                    QProxyStyle::drawControl(element, &shown, painter, widget);
                    return;
                }
            }
            if (element == CE_ItemViewItem) {
                if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
                    QStyleOptionViewItem shown(*item);
                    shown.text = leftToRight(shown.text);
                    QProxyStyle::drawControl(element, &shown, painter, widget);
                    return;
                }
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// Gives each file chooser's path box the path style as the chooser is shown.
class Watch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
                if (auto* box = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
                    box && !dynamic_cast<PathBoxStyle*>(box->style())) {
                    auto* style = new PathBoxStyle;
                    style->setParent(box);
                    box->setStyle(style);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void install()
{
    static Watch* watch = nullptr;
    if (watch || !QCoreApplication::instance()) return;
    watch = new Watch(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

} // namespace Pelloran::QtDialogPaths
