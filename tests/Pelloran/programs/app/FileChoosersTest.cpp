#include "AppFixture.h"
#include "../../views/kit/ChooserAnswers.h"

#include "Pelloran/programs/snapshots/TextRunRecorder.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/settingspage/SettingsDialogs.h"
#include "Pelloran/views/share/SharePanel.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QLocale>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Pelloran;
using namespace AppTesting;
namespace fs = std::filesystem;

namespace {

// Names the application's locale in a child process that runs the choosers in a system locale of its own.
constexpr std::string_view childLocale = "PELLORAN_TEST_CHOOSER_LOCALE";

} // namespace

// Every file chooser of the application (the benchmark's folder chooser,
// Save image…, Save PDF…, Save JSON… and Export CSV) shows each row of the
// folder it opens whole: the size, kind and date the list draws for it, in
// the system's own language and date format, which Qt reads once at the
// start of a program, also when rows come in or change while it is up. The
// check runs its cases in child processes of this program, each in a system
// locale: the plain C.UTF-8 of many desktops (a date with the month's name
// and seconds), English (a 12-hour clock), Japanese, Thai and Arabic (Arabic
// digits and right-to-left). The application speaks English in C.UTF-8.
TEST(FileChoosers, EachChooserShowsItsRowsWholeInEverySystemLocale)
{
    std::array<char, 4096> self{};
    const auto length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(length, 0);
    struct Locale {
        const char* system;
        const char* application;
    };
    for (const Locale locale : {Locale{"C.UTF-8", "en_US"}, Locale{"en_US.UTF-8", "en_US"}, Locale{"ja_JP.UTF-8", "ja_JP"},
                                Locale{"th_TH.UTF-8", "th_TH"}, Locale{"ar_EG.UTF-8", "ar_EG"}}) {
        SCOPED_TRACE(locale.system);
        // Qt's choosers keep their columns' widths in the user's settings: a person who never opened one has none.
        const TestSupport::TemporaryFolder settings;
        const std::string command = std::string("LANG=") + locale.system + " LC_ALL= LC_TIME= LANGUAGE= XDG_CONFIG_HOME='" +
                                    settings.path().string() + "' " + std::string(childLocale) + "=" + locale.application + " '" +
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

void date(const fs::path& path, const QDateTime& at)
{
    const timespec when{static_cast<time_t>(at.toSecsSinceEpoch()), 0};
    const std::array<timespec, 2> times{when, when};
    ::utimensat(AT_FDCWD, path.c_str(), times.data(), 0);
}

// Runs events until `done` holds, for at most ten seconds; whether it holds.
bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // What the chooser does with what came in.
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    return done();
}

// A folder as a person's holds them: the kinds of file Pelloran saves and
// folders, changed early and late in the day, on two-digit days and months,
// of differing sizes. Entries come in and change while a chooser shows it.
struct PersonsFolder {
    TestSupport::TemporaryFolder temporary;
    TestSupport::TemporaryFolder staging; // where an entry is made before it moves in, whole
    int folders = 0;
    std::map<std::string, int> files; // by extension

    PersonsFolder()
    {
        add("Archive", 0, QDateTime(QDate(2026, 12, 28), QTime(0, 39, 58)));
        add("Backups", 0, QDateTime(QDate(2026, 11, 30), QTime(23, 59, 59)));
        add("Reports", 0, QDateTime(QDate(2026, 5, 28), QTime(12, 38, 8)));
        add("Pelloran Health Report.pdf", 987'654, QDateTime(QDate(2026, 12, 17), QTime(0, 39)));
        add("Pelloran Disk Health.png", 12'345'678, QDateTime(QDate(2026, 10, 28), QTime(10, 58, 48)));
        add("Pelloran Health Report.json", 48'211, QDateTime(QDate(2026, 9, 29), QTime(11, 59, 59)));
        add("Pelloran readings.csv", 1'234, QDateTime(QDate(2026, 8, 30), QTime(22, 48, 28)));
    }

    // A folder when `bytes` is 0; made aside and moved in, so it comes in with its size and date.
    void add(const std::string& name, std::uintmax_t bytes, const QDateTime& changed)
    {
        const fs::path made = staging.path() / name;
        if (bytes == 0) {
            fs::create_directory(made);
            ++folders;
        } else {
            TestSupport::writeFile(made, "");
            fs::resize_file(made, bytes);
            ++files[fs::path(name).extension().string().substr(1)];
        }
        date(made, changed);
        fs::rename(made, temporary.path() / name);
    }

    // The file replaced by one of another size and date, as a save over it does.
    void change(const std::string& name, std::uintmax_t bytes, const QDateTime& changed)
    {
        const fs::path made = staging.path() / name;
        TestSupport::writeFile(made, "");
        fs::resize_file(made, bytes);
        date(made, changed);
        fs::rename(made, temporary.path() / name);
    }

    QString path() const { return QString::fromStdString(temporary.path().string()); }
};

// A text's letters, in any order: a line the list draws in runs of one
// script and direction each, without the marks that set them apart.
std::u32string letters(const QString& text)
{
    std::u32string kept;
    for (const char32_t letter : text.toUcs4()) {
        if (!QChar::isSpace(letter) && QChar::category(letter) != QChar::Other_Format) kept += letter;
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

// What the list draws for each row of the folder it shows stands whole in
// its column: the size, kind and date the row says, never cut with "…".
void expectDrawnWhole(QTreeView& list, const std::string& when)
{
    SCOPED_TRACE(when);
    const std::vector<TextRuns::Run> runs = TextRuns::recorded(list);
    const QModelIndex shown = list.rootIndex();
    const QPoint viewport = list.viewport()->mapTo(&list, QPoint(0, 0));
    for (int row = 0; row < list.model()->rowCount(shown); ++row) {
        const QString name = list.model()->index(row, 0, shown).data().toString();
        for (int column = 1; column < 4; ++column) {
            const QModelIndex cell = list.model()->index(row, column, shown);
            const QString said = cell.data().toString();
            if (said.isEmpty()) continue; // a folder's size
            const QRect area = list.visualRect(cell);
            ASSERT_TRUE(list.viewport()->rect().contains(area)) << name.toStdString() << ": its row is not in sight";
            QString drawn;
            for (const TextRuns::Run& run : runs) {
                if (area.translated(viewport).contains(run.inView.center().toPoint())) drawn += run.text;
            }
            EXPECT_FALSE(drawn.contains(QChar(0x2026))) << name.toStdString() << ": «" << said.toStdString() << "» is drawn «"
                                                        << drawn.toStdString() << "»";
            EXPECT_EQ(letters(drawn), letters(said)) << name.toStdString() << ": «" << said.toStdString() << "» is drawn «"
                                                     << drawn.toStdString() << "»";
        }
    }
}

// The row of the list named so, when it has come in.
std::optional<int> rowNamed(const QTreeView& list, const QString& name)
{
    const QModelIndex shown = list.rootIndex();
    for (int row = 0; row < list.model()->rowCount(shown); ++row) {
        if (list.model()->index(row, 0, shown).data().toString() == name) return row;
    }
    return std::nullopt;
}

// The row says it was changed then.
bool changedAt(const QTreeView& list, const QString& name, const QDateTime& changed)
{
    const auto row = rowNamed(list, name);
    return row && list.model()->index(*row, 3, list.rootIndex()).data().toString() ==
                      QLocale::system().toString(changed, QLocale::ShortFormat);
}

// Each row of the folder stands whole in the chooser, as it opens and when
// an entry comes in or a file changes while it is up (`extension` names the
// files it lists beside the folders; none for a folder chooser); the chooser
// shows every column, and its buttons and labels hold their words.
void expectRowsWhole(QFileDialog& chooser, PersonsFolder& folder, const std::string& extension, const std::string& name)
{
    SCOPED_TRACE(name);
    const auto rows = [&] { return folder.folders + (extension.empty() ? 0 : folder.files[extension]); };
    ASSERT_TRUE(ChooserAnswers::openFolder(chooser, folder.path(), rows())) << "the folder's rows did not come in";
    auto* list = chooser.findChild<QTreeView*>(QStringLiteral("treeView"));
    expectDrawnWhole(*list, "as it opens");
    EXPECT_LE(list->header()->length(), list->viewport()->width()) << "the list hides a column";

    // An entry comes in, changed late on the last day of a year, and a file is saved over, larger.
    const QDateTime late(QDate(2026, 12, 31), QTime(23, 58, 58));
    const std::string arrival = extension.empty() ? "Later" : "Later report." + extension;
    folder.add(arrival, extension.empty() ? 0 : 123'456'789, late);
    const std::string saved = extension.empty() ? std::string() : "Pelloran saved over." + extension;
    if (!saved.empty()) folder.add(saved, 1'234, QDateTime(QDate(2026, 1, 1), QTime(1, 1, 1)));
    ASSERT_TRUE(waitUntil([&] { return changedAt(*list, QString::fromStdString(arrival), late) &&
                                       (saved.empty() || rowNamed(*list, QString::fromStdString(saved))); }))
        << arrival << " did not come in";
    if (!saved.empty()) {
        folder.change(saved, 987'654'321, late);
        ASSERT_TRUE(waitUntil([&] { return changedAt(*list, QString::fromStdString(saved), late); })) << saved << " did not change";
    }
    EXPECT_EQ(list->model()->rowCount(list->rootIndex()), rows());
    expectDrawnWhole(*list, "after rows came in and changed");
    EXPECT_LE(list->header()->length(), list->viewport()->width()) << "the list hides a column";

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

// The choosers in the system locale this child process was started in.
class ChoosersInASystemLocale : public testing::Test {
public:
    void TestBody() override;
};

// Registered only in a child process the test above starts: the test
// program's own run lists no case it would have to skip.
[[maybe_unused]] const bool childCasesRegistered =
    std::getenv(childLocale.data()) &&
    testing::RegisterTest("FileChoosersInASystemLocale", "EachShowsItsRowsWhole", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> testing::Test* { return new ChoosersInASystemLocale; });

void ChoosersInASystemLocale::TestBody()
{
    struct English {
        ~English() { LanguageLook::apply(); }
    } english;
    const TestSupport::ScopedLocale language(std::getenv(childLocale.data()));
    LanguageLook::apply();
    PersonsFolder folder;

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
        expectRowsWhole(*chooser, folder, std::string(), "the benchmark's folder chooser");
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
                                   expectRowsWhole(chooser, folder, std::string(rawValue(format)), saveLabel(format));
                                   chooser.reject();
                               });
    }
    HostSettingsDialogs settings(&window);
    ChooserAnswers::answer([&] { EXPECT_EQ(settings.chooseExportFile(QStringLiteral("Pelloran readings.csv")), std::nullopt); },
                           [&](QFileDialog& chooser) {
                               expectRowsWhole(chooser, folder, "csv", "Export CSV");
                               chooser.reject();
                           });
}

} // namespace
