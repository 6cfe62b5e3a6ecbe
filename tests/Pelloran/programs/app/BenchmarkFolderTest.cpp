#include "AppFixture.h"

#include "Pelloran/rules/benchmark/BenchmarkFolders.h"
#include "Pelloran/rules/benchmark/BenchmarkLinks.h"
#include "Pelloran/rules/benchmark/BenchmarkModel.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtWidgets/QAbstractButton>
#include <QtGui/QAbstractFileIconProvider>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Pelloran;
using namespace AppTesting;
namespace fs = std::filesystem;

namespace {

QFileDialog* shownFolderDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// Anything the benchmark would leave in a folder: its hidden test file.
bool holdsTestFile(const fs::path& folder)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().starts_with(".pelloran-benchmark-")) return true;
    }
    return false;
}

} // namespace

// A later launch hands over a benchmark link ("pelloran://benchmark?id=…",
// the widget's button) and brings the window forward, which the desktop may
// leave inactive. "Run benchmark" then shows the folder chooser over the
// main window, raised and active, with the chooser's own words; nothing is
// written until a folder is accepted.
TEST(BenchmarkFolder, TheChooserShowsOverTheMainWindowAfterASecondLaunch)
{
    App app;
    app.window->show();
    settle();
    const auto drive = app.store->selectedDrive();
    ASSERT_TRUE(drive && drive->mountPoint);
    // The second launch: the link, and the window shown but not made active.
    BenchmarkLinks::shared().setRequest(BenchmarkLinks::Request{drive->listKey(), app.world.clock.now()});
    QApplication::setActiveWindow(nullptr);
    settle();
    OverviewPage* page = app.overview();
    ASSERT_NE(page, nullptr);
    const auto model = page->benchmark();
    ASSERT_EQ(model->phase(), BenchmarkModel::Phase::confirm()) << "the link offers the benchmark";
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    // Where this computer's chooser opens for the drive's volume: its mount
    // point when this user may write there, else a folder of theirs on it.
    const fs::path opens = HostBenchmarkFolders().startFolder(*drive->mountPoint);
    TestSupport::TemporaryFolder elsewhere;
    for (const bool accept : {false, true}) {
        auto* run = dynamic_cast<QAbstractButton*>(page->findChild<QWidget*>("run"));
        ASSERT_NE(run, nullptr);
        run->click();
        settle();
        QFileDialog* dialog = shownFolderDialog();
        ASSERT_NE(dialog, nullptr) << "no folder chooser on screen";
        EXPECT_EQ(dialog->parentWidget(), app.window.get()) << "shown over the main window";
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(QApplication::activeWindow(), dialog) << "raised and active, ready for the keyboard";
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept).toStdString(), "Benchmark Here");
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), opens);
        EXPECT_EQ(model->phase(), BenchmarkModel::Phase::confirm()) << "nothing starts while the chooser is open";
        if (!accept) {
            dialog->reject();
            settle();
            EXPECT_EQ(model->phase(), BenchmarkModel::Phase::idle()) << "cancelled: back as before the offer";
            model->offer(*drive);
            settle();
            continue;
        }
        // A folder that is not on the drive: the run is refused before anything is written.
        dialog->setDirectory(QString::fromStdString(elsewhere.path().string()));
        dialog->selectFile(QString::fromStdString(elsewhere.path().string()));
        static_cast<QDialog*>(dialog)->accept(); // as the Benchmark Here button does
        settle();
        EXPECT_EQ(model->phase().kind, BenchmarkModel::Phase::Case::failed);
        EXPECT_FALSE(holdsTestFile(elsewhere.path()));
    }
}

// The chooser speaks the running language in every word Qt draws for it,
// from the application's catalogs: in Arabic, whose Qt translation lacks
// some ("Folder") and words Cancel as a bare imperative, and in Hindi and
// Thai, which Qt has no translation for. Its buttons are as wide as their
// words, and its columns as their headers ("Modifié le", "Modificado"). (What
// its rows say, in the system's date format, is FileChoosers' to check.)
TEST(BenchmarkFolder, TheChooserSpeaksTheRunningLanguage)
{
    // The application's look in English again once the languages below are done.
    struct English {
        ~English() { LanguageLook::apply(); }
    } english;
    for (const char* locale : {"ar_EG", "hi_IN", "th_TH", "de_DE", "fr_FR", "es_ES"}) {
        SCOPED_TRACE(locale);
        const TestSupport::ScopedLocale language(locale);
        LanguageLook::apply();
        const auto ours = [](const char* key) { return QString::fromStdString(text(key)); };
        ASSERT_NE(ours("dialog.cancel"), QStringLiteral("Cancel"));

        App app;
        app.window->show();
        settle();
        const auto drive = app.store->selectedDrive();
        ASSERT_TRUE(drive && drive->mountPoint);
        OverviewPage* page = app.overview();
        ASSERT_NE(page, nullptr);
        page->benchmark()->offer(*drive);
        settle();
        auto* run = dynamic_cast<QAbstractButton*>(page->findChild<QWidget*>("run"));
        ASSERT_NE(run, nullptr);
        run->click();
        settle();
        QFileDialog* dialog = shownFolderDialog();
        ASSERT_NE(dialog, nullptr);

        EXPECT_EQ(dialog->findChild<QLabel*>("lookInLabel")->text(), ours("filedialog.lookIn"));
        EXPECT_EQ(dialog->findChild<QLabel*>("fileNameLabel")->text(), ours("filedialog.folderName"));
        EXPECT_EQ(dialog->findChild<QLabel*>("fileTypeLabel")->text(), ours("filedialog.fileType"));
        EXPECT_EQ(dialog->findChild<QComboBox*>("fileTypeCombo")->itemText(0), ours("filedialog.folders"));
        auto* tree = dialog->findChild<QTreeView*>("treeView");
        ASSERT_NE(tree, nullptr);
        std::vector<QString> headers;
        for (int column = 0; column < 4; ++column) headers.push_back(tree->model()->headerData(column, Qt::Horizontal).toString());
        EXPECT_EQ(headers, (std::vector<QString>{ours("filedialog.name"), ours("filedialog.size"), ours("filedialog.kind"),
                                                 ours("filedialog.modified")}));
        QHeaderView* header = tree->header();
        for (int column = 0; column < 4; ++column) {
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << headers[static_cast<std::size_t>(column)].toStdString() << " is cut";
        }
        // The sidebar's places ("Ordinateur") are as wide as their names.
        auto* sidebar = dialog->findChild<QListView*>("sidebar");
        ASSERT_NE(sidebar, nullptr);
        EXPECT_GE(sidebar->viewport()->width(), sidebar->sizeHintForColumn(0)) << "a place in the sidebar is cut";
        EXPECT_LE(header->length(), tree->viewport()->width()) << "the list shows every column";
        const TestSupport::TemporaryFolder folder;
        EXPECT_EQ(dialog->iconProvider()->type(QFileInfo(QString::fromStdString(folder.path().string()))),
                  ours("filedialog.folderKind"));

        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_NE(buttons, nullptr);
        QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), ours("dialog.cancel"));
        for (auto* button : buttons->buttons()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString() << " is cut";
        }
        dialog->reject();
        settle();
    }
}
