/*
 * Builds the panel for sharing an item and the button that pops it up. Save, Copy and Open each
 * start in `makeFile`, which renders the item with the current options and writes it to the share
 * folder; the action then works from that written file. Dialogs, clipboard, desktop and clock are
 * reached through `ShareActions`. What the panel shows is held in its fields and drawn afresh by
 * `rebuild`, while `ShareControl` holds the options so that they outlast each panel.
 */
#include "Pelloran/share/SharePanel.h"

#include "Pelloran/catalog/LetterTracking.h"
#include "Pelloran/catalog/PelloranText.h"
#include "Pelloran/kit/Fonts.h"
#include "Pelloran/kit/Palette.h"
#include "Pelloran/kit/StyledButton.h"
#include "Pelloran/settings/SettingsControls.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace Pelloran {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wraps = true)
{
    auto* label = new QLabel(text, parent);
    // Titles, notes and error descriptions arrive from elsewhere; as plain text, a "<" in them
    // shows as it is.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QString filterFor(ShareFormat format)
{
    switch (format) {
    case ShareFormat::png: return QStringLiteral("PNG image (*.png)");
    case ShareFormat::pdf: return QStringLiteral("PDF (*.pdf)");
    case ShareFormat::json: return QStringLiteral("JSON (*.json)");
    }
    return {};
}

QString formatTitle(ShareFormat format)
{
    switch (format) {
    case ShareFormat::png: return qs(text("Image"));
    case ShareFormat::pdf: return QStringLiteral("PDF");
    case ShareFormat::json: return QStringLiteral("JSON");
    }
    return {};
}

} // namespace

ShareActions ShareActions::host()
{
    ShareActions actions;
    actions.chooseSaveTarget = [](const ShareFile& file) -> std::optional<std::filesystem::path> {
        const QString start = QDir::home().filePath(qs(file.name));
        const QString chosen =
            QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), start, filterFor(file.format));
        // Empty means the dialog was cancelled, which `save` takes as a quiet end, not a problem.
        if (chosen.isEmpty()) return std::nullopt;
        return std::filesystem::path(chosen.toStdString());
    };
    actions.copy = [](const ShareFile& file, const std::filesystem::path& written) {
        auto* clipboard = QGuiApplication::clipboard();
        if (!clipboard) return false;
        auto* mime = new QMimeData;
        // The clipboard holds a link to the written file, so pasting it as a file needs that file
        // to stay on disk. The data added below lets programs that take images, text or PDF paste
        // the content itself.
        mime->setUrls({QUrl::fromLocalFile(qs(written.string()))});
        // This constructor copies the bytes, so the clipboard doesn't depend on the life of
        // `file`.
        const QByteArray data(file.data.data(), static_cast<qsizetype>(file.data.size()));
        if (file.format == ShareFormat::png) mime->setImageData(QImage::fromData(data, "PNG"));
        if (file.format == ShareFormat::pdf) mime->setData(QStringLiteral("application/pdf"), data);
        if (file.format == ShareFormat::json) {
            mime->setText(QString::fromUtf8(data));
            mime->setData(QStringLiteral("application/json"), data);
        }
        // The clipboard takes ownership of `mime`; it must not be deleted or changed here
        // afterwards.
        clipboard->setMimeData(mime);
        return true;
    };
    actions.open = [](const std::filesystem::path& written) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(written.string())));
    };
    actions.folder = [] { return ShareFiles::shareFolder(); };
    actions.now = [] { return std::chrono::system_clock::now(); };
    return actions;
}

// `options` must not be null: `rebuild` reads it before the constructor returns. It is shared with
// the caller, so changes made in the panel are seen there too.
SharePanel::SharePanel(ShareItem item, std::shared_ptr<ShareOptions> options, bool showsTitle, ColorScheme scheme,
                       ShareActions actions, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), options_(std::move(options)), showsTitle_(showsTitle), scheme_(scheme),
      actions_(std::move(actions))
{
    setObjectName("sharePanel");
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    rebuild();
}

void SharePanel::setItem(ShareItem item)
{
    item_ = std::move(item);
    rebuild();
}

// Draws everything from `item_`, `options_`, `copied_` and `problem_`, so set those first. It also
// replaces `saveButton_`, `copyButton_` and `problemLabel_`; pointers to the former widgets must
// not be kept across a call.
void SharePanel::rebuild()
{
    // The rows are made anew in a body of their own that replaces the last.
    if (body_) {
        // Deletion waits for the event loop, so the old body is hidden and taken out of the layout
        // now; otherwise it would show beside the new one until then.
        body_->hide();
        layout_->removeWidget(body_);
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    layout_->addWidget(body_);
    auto* rows = new QVBoxLayout(body_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);
    QWidget* const host = body_;
    const Palette palette(scheme_);
    // The item answers which format applies for the stored one. The choice and the Save title
    // follow that answer, while `options_->format` stays as it was until the user picks another.
    const ShareFormat format = item_.formatFor(options_->format);
    if (showsTitle_) {
        QFont font = Fonts::monospaced(10.5, FontWeight::medium);
        Fonts::setTracking(font, appUsesTracking() ? 1.4 : 0);
        auto* title = plainLabel(QLocale().toUpper(qs(formatted("Share %@", {item_.title}))), font, palette.ink3, host);
        title->setObjectName("shareTitle");
        rows->addWidget(title);
    }
    // With one format or none there is nothing to choose, and the row is left out.
    if (item_.formats.size() >= 2) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(plainLabel(qs(text("Format")), Fonts::system(12.5, FontWeight::regular), palette.ink2, host, false));
        std::vector<Choice::Option> choices;
        // The choice works with ints, so each format is cast on the way in and cast back in the
        // callback.
        for (const ShareFormat offered : item_.formats) choices.push_back({static_cast<int>(offered), formatTitle(offered)});
        auto* choice = new Choice(choices, static_cast<int>(format), scheme_, [this](int value) {
            options_->format = static_cast<ShareFormat>(value);
            optionsChanged();
        }, host);
        choice->setObjectName("formatChoice");
        row->addWidget(choice);
        row->addStretch(1);
        rows->addLayout(row);
    }
    if (item_.offersFullSerial) {
        auto* box = new QWidget(host);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(2);
        auto* check = new QCheckBox(qs(text("Include the full serial number")), box);
        check->setObjectName("fullSerial");
        check->setFont(Fonts::system(12.5, FontWeight::regular));
        QPalette checkPalette = check->palette();
        checkPalette.setColor(QPalette::WindowText, palette.ink);
        check->setPalette(checkPalette);
        // Set before the signal is connected. The other way round, a stored true would emit
        // `toggled` during each rebuild, which would queue another rebuild without end.
        check->setChecked(options_->fullSerial);
        QObject::connect(check, &QCheckBox::toggled, this, [this](bool on) {
            options_->fullSerial = on;
            optionsChanged();
        });
        boxLayout->addWidget(check);
        boxLayout->addWidget(plainLabel(
            qs(formatted("Otherwise only its last few characters show (%@). A buyer may want all of it, to match the drive’s label.",
                         {std::string("\u2022\u2022\u2022\u20227F2Q")})),
            Fonts::system(11.5, FontWeight::regular), palette.ink3, box));
        rows->addWidget(box);
    }
    if (item_.note) {
        auto* note = plainLabel(qs(*item_.note), Fonts::system(11.5, FontWeight::regular), palette.ink3, host);
        note->setObjectName("shareNote");
        rows->addWidget(note);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    saveButton_ = new StyledButton(ButtonContent::symbolAndTitle("square.and.arrow.up", qs(saveLabel(format))),
                                   ButtonStyle::brand, true, scheme_, host);
    saveButton_->setObjectName("save");
    QObject::connect(saveButton_, &QAbstractButton::clicked, this, [this] { save(); });
    copyButton_ = new StyledButton(ButtonContent(qs(copied_ ? text("Copied") : text("Copy"))), ButtonStyle::secondary, true,
                                   scheme_, host);
    copyButton_->setObjectName("copy");
    QObject::connect(copyButton_, &QAbstractButton::clicked, this, [this] { copy(); });
    auto* openButton = new StyledButton(ButtonContent(qs(text("Open"))), ButtonStyle::secondary, true, scheme_, host);
    openButton->setObjectName("open");
    QObject::connect(openButton, &QAbstractButton::clicked, this, [this] { open(); });
    buttons->addWidget(saveButton_);
    buttons->addWidget(copyButton_);
    buttons->addWidget(openButton);
    buttons->addStretch(1);
    rows->addLayout(buttons);
    // The label is made even without a problem, only hidden, so that `setProblem` can fill it
    // later without a rebuild.
    problemLabel_ = plainLabel(problem_ ? qs(*problem_) : QString(), Fonts::system(12, FontWeight::regular), palette.orange, host);
    problemLabel_->setObjectName("problem");
    rows->addWidget(problemLabel_);
    problemLabel_->setVisible(problem_.has_value());
    // A child added to a parent already on screen starts hidden, as happens on every rebuild after
    // the panel has been shown.
    body_->show();
}

// A change makes the last copy out of date, so the button goes back to "Copy". The queued rebuild
// is tied to `this` and is dropped if the panel is destroyed first.
void SharePanel::optionsChanged()
{
    copied_ = false;
    // Rebuilt on the next turn: the control that changed is still handling its event.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    // Runs at once, before the queued rebuild: the listener sees the new options but still the old
    // widgets.
    if (optionsChanged_) optionsChanged_();
}

// Stores the text as well as showing it, because the next rebuild makes a new label from
// `problem_`.
void SharePanel::setProblem(std::optional<std::string> problem)
{
    problem_ = std::move(problem);
    if (problemLabel_) {
        problemLabel_->setText(problem_ ? qs(*problem_) : QString());
        problemLabel_->setVisible(problem_.has_value());
    }
}

// Renders the file, finds the folder, then writes, stopping at the first failure. Each failure
// leaves its message in the panel, so callers need only return when they get nothing.
std::optional<std::pair<ShareFile, std::filesystem::path>> SharePanel::makeFile()
{
    // Clears the message of an earlier attempt, so one shown afterwards belongs to this one.
    setProblem(std::nullopt);
    auto file = item_.file(*options_);
    if (!file) {
        setProblem(text("Pelloran couldn’t make the file. Try again."));
        return std::nullopt;
    }
    auto folder = actions_.folder();
    if (!folder.ok()) {
        setProblem(formatted("Pelloran couldn’t write the file: %@", {folder.error().description}));
        return std::nullopt;
    }
    auto written = ShareFiles::writeFile(*file, folder.value(), actions_.now());
    if (!written.ok()) {
        setProblem(formatted("Pelloran couldn’t write the file: %@", {written.error().description}));
        return std::nullopt;
    }
    return std::make_pair(std::move(*file), written.value());
}

// The file is written before the dialog opens, since the dialog takes its suggested name and
// format from it. Cancelling leaves the copy in the share folder.
void SharePanel::save()
{
    auto made = makeFile();
    if (!made) return;
    const auto target = actions_.chooseSaveTarget(made->first);
    if (!target) return;
    auto saved = ShareFiles::saveCopy(made->second, *target);
    if (!saved.ok()) setProblem(formatted("Pelloran couldn’t save it there: %@", {saved.error().description}));
}

void SharePanel::copy()
{
    auto made = makeFile();
    if (!made) return;
    // A failed copy also resets the flag, so a "Copied" from an earlier click doesn't stay on the
    // button.
    copied_ = actions_.copy(made->first, made->second);
    if (!copied_) setProblem(text("Pelloran couldn’t copy it. Try again."));
    // The button's title follows on the next turn; the button is still handling its click.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void SharePanel::open()
{
    auto made = makeFile();
    if (!made) return;
    if (!actions_.open(made->second)) setProblem(text("Pelloran couldn’t open it. Try again."));
}

// Takes a function, not an item: it is called at each opening, so the panel shows the item as it
// is then.
ShareControl::ShareControl(std::function<ShareItem()> item, const std::string& label, ColorScheme scheme, ShareActions actions, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), scheme_(scheme), actions_(std::move(actions)),
      options_(std::make_shared<ShareOptions>())
{
    setObjectName("shareControl");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new StyledButton(ButtonContent::symbolAndTitle("square.and.arrow.up", qs(label)), ButtonStyle::brand, false,
                               scheme_, this);
    button_->setObjectName("shareButton");
    button_->setToolTip(qs(text("Shows the ways to share it: Save, Copy and Open.")));
    layout->addWidget(button_);
    QObject::connect(button_, &QAbstractButton::clicked, this, [this] {
        if (popup_ && popup_->isVisible()) popup_->hide();
        else showPanel();
    });
}

// The popup has no parent to delete it. Its panel is its child and goes with it.
ShareControl::~ShareControl() { delete popup_; }

void ShareControl::showPanel()
{
    // A new panel each time: its copied state and problem start afresh; the options stay.
    delete popup_;
    // Being a window of its own, it can reach beyond the main window's edges, and as a popup it
    // closes on a click outside.
    popup_ = new QWidget(nullptr, Qt::Popup);
    popup_->setObjectName("sharePopup");
    popup_->setAttribute(Qt::WA_StyledBackground);
    const Palette palette(scheme_);
    // The selector names the popup alone, so the border and background don't spread to the widgets
    // inside.
    popup_->setStyleSheet(QStringLiteral("#sharePopup { background: %1; border: 1px solid %2; border-radius: 12px; }")
                              .arg(styleSheetColor(palette.panel), styleSheetColor(palette.hairline)));
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(18, 18, 18, 18);
    panel_ = new SharePanel(item_(), options_, true, scheme_, actions_, popup_);
    layout->addWidget(panel_);
    // 340 for the panel plus the margins of 18 on each side, 376 in all. Fixed before
    // `adjustSize`, so that the height is worked out for labels wrapped at this width.
    popup_->setFixedWidth(340 + 36);
    popup_->adjustSize();
    // The button's lower left corner, 6 further down, in screen coordinates because the popup is a
    // top-level window.
    const QPoint below = button_->mapToGlobal(QPoint(0, button_->height() + 6));
    popup_->move(below);
    popup_->show();
}

} // namespace Pelloran
