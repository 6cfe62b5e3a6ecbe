#pragma once

#include "Pelloran/kit/ColorScheme.h"
#include "Pelloran/share/ShareItem.h"
#include "Pelloran/sharemodel/ShareFiles.h"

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
class StyledButton;

// What the share panel does outside itself; the host's by default, a
// test's own where a test gives them.
struct ShareActions {
    // Where a made file is saved: the person's choice in a file dialog; none when cancelled.
    std::function<std::optional<std::filesystem::path>(const ShareFile& file)> chooseSaveTarget;
    // Puts the written file on the clipboard; false when refused.
    std::function<bool(const ShareFile& file, const std::filesystem::path& written)> copy;
    // Opens the written file with the desktop's default application.
    std::function<bool(const std::filesystem::path& written)> open;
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

    std::optional<std::pair<ShareFile, std::filesystem::path>> makeFile();
    void save();
    void copy();
    void open();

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
    std::optional<std::string> problem_;
    std::function<void()> optionsChanged_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* body_ = nullptr;
    StyledButton* saveButton_ = nullptr;
    StyledButton* copyButton_ = nullptr;
    QLabel* problemLabel_ = nullptr;
};

// The Share button a page places beside what it can share; it opens the
// panel below it. Its options live as long as the button.
class ShareControl : public QWidget {
public:
    // `item` makes what is shared each time the panel opens, from what the app knows then.
    ShareControl(std::function<ShareItem()> item, const std::string& label, ColorScheme scheme,
                 ShareActions actions = ShareActions::host(), QWidget* parent = nullptr);
    ~ShareControl() override;

    // Opens the panel (as a press of the button does).
    void showPanel();
    SharePanel* panel() const { return panel_; }
    StyledButton* button() const { return button_; }

private:
    std::function<ShareItem()> item_;
    ColorScheme scheme_;
    ShareActions actions_;
    std::shared_ptr<ShareOptions> options_;
    StyledButton* button_ = nullptr;
    QWidget* popup_ = nullptr;
    SharePanel* panel_ = nullptr;
};

} // namespace Pelloran
