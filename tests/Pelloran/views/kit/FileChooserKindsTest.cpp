#include "ChooserAnswers.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/kit/SaveChooser.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QtWidgets/QTreeView>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace Pelloran;
namespace fs = std::filesystem;

// The save choosers' Kind column names the files Pelloran saves (PDF, JSON,
// PNG, CSV) in the running language, from our catalogs, as it names a
// folder: in all ten languages, Thai and Hindi included, for which the
// system's own descriptions of file types have no words.
TEST(FileChooser, TheKindsOfTheFilesPelloranSavesReadInTheRunningLanguage)
{
    // The application's look in English again afterwards.
    struct English {
        ~English() { LanguageLook::apply(); }
    } english;
    const TestSupport::TemporaryFolder folder;
    fs::create_directory(folder.path() / "Reports");
    struct Type {
        const char* name;
        const char* extension;
        const char* kind;
    };
    const std::vector<Type> types{{"PDF", "pdf", "filedialog.pdfKind"},
                                  {"JSON", "json", "filedialog.jsonKind"},
                                  {"PNG", "png", "filedialog.pngKind"},
                                  {"CSV", "csv", "filedialog.csvKind"}};
    for (const Type& type : types) TestSupport::writeFile(folder.path() / (std::string("Saved.") + type.extension), "x");
    const QString shown = QString::fromStdString(folder.path().string());
    for (const char* locale : {"en_US", "de_DE", "fr_FR", "es_ES", "hi_IN", "th_TH", "ja_JP", "ko_KR", "zh_Hans_CN", "ar_EG"}) {
        SCOPED_TRACE(locale);
        const TestSupport::ScopedLocale language(locale);
        LanguageLook::apply();
        for (const Type& type : types) {
            SCOPED_TRACE(type.name);
            SaveChooser chooser(nullptr, {QStringLiteral("Saved"), QString::fromLatin1(type.name), QString::fromLatin1(type.extension), shown});
            chooser.setAttribute(Qt::WA_DontShowOnScreen);
            chooser.show();
            ASSERT_TRUE(ChooserAnswers::openFolder(chooser, shown, 2)) << "the folder's rows did not come in";
            auto* list = chooser.findChild<QTreeView*>(QStringLiteral("treeView"));
            const QModelIndex root = list->rootIndex();
            std::map<std::string, std::string> kinds;
            for (int row = 0; row < list->model()->rowCount(root); ++row) {
                kinds[list->model()->index(row, 0, root).data().toString().toStdString()] =
                    list->model()->index(row, 2, root).data().toString().toStdString();
            }
            EXPECT_EQ(kinds, (std::map<std::string, std::string>{{std::string("Saved.") + type.extension, text(type.kind)},
                                                                 {"Reports", text("filedialog.folderKind")}}));
            chooser.hide();
        }
    }
}
