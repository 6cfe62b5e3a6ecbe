#include "AppFixture.h"

#include "Pelloran/rules/benchmark/BenchmarkLinks.h"
#include "Pelloran/rules/benchmark/BenchmarkModel.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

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
    BenchmarkLinks::shared().setRequest(BenchmarkLinks::Request{drive->id, app.world.clock.now()});
    QApplication::setActiveWindow(nullptr);
    settle();
    OverviewPage* page = app.overview();
    ASSERT_NE(page, nullptr);
    const auto model = page->benchmark();
    ASSERT_EQ(model->phase(), BenchmarkModel::Phase::confirm()) << "the link offers the benchmark";
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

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
        EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), fs::path(*drive->mountPoint));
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
