#include "Pelloran/views/kit/QtWords.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Support/TextDirection.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <array>

namespace Pelloran {

namespace {

// Qt 6's own texts: the standard buttons come from the platform theme, the
// chooser's labels and menu from QFileDialog, its columns and sidebar from
// QFileSystemModel, an item's kind from the icon provider.
constexpr std::array<QtWords::Word, 30> table{{
    {"QPlatformTheme", "OK", "dialog.ok"},
    {"QPlatformTheme", "Cancel", "dialog.cancel"},
    {"QPlatformTheme", "&Yes", "dialog.yes"},
    {"QPlatformTheme", "&No", "dialog.no"},
    {"QFileDialog", "Look in:", "filedialog.lookIn"},
    {"QFileDialog", "Directory:", "filedialog.folderName"},
    {"QFileDialog", "File &name:", "filedialog.fileName"},
    {"QFileDialog", "&Save", "filedialog.save"},
    {"QFileDialog", "Save As", "filedialog.saveTitle"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "filedialog.replace"},
    {"QFileDialog", "Files of type:", "filedialog.fileType"},
    {"QFileDialog", "Directories", "filedialog.folders"},
    {"QFileDialog", "Back", "filedialog.back"},
    {"QFileDialog", "Forward", "filedialog.forward"},
    {"QFileDialog", "Parent Directory", "filedialog.parentFolder"},
    {"QFileDialog", "Create New Folder", "filedialog.createFolder"},
    {"QFileDialog", "&New Folder", "filedialog.newFolder"},
    {"QFileDialog", "New Folder", "filedialog.newFolder", true}, // also the new folder's first name
    {"QFileDialog", "List View", "filedialog.listView"},
    {"QFileDialog", "Detail View", "filedialog.detailView"},
    {"QFileDialog", "&Rename", "filedialog.rename"},
    {"QFileDialog", "&Delete", "filedialog.delete"},
    {"QFileDialog", "Show &hidden files", "filedialog.showHidden"},
    {"QFileSystemModel", "Name", "filedialog.name"},
    {"QFileSystemModel", "Size", "filedialog.size"},
    {"QFileSystemModel", "Type", "filedialog.kind"},
    {"QFileSystemModel", "Kind", "filedialog.kind"},
    {"QFileSystemModel", "Date Modified", "filedialog.modified"},
    {"QFileSystemModel", "Computer", "filedialog.computer"},
    {"QAbstractFileIconProvider", "Folder", "filedialog.folderKind"},
}};

// A placeholder Qt fills (%1) set apart as a run of its own direction: a
// file name placed into a sentence keeps its own order, and the line's
// direction is its own words'.
QString withPlaceholdersIsolated(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("(%[0-9]+)"));
    QString isolated = text;
    isolated.replace(placeholder, QStringLiteral("\u2068\\1\u2069"));
    return isolated;
}

// Whether the line's first letter is of that direction, with no isolated or
// embedded run before it: read so, a line opens in its direction whether the
// reader passes over isolates (Qt's text engine) or not (its documents,
// which a message box's label lays out).
bool opensIn(const QString& line, bool rightToLeft)
{
    for (const QChar character : line) {
        switch (character.direction()) {
        case QChar::DirL: return !rightToLeft;
        case QChar::DirR:
        case QChar::DirAL: return rightToLeft;
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirLRE:
        case QChar::DirRLE:
        case QChar::DirLRO:
        case QChar::DirRLO: return false;
        default: break;
        }
    }
    return false;
}

} // namespace

std::span<const QtWords::Word> QtWords::words() { return table; }

std::optional<std::string_view> QtWords::key(std::string_view context, std::string_view sourceText)
{
    for (const Word& word : table) {
        if (word.context == context && word.source == sourceText) return word.key;
    }
    return std::nullopt;
}

QString QtWords::inLanguageDirection(const QString& text)
{
    const bool rightToLeft = Support::TextDirection::textsAreRightToLeft();
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.isEmpty() || opensIn(line, rightToLeft)) continue;
        // A right-to-left line without its language's letters (a system's
        // reason in English) reads as written inside it.
        line = rightToLeft ? Mirror::inParagraph(Qt::RightToLeft, line) : QChar(0x200E) + line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString QtWords::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!context || !sourceText) return {};
    for (const Word& word : table) {
        if (word.context != context || word.source != sourceText) continue;
        const QString ours = QString::fromStdString(text(word.key));
        return word.isName ? ours : inLanguageDirection(withPlaceholdersIsolated(ours));
    }
    return {};
}

} // namespace Pelloran
