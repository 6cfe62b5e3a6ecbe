#include "Pelloran/views/kit/FileChooserColumns.h"

#include "Pelloran/views/kit/FileChooserKinds.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QDateTime>
#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtGui/QFileSystemModel>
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

// The file list's columns after the name (QFileSystemModel): size, kind, and the date each item was last changed.
constexpr int firstDetailColumn = 1;
constexpr int dateColumn = 3;

// A date as the list writes it, before any row is there: the system locale's
// short date and time, as QFileSystemModel writes it, with two-digit days,
// months and hours. The rows the folder holds widen the column further.
int sampleDateWidth(const QFontMetrics& metrics)
{
    const QLocale locale = QLocale::system();
    int widest = 0;
    for (const QDateTime& date : {QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QDateTime(QDate(2026, 11, 30), QTime(10, 48)),
                                  QDateTime(QDate(2026, 10, 27), QTime(0, 58))}) {
        widest = std::max(widest, metrics.horizontalAdvance(locale.toString(date, QLocale::ShortFormat)));
    }
    return widest;
}

// The room an item's text takes in the list: the text, and the focus frame's
// margin plus a point on either side, where the list's items draw it.
int textRoom(const QTreeView& tree, int textWidth)
{
    return textWidth + 2 * (tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1);
}

// Widens a column to `wanted`; a column is never narrowed.
void widen(QHeaderView& header, int column, int wanted)
{
    if (column < header.count() && header.sectionSize(column) < wanted) header.resizeSection(column, wanted);
}

// The chooser grows, as far as its screen allows, so that its list shows every column whole.
// (Its layout shares what it gains among its parts: it is asked again.)
void growToShowColumns(QFileDialog& dialog, QTreeView& tree)
{
    if (!dialog.isVisible()) return;
    const int widest = dialog.screen() ? dialog.screen()->availableGeometry().width() : QWIDGETSIZE_MAX;
    // The folder's items come in after it is shown, with a scroll bar beside them.
    const int scrollBar = tree.verticalScrollBar()->isVisible()
                              ? 0
                              : tree.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &tree);
    for (int round = 0; round < 4; ++round) {
        const int lack = tree.header()->length() + scrollBar - tree.viewport()->width();
        if (lack <= 0 || dialog.width() >= widest) break;
        dialog.resize(std::min(dialog.width() + lack, widest), dialog.height());
        if (dialog.layout()) dialog.layout()->activate();
    }
}

// Widens the size, kind and date columns to what the list draws for the rows
// of the folder it shows: each row's text as the list's own items measure it
// (the room they lay it out in, whole, with its margins), so no row's text is
// cut. A name may be elided (at its middle, as the list does); what the list
// says of it may not.
void fitRows(QFileDialog& dialog, QTreeView& tree)
{
    if (!tree.model()) return;
    QHeaderView& header = *tree.header();
    for (int column = firstDetailColumn; column < header.count(); ++column) {
        if (header.isSectionHidden(column)) continue;
        // The list's own measure of its rows and header; what it takes back is given again.
        const int before = header.sectionSize(column);
        tree.resizeColumnToContents(column);
        widen(header, column, before);
    }
    growToShowColumns(dialog, tree);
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
    // Each column as wide as its header ("Modifié le"), the date column as a
    // date before the folder's rows come in.
    for (int column = 0; column < header->count(); ++column) widen(*header, column, header->sectionSizeHint(column));
    widen(*header, dateColumn, textRoom(*tree, sampleDateWidth(tree->fontMetrics())));
    fitRows(dialog, *tree);
}

// Fits the chooser each time it is shown, once its layout has given its
// parts their widths, and again whenever the folder it shows gains rows or
// what a row says changes: the list fills in from a thread of its own, sizes
// and kinds after names, a row at a time, and a file that changes while the
// chooser is up reads longer. Each change asks for one fit, made once the
// changes of the moment are in.
class FitWhenShown : public QObject {
public:
    explicit FitWhenShown(QFileDialog* dialog) : QObject(dialog), dialog_(dialog) {}

    void followRows()
    {
        auto* tree = dialog_->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!tree || !tree->model()) return;
        list_ = tree;
        QAbstractItemModel* model = tree->model();
        QObject::connect(model, &QAbstractItemModel::rowsInserted, this, [this] { ask(); });
        QObject::connect(model, &QAbstractItemModel::dataChanged, this, [this] { ask(); });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, this, [this] { ask(); });
        QObject::connect(model, &QAbstractItemModel::modelReset, this, [this] { ask(); });
        // Another folder: its rows, which may be there already, once the list shows it.
        if (auto* files = qobject_cast<QFileSystemModel*>(model)) {
            QObject::connect(files, &QFileSystemModel::rootPathChanged, this, [this] { ask(); });
            QObject::connect(files, &QFileSystemModel::directoryLoaded, this, [this] { ask(); });
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == dialog_ && event->type() == QEvent::Show) fitNow(*dialog_);
        return false;
    }

private:
    void ask()
    {
        if (asked_) return;
        asked_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                asked_ = false;
                if (list_) fitRows(*dialog_, *list_);
            },
            Qt::QueuedConnection);
    }

    QFileDialog* dialog_;
    QPointer<QTreeView> list_;
    bool asked_ = false;
};

} // namespace

void FileChooserColumns::fit(QFileDialog& dialog)
{
    // The kinds the list gives are ours, in the running language, before they are measured.
    FileChooserKinds::name(dialog);
    fitNow(dialog);
    auto* fitting = new FitWhenShown(&dialog);
    fitting->followRows();
    dialog.installEventFilter(fitting);
}

} // namespace Pelloran
