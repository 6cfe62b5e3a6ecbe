#include "Pelloran/views/kit/ReducedMotion.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/share/SharePanel.h"

#include "Pelloran/KeyboardChecks.h"
#include "Pelloran/RenderChecks.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace Pelloran;
namespace fs = std::filesystem;

namespace {

ShareItem jsonItem()
{
    ShareItem item;
    item.title = "Thing";
    item.what = "Thing";
    item.driveName = "Drive";
    item.formats = {ShareFormat::pdf, ShareFormat::json};
    item.make = [](const ShareOptions& options) -> std::optional<std::string> { return std::string(rawValue(options.format)); };
    return item;
}

struct Seen {
    bool panelShownDuringDialog = false;
    QWidget* dialogParent = nullptr;
    ShareActions::Opening opening = ShareActions::Opening::opened;
};

// The person's side: the save dialog is a real modal dialog over the panel,
// which they accept with a place they may not write to.
ShareActions actionsInto(const fs::path& folder, ShareControl*& control, std::shared_ptr<Seen> seen)
{
    ShareActions actions;
    actions.chooseSaveTarget = [folder, &control, seen](const ShareFile&, QWidget* over) -> std::optional<fs::path> {
        QDialog dialog(over ? over->window() : nullptr); // stands for the save dialog: a modal window of its own
        QTimer answer;
        answer.setSingleShot(true);
        QObject::connect(&answer, &QTimer::timeout, &dialog, [&dialog, &control, seen] {
            seen->dialogParent = dialog.parentWidget();
            seen->panelShownDuringDialog = control->popup() && control->popup()->isVisible();
            dialog.accept();
        });
        answer.start(10);
        dialog.exec();
        // A "folder" that is a file: nothing can be written inside it, whoever runs the test.
        std::ofstream(folder / "a file") << "not a folder";
        return folder / "a file" / "saved.json";
    };
    actions.copy = [](const ShareFile&, const fs::path&) { return true; };
    actions.open = [seen](const ShareFile&, const fs::path&) { return seen->opening; };
    actions.folder = [folder]() -> Support::Result<fs::path, ShareFiles::Failure> { return folder; };
    actions.now = [] { return Support::Date{} + std::chrono::seconds(1'800'000'000); };
    return actions;
}

TextBlock* problemLabel(ShareControl& control) { return dynamic_cast<TextBlock*>(control.panel()->findChild<QWidget*>("problem")); }

void press(QWidget& widget, QPoint at)
{
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &up);
}

} // namespace

// None of the panel's actions closes it: after a save through the save
// dialog it is still open and says what went wrong, its new row inside it.
TEST(ShareControl, ThePanelStaysOpenThroughItsSaveDialogAndShowsAFailure)
{
    TestSupport::TemporaryFolder folder;
    auto seen = std::make_shared<Seen>();
    QWidget window;
    window.resize(700, 500);
    ShareControl* control = nullptr;
    control = new ShareControl(jsonItem, "Share…", ColorScheme::light, actionsInto(folder.path(), control, seen), &window);
    control->move(40, 40);
    window.show();
    QCoreApplication::processEvents();

    control->button()->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(control->popup() && control->popup()->isVisible());
    const int heightBefore = control->popup()->height();
    control->panel()->saveButton()->click();
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();

    EXPECT_TRUE(seen->panelShownDuringDialog) << "the panel closed when the save dialog came up";
    EXPECT_EQ(seen->dialogParent, control->popup()) << "the save dialog stands over the panel";
    ASSERT_TRUE(control->popup()->isVisible()) << "the panel closed after the save";
    ASSERT_TRUE(control->panel()->problem());
    EXPECT_EQ(control->panel()->problem()->rfind("Pelloran couldn’t save it there: ", 0), 0u) << *control->panel()->problem();
    TextBlock* label = problemLabel(*control);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisibleTo(control->popup()));
    EXPECT_GT(control->popup()->height(), heightBefore) << "the panel grows to hold the message";
    const QRect inPopup(label->mapTo(control->popup(), QPoint(0, 0)), label->size());
    EXPECT_TRUE(control->popup()->rect().contains(inPopup)) << "the message is cut off";

    // Open, when no application takes the file's type, says so and how to go on.
    seen->opening = ShareActions::Opening::noApplication;
    control->panel()->open();
    EXPECT_EQ(control->panel()->problem(), "No application here opens PDF files. Use Save…");
    seen->opening = ShareActions::Opening::failed;
    control->panel()->open();
    EXPECT_EQ(control->panel()->problem(), "Pelloran couldn’t open it. Try again.");

    // Escape closes it; so does a click elsewhere in the application, and the button toggles it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(control->panel(), &escape);
    EXPECT_FALSE(control->popup()->isVisible());
    control->button()->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(control->popup()->isVisible());
    press(*control->panel(), QPoint(5, 5));
    EXPECT_TRUE(control->popup()->isVisible()) << "a click inside keeps it";
    press(window, QPoint(600, 450));
    EXPECT_FALSE(control->popup()->isVisible()) << "a click elsewhere closes it";
    control->button()->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(control->popup()->isVisible());
    control->button()->click();
    EXPECT_FALSE(control->popup()->isVisible());
}

// A page may make its Share button anew while the save dialog is up (the
// overview's rows follow the drive's refreshes): the chosen place is still
// written, and the panel's window goes once the dialog is answered.
TEST(ShareControl, AButtonRemovedWhileItsSaveDialogIsUpStillSaves)
{
    TestSupport::TemporaryFolder folder;
    QWidget window;
    window.resize(700, 500);
    ShareControl* control = nullptr;
    ShareActions actions;
    actions.chooseSaveTarget = [&](const ShareFile&, QWidget* over) -> std::optional<fs::path> {
        QDialog dialog(over ? over->window() : nullptr);
        QTimer::singleShot(10, &dialog, [&] {
            delete control; // the page's rebuild
            control = nullptr;
            dialog.accept();
        });
        dialog.exec();
        return folder.path() / "chosen.json";
    };
    actions.copy = [](const ShareFile&, const fs::path&) { return true; };
    actions.open = [](const ShareFile&, const fs::path&) { return ShareActions::Opening::opened; };
    actions.folder = [&folder]() -> Support::Result<fs::path, ShareFiles::Failure> { return folder.path() / "made"; };
    actions.now = [] { return Support::Date{} + std::chrono::seconds(1'800'000'000); };
    fs::create_directories(folder.path() / "made");
    control = new ShareControl(jsonItem, "Share…", ColorScheme::light, actions, &window);
    window.show();
    control->showPanel();
    const QPointer<QWidget> popup = control->popup();
    ASSERT_TRUE(popup);
    control->panel()->saveButton()->click();
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    EXPECT_EQ(control, nullptr);
    EXPECT_TRUE(fs::exists(folder.path() / "chosen.json")) << "the chosen place was not written";
    EXPECT_FALSE(popup) << "the panel's window outlived its button";
}

// The keyboard alone shares a PDF: Tab reaches the Share button and Space
// opens the panel; in it Tab reaches the format, whose ring shows, an arrow
// chooses PDF and the focus stays on the format as the panel follows the
// choice; Tab then reaches "Save PDF…", and Space saves the PDF where the
// person chose. In Arabic the arrow that chooses PDF is the left one.
TEST(ShareControl, TheKeyboardAloneChoosesPDFAndSavesIt)
{
    const ScopedReducedMotion still(true);
    for (const char* locale : {"en_US", "ar_EG"}) {
        SCOPED_TRACE(locale);
        const bool arabic = std::string(locale) == "ar_EG";
        const TestSupport::ScopedLocale language(locale);
        const RenderChecks::ScopedLayoutDirection direction(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        TestSupport::TemporaryFolder folder;
        fs::create_directories(folder.path() / "made");
        std::vector<std::string> asked;
        ShareActions actions;
        actions.chooseSaveTarget = [&](const ShareFile& file, QWidget*) -> std::optional<fs::path> {
            asked.push_back(file.name);
            return folder.path() / "chosen.pdf";
        };
        actions.copy = [](const ShareFile&, const fs::path&) { return true; };
        actions.open = [](const ShareFile&, const fs::path&) { return ShareActions::Opening::opened; };
        actions.folder = [&folder]() -> Support::Result<fs::path, ShareFiles::Failure> { return folder.path() / "made"; };
        actions.now = [] { return Support::Date{} + std::chrono::seconds(1'800'000'000); };
        const auto imageOrPDF = [] {
            ShareItem item = jsonItem();
            item.formats = {ShareFormat::png, ShareFormat::pdf};
            return item;
        };
        QWidget window;
        window.resize(700, 500);
        auto* control = new ShareControl(imageOrPDF, "Share…", ColorScheme::light, actions, &window);
        control->move(40, 40);
        KeyboardChecks::showActive(window);

        ASSERT_TRUE(KeyboardChecks::tabTo(*control->button()));
        KeyboardChecks::press(Qt::Key_Space);
        ASSERT_TRUE(control->popup() && control->popup()->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowActive(control->popup()));
        const auto format = [&control] { return control->panel()->findChild<QWidget*>("formatChoice"); };
        ASSERT_NE(format(), nullptr);
        ASSERT_TRUE(KeyboardChecks::tabTo(*format())) << "Tab never reaches the format";
        const auto ring = KeyboardChecks::ringOfFocused(*format());
        EXPECT_TRUE(ring.whole()) << ring.describe();

        KeyboardChecks::press(arabic ? Qt::Key_Left : Qt::Key_Right);
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), format()) << "the focus left the format as PDF was chosen";
        EXPECT_TRUE(KeyboardChecks::ringOfFocused(*format()).whole());
        StyledButton* save = control->panel()->saveButton();
        EXPECT_EQ(save->content().title, QString::fromStdString(Pelloran::text("Save PDF…")));
        ASSERT_TRUE(KeyboardChecks::tabTo(*save));
        KeyboardChecks::press(Qt::Key_Space);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked.front().ends_with(".pdf")) << asked.front();
        std::ifstream saved(folder.path() / "chosen.pdf");
        std::string written;
        std::getline(saved, written);
        EXPECT_EQ(written, "pdf");
    }
}

// The panel opens 6 below its button, or above it where the screen ends,
// and is moved sideways to lie on the screen.
TEST(ShareControl, ThePanelIsPlacedOnTheScreen)
{
    const QRect screen(0, 0, 1440, 900);
    const QSize panel(376, 300);
    struct Case {
        const char* name;
        QRect button;
        QPoint at;
    };
    const std::vector<Case> cases{
        {"room below", QRect(100, 100, 120, 30), QPoint(100, 136)},
        {"near the bottom: above", QRect(100, 800, 120, 30), QPoint(100, 494)},
        {"near the right edge", QRect(1300, 100, 120, 30), QPoint(1064, 136)},
        {"left of the screen", QRect(-50, 100, 120, 30), QPoint(0, 136)},
        {"no room above or below", QRect(100, 250, 120, 400), QPoint(100, 600)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShareControl::popupPosition(c.button, panel, screen), c.at) << c.name;
    }
    EXPECT_EQ(ShareControl::popupPosition(QRect(100, 100, 120, 30), panel, QRect(1440, 0, 1920, 1080)), QPoint(1440, 136))
        << "a second screen to the right";
}
