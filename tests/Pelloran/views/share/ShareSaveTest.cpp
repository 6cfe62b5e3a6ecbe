#include "../kit/ChooserAnswers.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/share/SharePanel.h"

#include "TestSupport/TestSupport.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

using namespace Pelloran;
namespace fs = std::filesystem;

namespace {

// The longest volume name of a drive a person named with quotes, commas and a semicolon.
const std::string quotedName = "Work; Backup, 2026 \"offsite\" copy of everything important from the studio";

ShareItem reportItem(std::vector<ShareFormat> formats)
{
    ShareItem item;
    item.title = "Health report";
    item.what = "Health Report";
    item.driveName = quotedName;
    item.date = Support::Date{} + std::chrono::seconds(1'797'508'800); // 2026-12-17, noon UTC
    item.formats = std::move(formats);
    item.make = [](const ShareOptions& options) -> std::optional<std::string> {
        return "made as " + std::string(rawValue(options.format));
    };
    return item;
}

// The share panel as the application has it, the Share folder a test's own.
ShareActions hostActionsMakingIn(const fs::path& made)
{
    ShareActions actions = ShareActions::host();
    actions.folder = [made]() -> Support::Result<fs::path, ShareFiles::Failure> { return made; };
    return actions;
}

// The files of a folder and what they hold.
std::map<std::string, std::string> filesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path().filename().string()] = TestSupport::readFile(entry.path());
    }
    return files;
}

// The chooser's Save button, pressed.
void pressSave(QFileDialog& chooser)
{
    auto* buttons = chooser.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Save), nullptr);
    buttons->button(QDialogButtonBox::Save)->click();
}

// The text without the marks and isolates that set its direction and its names' apart.
QString withoutDirectionMarks(QString text)
{
    for (const char16_t mark : {u'\u200E', u'\u200F', u'\u2066', u'\u2067', u'\u2068', u'\u2069'}) text.remove(QChar(mark));
    return text;
}

// The direction Qt lays out each line of a text in when it takes it from the text (a message box's label).
std::vector<Qt::LayoutDirection> lineDirections(const QString& text)
{
    QTextDocument document;
    document.setPlainText(text);
    std::vector<Qt::LayoutDirection> directions;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) directions.push_back(block.textDirection());
    return directions;
}

void typeName(QFileDialog& chooser, const QString& name)
{
    auto* field = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(name);
}

} // namespace

// A drive whose name holds quotes: Save PDF… then Save JSON…, each saved
// under the name the chooser suggests, write two files, each with its
// extension, and the second asks to replace nothing. The name the chooser
// suggests is saved as it reads: Qt's chooser takes text in quotes as a list
// of files.
TEST(ShareSave, EachFormatIsSavedAsAFileOfItsOwnUnderTheSuggestedName)
{
    const TestSupport::TemporaryFolder folder;
    const fs::path made = folder.path() / "made";
    const fs::path saved = folder.path() / "saved";
    fs::create_directories(made);
    fs::create_directories(saved);
    const auto options = std::make_shared<ShareOptions>();
    SharePanel panel(reportItem({ShareFormat::pdf, ShareFormat::json}), options, false, ColorScheme::light,
                     hostActionsMakingIn(made));
    std::vector<std::string> questions;
    std::vector<QString> suggested;
    for (const ShareFormat format : {ShareFormat::pdf, ShareFormat::json}) {
        options->format = format;
        ChooserAnswers::answer([&] { panel.save(); },
                               [&](QFileDialog& chooser) {
                                   chooser.setDirectory(QString::fromStdString(saved.string()));
                                   suggested.push_back(chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text());
                                   pressSave(chooser);
                               },
                               &questions);
        EXPECT_EQ(panel.problem(), std::nullopt);
    }
    EXPECT_TRUE(questions.empty()) << "the chooser asked: " << questions.front();
    ASSERT_EQ(suggested.size(), 2u);
    const std::string stem = "Pelloran Health Report – Work; Backup, 2026 'offsite' copy of everything important from the studio – 2026-12-17";
    EXPECT_EQ(suggested[0].toStdString(), stem + ".pdf");
    EXPECT_EQ(filesIn(saved), (std::map<std::string, std::string>{{stem + ".pdf", "made as pdf"}, {stem + ".json", "made as json"}}));
}

// A name typed without its format's extension is saved with it, before the
// chooser looks for a file of that name to replace; a name that has it, in
// any case, keeps it; a folder's name opens the folder. What the person types
// is one name, cleaned as a suggested name is: double quotes (which Qt's
// chooser reads as a list of files) are kept as single ones, and the
// chooser asks before it replaces the file of the cleaned name.
TEST(ShareSave, ATypedNameIsOneNameWithItsFormatsExtension)
{
    const TestSupport::TemporaryFolder folder;
    const fs::path made = folder.path() / "made";
    const fs::path saved = folder.path() / "saved";
    fs::create_directories(made);
    fs::create_directories(saved / "Archive");
    struct Case {
        ShareFormat format;
        std::vector<QString> typed; // each accepted in turn
        fs::path file;              // what is written, or what the chooser asks to replace
        bool existed = false;       // the file was there: the chooser asks, is answered No, and it stays
    };
    const std::vector<Case> cases{
        {ShareFormat::png, {"sh8test"}, saved / "sh8test.png"},
        {ShareFormat::pdf, {"notes v2.1"}, saved / "notes v2.1.pdf"},
        {ShareFormat::pdf, {"Report.PDF"}, saved / "Report.PDF"},
        {ShareFormat::json, {"Archive", "inside"}, saved / "Archive" / "inside.json"},
        {ShareFormat::json, {"Report \"final\" copy"}, saved / "Report 'final' copy.json"},
        {ShareFormat::pdf, {"\"Quoted\" twice \"here\".pdf"}, saved / "'Quoted' twice 'here'.pdf", true},
    };
    // An earlier save of the typed name without its extension stays as it was.
    TestSupport::writeFile(saved / "sh8test", "an earlier file");
    TestSupport::writeFile(saved / "'Quoted' twice 'here'.pdf", "an earlier file");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        SharePanel panel(reportItem({c.format}), std::make_shared<ShareOptions>(), false, ColorScheme::light,
                         hostActionsMakingIn(made));
        std::vector<std::string> questions;
        ChooserAnswers::answer([&] { panel.save(); },
                               [&](QFileDialog& chooser) {
                                   chooser.setDirectory(QString::fromStdString(saved.string()));
                                   for (const QString& name : c.typed) {
                                       typeName(chooser, name);
                                       pressSave(chooser);
                                       QCoreApplication::processEvents();
                                   }
                               },
                               &questions);
        if (c.existed) {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_NE(questions.front().find(c.file.filename().string()), std::string::npos) << questions.front();
            EXPECT_EQ(TestSupport::readFile(c.file), "an earlier file");
        } else {
            EXPECT_TRUE(questions.empty()) << "the chooser asked: " << questions.front();
            EXPECT_EQ(TestSupport::readFile(c.file), "made as " + std::string(rawValue(c.format)));
        }
    }
    EXPECT_EQ(TestSupport::readFile(saved / "sh8test"), "an earlier file");
    // Nothing else was written: no file named after a quoted part alone.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(saved)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"'Quoted' twice 'here'.pdf", "Archive", "Report 'final' copy.json", "Report.PDF",
                                               "notes v2.1.pdf", "sh8test", "sh8test.png"}));
}

// The save chooser speaks the running language in every word it shows, from
// the application's catalogs: in Hindi and Thai, which Qt has no translation
// for, in Arabic and in German; so does its question whether to replace a
// file, and the question's buttons.
TEST(ShareSave, TheSaveChooserSpeaksTheRunningLanguage)
{
    // The application's look in English again once the languages below are done.
    struct English {
        ~English() { LanguageLook::apply(); }
    } english;
    const TestSupport::TemporaryFolder folder;
    const fs::path made = folder.path() / "made";
    const fs::path saved = folder.path() / "saved";
    fs::create_directories(made);
    fs::create_directories(saved);
    for (const char* locale : {"hi_IN", "th_TH", "ar_EG", "de_DE"}) {
        SCOPED_TRACE(locale);
        const TestSupport::ScopedLocale language(locale);
        LanguageLook::apply();
        const auto ours = [](const char* key) { return text(key); };
        SharePanel panel(reportItem({ShareFormat::pdf}), std::make_shared<ShareOptions>(), false, ColorScheme::light,
                         hostActionsMakingIn(made));
        const std::string name = panel.item().file(ShareOptions{ShareFormat::pdf, false})->name;
        TestSupport::writeFile(saved / name, "saved before");
        std::vector<std::string> questions;
        std::vector<std::string> answers;
        ChooserAnswers::answer([&] { panel.save(); },
                               [&](QFileDialog& chooser) {
                                   EXPECT_EQ(chooser.windowTitle().toStdString(), ours("filedialog.saveTitle"));
                                   EXPECT_EQ(chooser.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text().toStdString(),
                                             ours("filedialog.fileName"));
                                   auto* buttons = chooser.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                                   EXPECT_EQ(buttons->button(QDialogButtonBox::Save)->text().toStdString(), ours("filedialog.save"));
                                   EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), ours("dialog.cancel"));
                                   chooser.setDirectory(QString::fromStdString(saved.string()));
                                   pressSave(chooser);
                               },
                               &questions, &answers);
        std::string question = ours("filedialog.replace");
        question.replace(question.find("%1"), 2, name);
        ASSERT_EQ(questions.size(), 1u);
        const QString asked = QString::fromStdString(questions.front());
        EXPECT_EQ(withoutDirectionMarks(asked).toStdString(), question);
        // Laid out in the language's direction, from the right in Arabic, the file's name a run of its own.
        EXPECT_EQ(lineDirections(asked), std::vector<Qt::LayoutDirection>(static_cast<std::size_t>(asked.count(QLatin1Char('\n')) + 1),
                                                                           std::string(locale) == "ar_EG" ? Qt::RightToLeft : Qt::LeftToRight));
        EXPECT_TRUE(asked.contains(QChar(0x2068) + QString::fromStdString(name) + QChar(0x2069))) << questions.front();
        EXPECT_EQ(answers, (std::vector<std::string>{ours("dialog.yes"), ours("dialog.no")}));
        EXPECT_EQ(TestSupport::readFile(saved / name), "saved before") << "answered No: the file stays";
    }
}
