#include "Pelloran/views/share/SharePanel.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/RingOnlyStyle.h"
#include "Pelloran/views/kit/SaveChooser.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/settings/SettingsControls.h"
#include "Pelloran/views/window/RoundedWindowShape.h"

#include "Platform/processes/FileOpeners.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QMimeDatabase>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace Pelloran {

namespace {

// The corner radius of the panel's own window.
constexpr int popupRadius = 12;

// The Share buttons that exist now: a button a page makes in another's place
// is found among them when the other goes.
std::vector<ShareControl*>& livingControls()
{
    static std::vector<ShareControl*> controls;
    return controls;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A one-line label, plain text.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A text that wraps as every view's does (TextBlock): between words, inside
// a word too long for a line (a volume's name of one long word), never
// leaving one letter of Japanese or Chinese alone, and as tall as its lines
// at the width it is given.
TextBlock* wrapped(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    return new TextBlock(text, font, color, 0, parent);
}

// The format as people name its files: "PNG", "PDF", "JSON".
std::string typeName(ShareFormat format)
{
    std::string name(rawValue(format));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

QString mimeTypeOf(ShareFormat format)
{
    switch (format) {
    case ShareFormat::png: return QStringLiteral("image/png");
    case ShareFormat::pdf: return QStringLiteral("application/pdf");
    case ShareFormat::json: return QStringLiteral("application/json");
    }
    return {};
}

// The desktop has an application for the format's type or a type it is a kind of.
bool desktopOpens(ShareFormat format)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeTypeOf(format));
    std::vector<std::string> names{mimeTypeOf(format).toStdString()};
    if (type.isValid()) {
        for (const QString& name : type.aliases() + type.allAncestors()) names.push_back(name.toStdString());
    }
    return Platform::FileOpeners::forThisDesktop().opensAny(names);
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
    actions.chooseSaveTarget = [](const ShareFile& file, QWidget* over) -> std::optional<std::filesystem::path> {
        return SaveChooser::choose(over, {qs(file.name), qs(typeName(file.format)), qs(std::string(rawValue(file.format))),
                                          QDir::homePath()});
    };
    actions.copy = [](const ShareFile& file, const std::filesystem::path& written) {
        auto* clipboard = QGuiApplication::clipboard();
        if (!clipboard) return false;
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(qs(written.string()))});
        const QByteArray data(file.data.data(), static_cast<qsizetype>(file.data.size()));
        if (file.format == ShareFormat::png) mime->setImageData(QImage::fromData(data, "PNG"));
        if (file.format == ShareFormat::pdf) mime->setData(QStringLiteral("application/pdf"), data);
        if (file.format == ShareFormat::json) {
            mime->setText(QString::fromUtf8(data));
            mime->setData(QStringLiteral("application/json"), data);
        }
        clipboard->setMimeData(mime);
        return true;
    };
    actions.open = [](const ShareFile& file, const std::filesystem::path& written) {
        // The desktop's opener gives no word back when no application takes
        // the type (xdg-open fails on its own, after it started): ask first.
        if (!desktopOpens(file.format)) return ShareActions::Opening::noApplication;
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(qs(written.string())))) return ShareActions::Opening::opened;
        // Without xdg-open a desktop without its own opener can open no file at all.
        return QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty() ? ShareActions::Opening::noApplication
                                                                                     : ShareActions::Opening::failed;
    };
    actions.folder = [] { return ShareFiles::shareFolder(); };
    actions.now = [] { return std::chrono::system_clock::now(); };
    return actions;
}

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

void SharePanel::rebuild()
{
    // The rows are made anew in a body of their own that replaces the last;
    // the control that held the focus holds it again in the new body.
    QString focused;
    if (QWidget* focus = QApplication::focusWidget(); body_ && focus && body_->isAncestorOf(focus)) {
        focused = focus->objectName();
    }
    if (body_) {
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
    const ShareFormat format = item_.formatFor(options_->format);
    if (showsTitle_) {
        QFont font = Fonts::monospaced(10.5, FontWeight::medium);
        Fonts::setTracking(font, 1.4);
        auto* title = wrapped(LanguageLook::capitals(qs(formatted("Share %@", {item_.title}))), font, palette.ink3, host);
        title->setObjectName("shareTitle");
        rows->addWidget(title);
    }
    if (item_.formats.size() >= 2) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(plainLabel(qs(text("Format")), Fonts::system(12.5, FontWeight::regular), palette.ink2, host));
        std::vector<Choice::Option> choices;
        for (const ShareFormat offered : item_.formats) choices.push_back({static_cast<int>(offered), formatTitle(offered)});
        auto* choice = new Choice(choices, static_cast<int>(format), scheme_, [this](int value) {
            options_->format = static_cast<ShareFormat>(value);
            optionsChanged();
        }, host);
        choice->setObjectName("formatChoice");
        choice->setAccessibleName(qs(text("Format")));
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
        check->setChecked(options_->fullSerial);
        RingOnlyStyle::apply(*check, [check, palette] { return focusRing(QRectF(check->rect()), 5, palette); });
        QObject::connect(check, &QCheckBox::toggled, this, [this](bool on) {
            options_->fullSerial = on;
            optionsChanged();
        });
        boxLayout->addWidget(check);
        boxLayout->addWidget(wrapped(
            qs(formatted("Otherwise only its last few characters show (%@). A buyer may want all of it, to match the drive’s label.",
                         {std::string("\u2022\u2022\u2022\u20227F2Q")})),
            Fonts::system(11.5, FontWeight::regular), palette.ink3, box));
        rows->addWidget(box);
    }
    if (item_.note) {
        auto* note = wrapped(qs(*item_.note), Fonts::system(11.5, FontWeight::regular), palette.ink3, host);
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
    problemLabel_ = wrapped(problem_ ? qs(*problem_) : QString(), Fonts::system(12, FontWeight::regular), palette.orange, host);
    problemLabel_->setObjectName("problem");
    rows->addWidget(problemLabel_);
    problemLabel_->setVisible(problem_.has_value());
    body_->show();
    if (!focused.isEmpty()) {
        if (auto* again = body_->findChild<QWidget*>(focused)) again->setFocus(Qt::OtherFocusReason);
    }
    if (contentChanged_) contentChanged_();
}

void SharePanel::optionsChanged()
{
    copied_ = false;
    // Rebuilt on the next turn: the control that changed is still handling its event.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    if (optionsChanged_) optionsChanged_();
}

void SharePanel::setProblem(std::optional<std::string> problem)
{
    problem_ = std::move(problem);
    if (problemLabel_) {
        problemLabel_->setText(problem_ ? qs(*problem_) : QString());
        problemLabel_->setVisible(problem_.has_value());
    }
    if (contentChanged_) contentChanged_();
}

std::optional<std::pair<ShareFile, std::filesystem::path>> SharePanel::makeFile()
{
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

void SharePanel::save()
{
    auto made = makeFile();
    if (!made) return;
    // The dialog runs its own event loop: what happens meanwhile may take
    // the panel's button away, and with it the panel (deleteWindowWhenIdle).
    const QPointer<SharePanel> self(this);
    const auto choose = actions_.chooseSaveTarget;
    inSaveDialog_ = true;
    const auto target = choose(made->first, this);
    // The person chose a place: it is written even when the panel is gone.
    const auto saved = target ? std::optional(ShareFiles::saveCopy(made->second, *target)) : std::nullopt;
    if (!self) return;
    inSaveDialog_ = false;
    if (saved && !saved->ok()) setProblem(formatted("Pelloran couldn’t save it there: %@", {saved->error().description}));
    if (deletesWindow_) window()->deleteLater();
}

void SharePanel::deleteWindowWhenIdle()
{
    contentChanged_ = nullptr;
    optionsChanged_ = nullptr;
    if (inSaveDialog_) {
        // The dialog is a child of the window: it goes once the dialog is answered.
        deletesWindow_ = true;
        window()->hide();
    } else {
        delete window();
    }
}

void SharePanel::copy()
{
    auto made = makeFile();
    if (!made) return;
    copied_ = actions_.copy(made->first, made->second);
    if (!copied_) setProblem(text("Pelloran couldn’t copy it. Try again."));
    // The button's title follows on the next turn; the button is still handling its click.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void SharePanel::open()
{
    auto made = makeFile();
    if (!made) return;
    switch (actions_.open(made->first, made->second)) {
    case ShareActions::Opening::opened: break;
    case ShareActions::Opening::noApplication:
        setProblem(formatted("No application here opens %@ files. Use Save…", {std::string(typeName(made->first.format))}));
        break;
    case ShareActions::Opening::failed: setProblem(text("Pelloran couldn’t open it. Try again.")); break;
    }
}

ShareControl::ShareControl(std::function<ShareItem()> item, const std::string& label, ColorScheme scheme, ShareActions actions, QWidget* parent)
    : StyledButton(ButtonContent::symbolAndTitle("square.and.arrow.up", qs(label)), ButtonStyle::brand, false, scheme, parent),
      item_(std::move(item)), label_(label), scheme_(scheme), actions_(std::move(actions)),
      options_(std::make_shared<ShareOptions>())
{
    setObjectName("shareControl");
    livingControls().push_back(this);
    setToolTip(qs(Pelloran::text("Shows the ways to share it: Save, Copy and Open.")));
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        if (popup_ && popup_->isVisible()) hidePanel();
        else showPanel();
    });
}

ShareControl::~ShareControl()
{
    qApp->removeEventFilter(this);
    auto& living = livingControls();
    living.erase(std::remove(living.begin(), living.end(), this), living.end());
    // The page was rebuilt (its live speeds, a refresh): the button in this
    // one's place keeps the panel open.
    if (popup_ && popup_->isVisible() && panel_) {
        if (ShareControl* next = successor()) {
            next->takeOver(*this);
            return;
        }
    }
    if (panel_) panel_->deleteWindowWhenIdle();
    else delete popup_;
}

ShareControl* ShareControl::successor() const
{
    const ShareItem& shared = panel_->item();
    for (ShareControl* other : livingControls()) {
        if (other == this || other->label_ != label_ || other->window() != popup_->parentWidget()) continue;
        if (other->popup_ && other->popup_->isVisible()) continue;
        const ShareItem theirs = other->item_();
        if (theirs.title == shared.title && theirs.what == shared.what && theirs.driveName == shared.driveName &&
            theirs.formats == shared.formats) {
            return other;
        }
    }
    return nullptr;
}

void ShareControl::takeOver(ShareControl& from)
{
    delete popup_; // a panel of its own, closed
    popup_ = std::exchange(from.popup_, nullptr);
    panel_ = std::exchange(from.panel_, nullptr);
    options_ = from.options_;
    followPanel();
    qApp->installEventFilter(this);
    // Below this button, once the rebuilt page has laid it out.
    QMetaObject::invokeMethod(this, [this, popup = QPointer<QWidget>(popup_)] { if (popup && popup == popup_) place(); },
                              Qt::QueuedConnection);
}

void ShareControl::followPanel()
{
    // A problem shown under the buttons makes the panel taller: it is fitted
    // and placed again once its layout has taken the new row.
    panel_->onContentChanged([this, popup = QPointer<QWidget>(popup_)] {
        QMetaObject::invokeMethod(this, [this, popup] { if (popup && popup == popup_) place(); }, Qt::QueuedConnection);
    });
}

QPoint ShareControl::popupPosition(const QRect& button, const QSize& popup, const QRect& screen)
{
    constexpr int gap = 6;
    int y = button.bottom() + 1 + gap;
    if (y + popup.height() > screen.bottom() + 1 && button.top() - gap - popup.height() >= screen.top()) {
        y = button.top() - gap - popup.height();
    }
    y = std::max(std::min(y, screen.bottom() + 1 - popup.height()), screen.top());
    const int x = std::max(std::min(button.left(), screen.right() + 1 - popup.width()), screen.left());
    return {x, y};
}

void ShareControl::place()
{
    if (!popup_) return;
    popup_->adjustSize();
    const QRect button(mapToGlobal(QPoint(0, 0)), size());
    const QScreen* screen = QGuiApplication::screenAt(button.center());
    if (!screen) screen = this->screen();
    popup_->move(screen ? popupPosition(button, popup_->size(), screen->availableGeometry())
                        : button.bottomLeft() + QPoint(0, 7));
}

void ShareControl::hidePanel()
{
    qApp->removeEventFilter(this);
    if (popup_) popup_->hide();
}

bool ShareControl::eventFilter(QObject* watched, QEvent* event)
{
    if (!popup_ || !popup_->isVisible()) return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !QApplication::activeModalWidget()) {
        hidePanel();
        return true;
    }
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::NonClientAreaMouseButtonPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A press inside the panel, in a dialog it opened, or on the button (which toggles it) keeps it.
    if (!widget || QApplication::activeModalWidget() || widget->window() == popup_ || widget == this) {
        return false;
    }
    hidePanel();
    return false;
}

void ShareControl::showPanel()
{
    // A new panel each time: its copied state and problem start afresh; the options stay.
    delete popup_;
    // A window of its own, not a popup: a popup closes as soon as another
    // window (the save dialog) comes up, and the panel must stay open through
    // its actions to show how they went.
    popup_ = new QWidget(window(), Qt::Tool | Qt::FramelessWindowHint);
    popup_->setObjectName("sharePopup");
    popup_->setAttribute(Qt::WA_StyledBackground);
    const Palette palette(scheme_);
    popup_->setStyleSheet(QStringLiteral("#sharePopup { background: %1; border: 1px solid %2; border-radius: %3px; }")
                              .arg(styleSheetColor(palette.panel), styleSheetColor(palette.hairline))
                              .arg(popupRadius));
    // An opaque window: outside its rounded border the window's own default
    // background would show, a square frame in another colour. It is shaped
    // to the border instead, so the corners show what lies below.
    new RoundedWindowShape(*popup_, popupRadius);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(18, 18, 18, 18);
    panel_ = new SharePanel(item_(), options_, true, scheme_, actions_, popup_);
    layout->addWidget(panel_);
    popup_->setFixedWidth(340 + 36);
    place();
    followPanel();
    qApp->installEventFilter(this);
    popup_->show();
    popup_->raise();
    popup_->activateWindow();
}

} // namespace Pelloran
