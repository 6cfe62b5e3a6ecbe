#pragma once

#include "Pelloran/views/kit/ColorScheme.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/share/ShareItem.h"
#include "Pelloran/rules/sharemodel/ShareFiles.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QLabel;
class QVBoxLayout;

namespace Pelloran {

class Choice;
class TextBlock;

// What the share panel does outside itself; the host's by default, a
// test's own where a test gives them.
struct ShareActions {
    // How opening a file went.
    enum class Opening { opened, noApplication, failed };

    // Where a made file is saved: the person's choice in a file dialog, shown
    // over `over`'s window; none when cancelled.
    std::function<std::optional<std::filesystem::path>(const ShareFile& file, QWidget* over)> chooseSaveTarget;
    // Puts the written file on the clipboard; false when refused.
    std::function<bool(const ShareFile& file, const std::filesystem::path& written)> copy;
    // Opens the written file with the desktop's application for its type;
    // `noApplication` when the desktop has none.
    std::function<Opening(const ShareFile& file, const std::filesystem::path& written)> open;
    // The folder files are made in.
    std::function<Support::Result<std::filesystem::path, ShareFiles::Failure>()> folder;
    std::function<Support::Date()> now;

    static ShareActions host();
};

// The ways to share an item: its format, whether the whole serial shows, a
// note on what it names, and Save…, Copy and Open. Each action makes the
// file anew into the private Share folder first.
class SharePanel : public QWidget {
public:
    // `options` belong to the view that embeds the panel and outlive it.
    SharePanel(ShareItem item, std::shared_ptr<ShareOptions> options, bool showsTitle, ColorScheme scheme,
               ShareActions actions = ShareActions::host(), QWidget* parent = nullptr);

    void setItem(ShareItem item);
    const ShareItem& item() const { return item_; }
    // Tells the embedding view when the options change (the Report page's preview follows them).
    void onOptionsChanged(std::function<void()> changed) { optionsChanged_ = std::move(changed); }
    // Tells the window holding the panel that its rows changed (a problem shown or cleared, a button's title).
    void onContentChanged(std::function<void()> changed) { contentChanged_ = std::move(changed); }

    std::optional<std::pair<ShareFile, std::filesystem::path>> makeFile();
    void save();
    void copy();
    void open();

    // The save dialog is up; it stands over the panel's window.
    bool inSaveDialog() const { return inSaveDialog_; }
    // The panel's window is deleted now, or once the save dialog over it is answered.
    void deleteWindowWhenIdle();

    bool copied() const { return copied_; }
    const std::optional<std::string>& problem() const { return problem_; }
    StyledButton* saveButton() const { return saveButton_; }
    StyledButton* copyButton() const { return copyButton_; }

private:
    void rebuild();
    void setProblem(std::optional<std::string> problem);
    void optionsChanged();

    ShareItem item_;
    std::shared_ptr<ShareOptions> options_;
    bool showsTitle_;
    ColorScheme scheme_;
    ShareActions actions_;
    bool copied_ = false;
    bool inSaveDialog_ = false;
    bool deletesWindow_ = false;
    std::optional<std::string> problem_;
    std::function<void()> optionsChanged_;
    std::function<void()> contentChanged_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* body_ = nullptr;
    StyledButton* saveButton_ = nullptr;
    StyledButton* copyButton_ = nullptr;
    TextBlock* problemLabel_ = nullptr;
};

// The Share button a page places beside what it can share; it opens the
// panel below it, in a window of its own over the button's window. The panel
// stays open through its actions and their dialogs; a click elsewhere in the
// application, Escape or the button again closes it. Its options live as
// long as the button. It is the button itself, held by nothing of its own
// that would cut its glow and focus ring at its edges. A page that rebuilds
// puts a new button in this one's place (same window, title and item) before
// this one goes: the new button takes the open panel and the options over, so
// the panel stays open through the page's rebuilds.
class ShareControl : public StyledButton {
public:
    // `item` makes what is shared each time the panel opens, from what the app knows then.
    ShareControl(std::function<ShareItem()> item, const std::string& label, ColorScheme scheme,
                 ShareActions actions = ShareActions::host(), QWidget* parent = nullptr);
    ~ShareControl() override;

    // Opens the panel (as a press of the button does).
    void showPanel();
    void hidePanel();
    SharePanel* panel() const { return panel_; }
    QWidget* popup() const { return popup_; }
    StyledButton* button() { return this; }

    // Where the panel's window goes, in global coordinates: 6 below the
    // button, or 6 above it when the screen has no room below, moved
    // sideways and then up or down as far as it takes to lie on the screen.
    static QPoint popupPosition(const QRect& button, const QSize& popup, const QRect& screen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    // Follows the panel's changes of height, placing it again.
    void followPanel();
    // The button now in this one's place, with no panel open, if any.
    ShareControl* successor() const;
    // Takes `from`'s open panel and options over.
    void takeOver(ShareControl& from);

    std::function<ShareItem()> item_;
    std::string label_;
    ColorScheme scheme_;
    ShareActions actions_;
    std::shared_ptr<ShareOptions> options_;
    // A window of its own, a child of the button's window, which may delete it first.
    QPointer<QWidget> popup_;
    QPointer<SharePanel> panel_;
};

} // namespace Pelloran
