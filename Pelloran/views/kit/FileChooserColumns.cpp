#include "Pelloran/views/kit/FileChooserColumns.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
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

} // namespace

void FileChooserColumns::fit(QFileDialog& dialog)
{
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
}

} // namespace Pelloran
