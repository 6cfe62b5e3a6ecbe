#include "Pelloran/views/kit/QtWords.h"

#include "Pelloran/rules/catalog/PelloranText.h"

#include <array>

namespace Pelloran {

namespace {

struct Word {
    std::string_view context;
    std::string_view source; // as Qt writes it, with its mnemonic
    std::string_view key;
};

// Qt 6's own texts: the standard buttons come from the platform theme, the
// chooser's labels and menu from QFileDialog, its columns and sidebar from
// QFileSystemModel, an item's kind from the icon provider.
constexpr std::array<Word, 30> words{{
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
    {"QFileDialog", "New Folder", "filedialog.newFolder"},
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

} // namespace

std::optional<std::string_view> QtWords::key(std::string_view context, std::string_view sourceText)
{
    for (const Word& word : words) {
        if (word.context == context && word.source == sourceText) return word.key;
    }
    return std::nullopt;
}

QString QtWords::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!context || !sourceText) return {};
    const auto found = key(context, sourceText);
    if (!found) return {};
    return QString::fromStdString(text(*found));
}

} // namespace Pelloran
