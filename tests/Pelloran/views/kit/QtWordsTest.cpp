#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/LanguageLook.h"
#include "Pelloran/views/kit/QtWords.h"
#include "Pelloran/views/settingspage/SettingsDialogs.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>

#include <functional>
#include <string>
#include <vector>

using namespace Pelloran;

namespace {

// The direction Qt lays out each line of a text in when it takes it from
// the text: a message box's label, a document, whose first strong letter
// decides, read without passing over isolates.
std::vector<Qt::LayoutDirection> lineDirections(const QString& text)
{
    QTextDocument document;
    document.setPlainText(text);
    std::vector<Qt::LayoutDirection> directions;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty()) directions.push_back(block.textDirection());
    }
    return directions;
}

// Every line of the text as Qt lays it out reads in the language's direction.
void expectReadsIn(const QString& text, Qt::LayoutDirection direction, const std::string& what)
{
    const auto directions = lineDirections(text);
    for (std::size_t line = 0; line < directions.size(); ++line) {
        EXPECT_EQ(directions[line], direction) << what << ", line " << line + 1 << ": «" << text.toStdString() << "»";
    }
}

// The lines of a message box the application shows, read once it is up; it is then closed.
std::vector<QString> messageOf(const std::function<void()>& show)
{
    std::vector<QString> lines;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
                if (auto* label = box->findChild<QLabel*>(QString::fromLatin1(name))) lines.push_back(label->text());
            }
            box->reject();
        }
    });
    watch.start();
    show();
    return lines;
}

} // namespace

// Every text of ours that Qt lays out itself reads in the running language's
// direction, however it begins: the words of its file choosers (each entry of
// the file choosers' catalog that stands for one of Qt's texts, the replace
// question with a Latin file name in it) and a message box of ours, whose
// reason may be the system's English words. A placeholder Qt fills is a run
// of its own, so the name keeps its order. In Arabic from the right, and the
// same table in English from the left.
TEST(QtWords, EveryTextOfOursThatQtLaysOutReadsInTheLanguagesDirection)
{
    struct English {
        ~English() { LanguageLook::apply(); }
    } english;
    const QString name = QStringLiteral("Pelloran Health Report – APPLE SSD AP1024Z – 2026-12-17.pdf");
    for (const char* locale : {"ar_EG", "en_US"}) {
        SCOPED_TRACE(locale);
        const TestSupport::ScopedLocale language(locale);
        LanguageLook::apply();
        const Qt::LayoutDirection direction = std::string(locale) == "ar_EG" ? Qt::RightToLeft : Qt::LeftToRight;
        for (const QtWords::Word& word : QtWords::words()) {
            const std::string what(word.key);
            const QString given = QCoreApplication::translate(std::string(word.context).c_str(), std::string(word.source).c_str());
            if (word.isName) {
                // A name Qt gives something (a new folder) holds no marks.
                EXPECT_EQ(given.toStdString(), text(word.key)) << what;
                continue;
            }
            EXPECT_FALSE(given.isEmpty()) << what;
            // Qt fills its placeholder with a name.
            ASSERT_EQ(given.contains(QStringLiteral("%1")), word.source.find("%1") != std::string_view::npos) << what;
            if (given.contains(QStringLiteral("%1"))) {
                const QString filled = given.arg(name);
                EXPECT_TRUE(filled.contains(QChar(0x2068) + name + QChar(0x2069))) << what << ": «" << filled.toStdString() << "»";
                expectReadsIn(filled, direction, what);
            } else {
                expectReadsIn(given, direction, what);
            }
        }
        // A message box of ours: the readings' export that failed, with the system's reason.
        QWidget window;
        HostSettingsDialogs dialogs(&window);
        const auto lines = messageOf([&] {
            dialogs.alert(QString::fromStdString(text("Couldn't export the readings.")), QStringLiteral("Permission denied"));
        });
        ASSERT_EQ(lines.size(), 2u);
        for (const QString& line : lines) expectReadsIn(line, direction, "the export's alert");
    }
}
