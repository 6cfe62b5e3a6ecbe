#include "Pelloran/views/kit/LanguageLook.h"

#include "Pelloran/RenderChecks.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>

using namespace Pelloran;

namespace {

// Whether the view draws `path` as it is written, left to right: its
// characters in reading order, each at the right of the one before.
bool drawsLeftToRight(QWidget& view, const QString& path)
{
    const auto glyphs = RenderChecks::drawnGlyphs(view);
    for (std::size_t start = 0; start + static_cast<std::size_t>(path.size()) <= glyphs.size(); ++start) {
        bool spelt = true;
        for (qsizetype index = 0; index < path.size() && spelt; ++index) {
            spelt = glyphs[start + static_cast<std::size_t>(index)].character == path[index];
        }
        if (!spelt) continue;
        for (qsizetype index = 1; index < path.size(); ++index) {
            const auto& before = glyphs[start + static_cast<std::size_t>(index) - 1];
            if (!(glyphs[start + static_cast<std::size_t>(index)].centre.x() > before.centre.x())) return false;
        }
        return true;
    }
    return false;
}

} // namespace

// Qt's folder chooser in Arabic is laid out from the right, and the folder
// path in its "Look in" box still reads left to right, as a path reads
// everywhere: "/tmp/…", never "tmp/…/" with its first slash at the far end.
TEST(FileChooser, TheLookInPathReadsLeftToRightInARightToLeftLanguage)
{
    // The application's look in English again afterwards.
    struct English {
        ~English() { LanguageLook::apply(); }
    } english;
    const TestSupport::TemporaryFolder folder;
    const QString path = QDir(QString::fromStdString(folder.path().string())).absolutePath();
    for (const char* locale : {"ar_EG", "en_US"}) {
        SCOPED_TRACE(locale);
        const TestSupport::ScopedLocale language(locale);
        LanguageLook::apply();
        QFileDialog dialog(nullptr, QStringLiteral("Choose"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setDirectory(path);
        dialog.setAttribute(Qt::WA_DontShowOnScreen);
        dialog.show();
        QApplication::processEvents();
        auto* lookIn = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        ASSERT_NE(lookIn, nullptr);
        EXPECT_EQ(lookIn->layoutDirection(), QString(locale) == "ar_EG" ? Qt::RightToLeft : Qt::LeftToRight);
        ASSERT_TRUE(lookIn->currentText().contains(QDir(path).dirName()));
        // The path's first folder with the slashes around it, as the box shows it (the middle may be elided).
        const QString first = path.left(static_cast<int>(path.indexOf(QLatin1Char('/'), 1)) + 1);
        EXPECT_TRUE(drawsLeftToRight(*lookIn, first)) << first.toStdString();
        dialog.hide();
    }
}
