#include "AppFixture.h"
#include "../../views/kit/ChooserAnswers.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/settingspage/SettingsDialogs.h"
#include "Pelloran/views/share/SharePanel.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Pelloran;
using namespace AppTesting;
namespace fs = std::filesystem;

// Every file chooser of the application (the benchmark's folder chooser,
// Save image…, Save PDF…, Save JSON… and Export CSV) shows each row of the
// folder it opens whole: the size, kind and date the list gives for it, in
// the system's own language and date format, which Qt reads once at the
// start of a program. The check runs its cases in child processes of this
// program, one in English (a 12-hour clock) and one in Arabic (Arabic digits
// and right-to-left), each in its system locale.
TEST(FileChoosers, EachChooserShowsItsRowsWholeInEnglishAndArabic)
{
    std::array<char, 4096> self{};
    const auto length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(length, 0);
    for (const char* locale : {"en_US", "ar_EG"}) {
        SCOPED_TRACE(locale);
        // Qt's choosers keep their columns' widths in the user's settings: a person who never opened one has none.
        const TestSupport::TemporaryFolder settings;
        const std::string command = std::string("LANG=") + locale + ".UTF-8 LC_ALL= LC_TIME= LANGUAGE= XDG_CONFIG_HOME='" +
                                    settings.path().string() + "' PELLORAN_TEST_CHOOSER_LOCALE=" + locale + " '" +
                                    std::string(self.data(), static_cast<std::size_t>(length)) +
                                    "' --gtest_filter='FileChoosersInASystemLocale.*' 2>&1";
        FILE* child = popen(command.c_str(), "r");
        ASSERT_NE(child, nullptr);
        std::string output;
        std::array<char, 4096> chunk{};
        while (const std::size_t read = std::fread(chunk.data(), 1, chunk.size(), child)) output.append(chunk.data(), read);
        const int status = pclose(child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }
}

namespace {

// A folder as a person's holds them: the kinds of file Pelloran saves and
// folders, changed early and late in the day, on two-digit days and months.
struct PersonsFolder {
    TestSupport::TemporaryFolder temporary;
    int folders = 0;

    static void date(const fs::path& path, const QDateTime& at)
    {
        const timespec when{static_cast<time_t>(at.toSecsSinceEpoch()), 0};
        const std::array<timespec, 2> times{when, when};
        ::utimensat(AT_FDCWD, path.c_str(), times.data(), 0);
    }

    PersonsFolder()
    {
        struct Entry {
            const char* name;
            std::uintmax_t bytes; // a folder when 0
            QDateTime changed;
        };
        const std::vector<Entry> entries{
            {"Archive", 0, QDateTime(QDate(2026, 12, 28), QTime(0, 39, 58))},
            {"Backups", 0, QDateTime(QDate(2026, 11, 30), QTime(23, 59, 59))},
            {"Reports", 0, QDateTime(QDate(2026, 5, 28), QTime(12, 38, 8))},
            {"Pelloran Health Report.pdf", 987'654, QDateTime(QDate(2026, 12, 17), QTime(0, 39))},
            {"Pelloran Disk Health.png", 12'345'678, QDateTime(QDate(2026, 10, 28), QTime(10, 58, 48))},
            {"Pelloran Health Report.json", 48'211, QDateTime(QDate(2026, 9, 29), QTime(11, 59, 59))},
            {"Pelloran readings.csv", 1'234, QDateTime(QDate(2026, 8, 30), QTime(22, 48, 28))},
        };
        for (const Entry& entry : entries) {
            const fs::path path = temporary.path() / entry.name;
            if (entry.bytes == 0) {
                fs::create_directory(path);
                ++folders;
            } else {
                TestSupport::writeFile(path, "");
                fs::resize_file(path, entry.bytes);
            }
            date(path, entry.changed);
        }
    }

    QString path() const { return QString::fromStdString(temporary.path().string()); }
};

// What the chooser's list says of each row stands whole in its column, and
// the chooser shows every column; its buttons and labels hold their words.
void expectRowsWhole(QFileDialog& chooser, const PersonsFolder& folder, int rows, const std::string& name)
{
    SCOPED_TRACE(name);
    ASSERT_TRUE(ChooserAnswers::openFolder(chooser, folder.path(), rows)) << "the folder's rows did not come in";
    auto* list = chooser.findChild<QTreeView*>(QStringLiteral("treeView"));
    QHeaderView* header = list->header();
    // An item's text stands inside the focus frame's margin and a point, on either side.
    const int textMargins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    const QModelIndex shown = list->rootIndex();
    for (int row = 0; row < rows; ++row) {
        for (int column = 1; column < 4; ++column) {
            const QString said = list->model()->index(row, column, shown).data().toString();
            EXPECT_GE(header->sectionSize(column), list->fontMetrics().horizontalAdvance(said) + textMargins)
                << "«" << said.toStdString() << "» is cut";
        }
    }
    EXPECT_LE(header->length(), list->viewport()->width()) << "the list hides a column";
    // Its words stand whole inside its margins, on its leading side as on the other.
    const QMargins edge = chooser.layout()->contentsMargins();
    for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        auto* shownLabel = chooser.findChild<QLabel*>(QString::fromLatin1(label));
        ASSERT_NE(shownLabel, nullptr);
        EXPECT_GE(shownLabel->width(), shownLabel->sizeHint().width()) << shownLabel->text().toStdString() << " is cut";
        const QRect at(shownLabel->mapTo(&chooser, QPoint(0, 0)), shownLabel->size());
        EXPECT_GE(at.left(), edge.left()) << shownLabel->text().toStdString() << " touches the chooser's left edge";
        EXPECT_LE(at.right(), chooser.width() - 1 - edge.right()) << shownLabel->text().toStdString() << " touches the chooser's right edge";
    }
    for (auto* button : chooser.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->buttons()) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString() << " is cut";
    }
}

} // namespace

TEST(FileChoosersInASystemLocale, EachShowsItsRowsWhole)
{
    const char* locale = std::getenv("PELLORAN_TEST_CHOOSER_LOCALE");
    if (!locale) GTEST_SKIP() << "runs in a child process of FileChoosers.EachChooserShowsItsRowsWholeInEnglishAndArabic";
    struct English {
        ~English() { LanguageLook::apply(); }
    } english;
    const TestSupport::ScopedLocale language(locale);
    LanguageLook::apply();
    const PersonsFolder folder;

    // The benchmark's folder chooser, which lists folders only.
    {
        App app;
        app.window->show();
        settle();
        const auto drive = app.store->selectedDrive();
        ASSERT_TRUE(drive);
        OverviewPage* page = app.overview();
        ASSERT_NE(page, nullptr);
        page->benchmark()->offer(*drive);
        settle();
        auto* run = dynamic_cast<QAbstractButton*>(page->findChild<QWidget*>("run"));
        ASSERT_NE(run, nullptr);
        run->click();
        settle();
        QFileDialog* chooser = ChooserAnswers::shownChooser();
        ASSERT_NE(chooser, nullptr);
        expectRowsWhole(*chooser, folder, folder.folders, "the benchmark's folder chooser");
        chooser->reject();
        settle();
    }

    // The share panel's Save… for each format, and the readings' Export CSV.
    QWidget window;
    window.resize(900, 600);
    window.show();
    const ShareActions share = ShareActions::host();
    for (const ShareFormat format : {ShareFormat::png, ShareFormat::pdf, ShareFormat::json}) {
        const ShareFile file{"{}", "Pelloran Health Report – Work – 2026-12-17." + std::string(rawValue(format)), format};
        ChooserAnswers::answer([&] { EXPECT_EQ(share.chooseSaveTarget(file, &window), std::nullopt); },
                               [&](QFileDialog& chooser) {
                                   // Each lists the folders and its own type's files.
                                   expectRowsWhole(chooser, folder, folder.folders + 1, saveLabel(format));
                                   chooser.reject();
                               });
    }
    HostSettingsDialogs settings(&window);
    ChooserAnswers::answer([&] { EXPECT_EQ(settings.chooseExportFile(QStringLiteral("Pelloran readings.csv")), std::nullopt); },
                           [&](QFileDialog& chooser) {
                               expectRowsWhole(chooser, folder, folder.folders + 1, "Export CSV");
                               chooser.reject();
                           });
}
