#include "Pelloran/views/kit/FileChooserColumns.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QScreen>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLayout>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeView>

#include <algorithm>

namespace Pelloran {

namespace {

// The file list's fourth column (QFileSystemModel): the date each item was last changed.
constexpr int dateColumn = 3;

// The widest date the list shows, in its own format: the system locale's
// short date and time, as QFileSystemModel writes it. Two-digit days,
// months and hours, late in the evening (a 12-hour clock's "PM").
int widestDate(const QFontMetrics& metrics)
{
    const QLocale locale = QLocale::system();
    int widest = 0;
    for (const QDateTime& date : {QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QDateTime(QDate(2026, 11, 30), QTime(22, 48)),
                                  QDateTime(QDate(2026, 10, 27), QTime(20, 58))}) {
        widest = std::max(widest, metrics.horizontalAdvance(locale.toString(date, QLocale::ShortFormat)));
    }
    return widest;
}

void fitNow(QFileDialog& dialog)
{
    // The sidebar as wide as its places' names ("Ordinateur"), taking the room from the file list.
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (sidebar && splitter) {
        const int chrome = sidebar->width() - sidebar->viewport()->width();
        const int wanted = sidebar->sizeHintForColumn(0) + std::max(chrome, 2 * sidebar->frameWidth());
        QList<int> sizes = splitter->sizes();
        // Room the chooser gains goes to the file list, not the sidebar.
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
        if (sizes.size() >= 2 && sizes[0] < wanted) {
            sizes[1] = std::max(0, sizes[1] - (wanted - sizes[0]));
            sizes[0] = wanted;
            splitter->setSizes(sizes);
        }
    }
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree) return;
    QHeaderView* header = tree->header();
    // An item's text stands inside the focus frame's margin, plus a point, on either side.
    const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    for (int column = 0; column < header->count(); ++column) {
        int wanted = header->sectionSizeHint(column);
        if (column == dateColumn) wanted = std::max(wanted, widestDate(tree->fontMetrics()) + 2 * margin);
        if (header->sectionSize(column) < wanted) header->resizeSection(column, wanted);
    }
    // The chooser grows, as far as its screen allows, so that its list shows every column whole.
    // (Its layout shares what it gains among its parts: it is asked again.)
    if (!dialog.isVisible()) return;
    const int widest = dialog.screen() ? dialog.screen()->availableGeometry().width() : QWIDGETSIZE_MAX;
    // The folder's items come in after it is shown, with a scroll bar beside them.
    const int scrollBar = tree->verticalScrollBar()->isVisible()
                              ? 0
                              : tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    for (int round = 0; round < 4; ++round) {
        const int lack = header->length() + scrollBar - tree->viewport()->width();
        if (lack <= 0 || dialog.width() >= widest) break;
        dialog.resize(std::min(dialog.width() + lack, widest), dialog.height());
        if (dialog.layout()) dialog.layout()->activate();
    }
}

// Fits the chooser again each time it is shown, once its layout has given its parts their widths.
class FitWhenShown : public QObject {
public:
    explicit FitWhenShown(QFileDialog* dialog) : QObject(dialog), dialog_(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == dialog_ && event->type() == QEvent::Show) fitNow(*dialog_);
        return false;
    }

private:
    QFileDialog* dialog_;
};

} // namespace

void FileChooserColumns::fit(QFileDialog& dialog)
{
    fitNow(dialog);
    dialog.installEventFilter(new FitWhenShown(&dialog));
}

} // namespace Pelloran
