/*
 * Builds the About page once, in its constructor, as one column: header, promise cards, reading
 * rows, support line and rights line. The small widgets declared first measure and paint or lay
 * out the texts, and cardOf wraps finished content in a card surface. The page has one fixed
 * width, so its height is whatever the column's layout needs at that width. A click on the support
 * address hands the mail link to the openURL callback. shownTexts walks the built widget tree, so
 * it reports what the constructor really made.
 */
#include "Pelloran/views/about/AboutPage.h"

#include "Pelloran/views/about/PromiseIcon.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/BrandLogo.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/FocusRings.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/MirrorText.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/rules/model/CommonWording.h"
#include "Pelloran/views/window/MainWindow.h"
#include "Pelloran/views/window/PlainText.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace Pelloran {

namespace {

// The page area less one side margin on the left and one on the right. The constructor fixes the
// page to this width and heightForWidth measures with it, so the two must stay the same value.
constexpr int pageWidth = MainWindow::pageAreaWidth - 2 * MainWindow::pageSide;
const QColor brandViolet(149, 105, 254);

// Makes a new effect for each call, because a Qt graphics effect belongs to the one widget it is
// set on. The owner is its parent and deletes it.
QGraphicsDropShadowEffect* glow(QWidget* owner, double opacity, double radius)
{
    auto* effect = new QGraphicsDropShadowEffect(owner);
    QColor colour = brandViolet;
    colour.setAlphaF(static_cast<float>(opacity));
    effect->setColor(colour);
    // The radius passed in is doubled for Qt: the logo's 24 becomes a blur radius of 48, a promise
    // icon's 10 becomes 20.
    effect->setBlurRadius(radius * 2);
    // Qt's default offset pushes the shadow to the lower right; zero keeps it even on all sides,
    // as a glow.
    effect->setOffset(0, 0);
    return effect;
}

// One line of text at its natural width, with letter spacing.
class AboutLine : public QWidget {
public:
    AboutLine(const QString& text, QFont font, const QColor& color, double tracking, QWidget* parent)
        : QWidget(parent), text_(text), font_(std::move(font)), color_(color)
    {
        // Set on the stored font before anything is measured, so sizeHint and paintEvent work with
        // the same letter spacing.
        Fonts::setTracking(font_, tracking);
        // The text is painted by hand, so a screen reader has only this name to read.
        setAccessibleName(text_);
        // The height stays at the hint, while the layout may make the line narrower; that is when
        // paintEvent shortens the text.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override
    {
        const auto line = Fonts::line(font_, text_);
        // Rounded up because QSize holds whole numbers: a width of 80.2 gives 81, plus 1 spare, so
        // 82. Rounding down would leave too little room and cut a text that should fit.
        return QSize(static_cast<int>(std::ceil(line.width)) + 1, static_cast<int>(std::ceil(line.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font_);
        painter.setPen(color_);
        // One line: given less room than it needs, it ends with an ellipsis.
        const QString shown = Mirror::elided(QFontMetricsF(font_), text_, width());
        // Measured again because the shown text may be shorter than text_, and textStart needs the
        // width of what is really drawn.
        const auto line = Fonts::line(font_, shown);
        const QPointF start(0, (height() - line.height()) / 2 + line.ascent);
        painter.drawText(Mirror::textStart(*this, start, line.width), Mirror::drawn(painter, shown));
    }

private:
    QString text_;
    QFont font_;
    QColor color_;
};

// The support address: a plain button in the accent colour.
class LinkButton : public QAbstractButton {
public:
    LinkButton(const QString& title, const QColor& color, QWidget* parent) : QAbstractButton(parent), color_(color)
    {
        setText(title);
        setAccessibleName(title);
        setFont(Fonts::system(12.5, FontWeight::regular));
        setCursor(Qt::PointingHandCursor);
        // The Tab key reaches the button, but a mouse click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override
    {
        const auto line = Fonts::line(font(), text());
        return QSize(static_cast<int>(std::ceil(line.width)) + 2, static_cast<int>(std::ceil(line.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        // While the button is held down the colour's brightness is divided by 1.2, the only sign
        // of a press, as no frame is drawn.
        painter.setPen(isDown() ? color_.darker(120) : color_);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QColor color_;
};

// A row of "How it reads your drives": the title in a 220-point column, the
// text beside it, a hairline along its bottom edge.
class ReadingRow : public QWidget {
public:
    ReadingRow(const QString& title, const QString& text, const Palette& palette, QWidget* parent)
        : QWidget(parent), hairline_(palette.hairline)
    {
        auto* row = new QHBoxLayout(this);
        // The bottom margin keeps the texts clear of the row's last pixel, where paintEvent draws
        // the hairline.
        row->setContentsMargins(0, 6, 0, 7);
        row->setSpacing(8);
        auto* titleBlock = new TextBlock(title, Fonts::system(12.5, FontWeight::regular), palette.ink, 0, this);
        // The same fixed width in each row lines up the second column: it starts at 220 + 8 = 228
        // in all of them.
        titleBlock->setFixedWidth(220);
        auto* textBlock = new TextBlock(text, Fonts::system(12.5, FontWeight::regular), palette.ink2, 0, this);
        row->addWidget(titleBlock, 0, Qt::AlignTop);
        row->addWidget(textBlock, 1, Qt::AlignTop);
        texts_ = {title, text};
    }
    const std::vector<QString>& texts() const { return texts_; }
    bool hasHeightForWidth() const override { return true; }
    // Asks the row's layout, so a text that wraps beside the 220-wide title makes the row taller
    // instead of being cut off.
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), hairline_);
    }

private:
    QColor hairline_;
    std::vector<QString> texts_;
};

// Takes content that may have been made without a parent and gives it to the card, which then
// deletes it. The card itself belongs to `parent`, but the caller still has to add it to a layout.
QWidget* cardOf(QWidget* content, const Palette& palette, QWidget* parent)
{
    auto* card = new CardSurface(palette, 16, parent);
    auto* box = new QVBoxLayout(card);
    box->setContentsMargins(20, 18, 20, 18);
    box->setSpacing(0);
    content->setParent(card);
    box->addWidget(content);
    return card;
}

} // namespace

// The services parameter is moved into services_, so the body must read the member and not the
// parameter. column_ is kept because heightForWidth asks it for the page's height.
AboutPage::AboutPage(ColorScheme scheme, Services services, QWidget* parent)
    : QWidget(parent), palette_(scheme), services_(std::move(services))
{
    setObjectName(QStringLiteral("aboutPage"));
    setFixedWidth(pageWidth);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);

    // 1. Header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 24, 0, 14); // room for the logo's glow
    headerRow->setSpacing(28);
    auto* logo = new BrandLogo(132, 90, header);
    logo->setGraphicsEffect(glow(logo, 0.35, 24));
    headerRow->addWidget(logo, 0, Qt::AlignVCenter);
    auto* titles = new QWidget(header);
    auto* titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(6);
    // The product's name is never translated.
    titleColumn->addWidget(new AboutLine(QStringLiteral("Pelloran"), Fonts::system(34, FontWeight::light), palette_.ink,
                                    -0.85, titles));
    titleColumn->addWidget(new AboutLine(versionLine(services_.info), Fonts::mono(), palette_.ink3, 1.4, titles));
    auto* tagline = new TextBlock(
        QString::fromStdString(text("Your drive’s doctor. Plug a drive in and Pelloran tells you whether it’s healthy.")),
        Fonts::system(15, FontWeight::regular), palette_.ink2, 4, titles);
    // At most 420 wide, and as tall as its lines at that width: it never wraps into the cards below.
    tagline->setFixedWidth(420);
    // Measured once, which is enough because neither the text nor its width of 420 changes after
    // this.
    tagline->setFixedHeight(tagline->heightForWidth(420));
    // This comes on top of the column's own spacing of 6, so the tagline stands 12 below the
    // version line.
    titleColumn->addSpacing(6);
    titleColumn->addWidget(tagline);
    headerRow->addWidget(titles, 1, Qt::AlignVCenter);
    column_->addWidget(header);

    // 2. Promises: three cards as tall as the tallest.
    auto* promises = new QWidget(this);
    auto* promiseRow = new QHBoxLayout(promises);
    promiseRow->setContentsMargins(0, 0, 0, 0);
    promiseRow->setSpacing(12);
    // One entry makes one card, from left to right. The loop below takes its number of cards from
    // this table, so a new entry needs no other change here.
    const struct {
        PromiseIcon::Kind kind;
        std::string title;
        std::string body;
    } cards[] = {
        {PromiseIcon::Kind::eye, text("Reads only"), CommonWording::readsOnlyText()},
        {PromiseIcon::Kind::local, text("Stays on your Mac"),
         text("No account, no tracking, nothing sent anywhere. Readings are kept in Pelloran’s own folder on this Mac.")},
        {PromiseIcon::Kind::hand, text("Hands off"),
         text("It never takes over your startup disk, a RAID set, or a drive you’re working from, and never forces an eject.")},
    };
    for (const auto& card : cards) {
        // Made without a parent; cardOf hands it to its card further down.
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        auto* icon = new PromiseIcon(card.kind, content);
        icon->setGraphicsEffect(glow(icon, iconGlowOpacity(scheme), 10));
        stack->addWidget(icon, 0, Qt::AlignLeft);
        stack->addSpacing(6);
        stack->addWidget(new AboutLine(QString::fromStdString(card.title), Fonts::system(13, FontWeight::semibold), palette_.ink, 0,
                                  content));
        stack->addWidget(new TextBlock(QString::fromStdString(card.body), Fonts::system(12.5, FontWeight::regular),
                                       palette_.ink2, 2, content));
        // Takes up the spare height in a card with a shorter text, so icon, title and body stay at
        // the top when a neighbour makes the row taller.
        stack->addStretch(1);
        QWidget* surface = cardOf(content, palette_, promises);
        surface->setObjectName(QStringLiteral("promiseCard"));
        // Kept only for promiseCards(); the cards are owned by their parent widget.
        cards_.push_back(surface);
        // Equal stretch shares the row's width evenly, and with no alignment given each card fills
        // the row's full height.
        promiseRow->addWidget(surface, 1);
    }
    column_->addWidget(promises);

    // 3. How it reads your drives.
    auto* readings = new QWidget;
    auto* readingColumn = new QVBoxLayout(readings);
    readingColumn->setContentsMargins(0, 0, 0, 0);
    readingColumn->setSpacing(10);
    // The capitals are applied before the line is made, so its accessible name and shownTexts
    // carry them too.
    readingColumn->addWidget(new AboutLine(LanguageLook::capitals(QString::fromStdString(text("How it reads your drives"))), Fonts::mono(),
                                      palette_.ink3, 1.4, readings));
    // Title and text of each row, in the order shown. The USB row's text is chosen by
    // services_.usbHandOver; as the page is built once, a later change of that flag would not
    // reach it.
    const std::pair<std::string, std::string> rows[] = {
        {text("Internal and Thunderbolt NVMe"), text("Apple’s NVMe SMART interface, live, inside the App Sandbox")},
        {text("USB drives"), CommonWording::usbReadingText(services_.usbHandOver)},
        {text("Writes by app"), text("Each app’s write count, the one Activity Monitor shows, read by Pelloran’s helper "
                                     "every 30 seconds. It stays on this Mac.")},
        {text("Health score"), text("Life left, capped by spare capacity, minus errors")},
    };
    for (const auto& [title, body] : rows) {
        readingColumn->addWidget(new ReadingRow(QString::fromStdString(title), QString::fromStdString(body), palette_, readings));
    }
    column_->addWidget(cardOf(readings, palette_, this));

    // 4. Support.
    auto* support = new QWidget(this);
    auto* supportRow = new QHBoxLayout(support);
    supportRow->setContentsMargins(0, 6, 0, 0);
    supportRow->setSpacing(4);
    supportRow->addWidget(new AboutLine(QString::fromStdString(text("Questions, or a drive Pelloran reads wrong?")),
                                   Fonts::system(12.5, FontWeight::regular), palette_.ink2, 0, support));
    support_ = new LinkButton(QString::fromLatin1(supportAddress), palette_.violet, support);
    // The ring is computed from the button's rectangle at the time of the call, so it fits the
    // size the layout has given the button by then.
    FocusRings::add(*support_, [this] { return focusRing(QRectF(support_->rect()), 5, palette_); });
    support_->setToolTip(plainToolTip(QString::fromStdString(text("Email Pelloran's support"))));
    connect(support_, &QAbstractButton::clicked, this, [this] {
        // openURL may be left empty, and calling an empty std::function throws; in that case a
        // click does nothing.
        if (services_.openURL) services_.openURL(supportLink());
    });
    supportRow->addWidget(support_);
    // Keeps the question and the address together at the left instead of spreading them over the
    // page's width.
    supportRow->addStretch(1);
    column_->addWidget(support);

    // 5. The rights holder.
    column_->addWidget(new AboutLine(QString::fromStdString(text("© 2026 Tamsel. All rights reserved.")), Fonts::system(11.5, FontWeight::regular), palette_.ink3, 0, this));
}

// The two keys fall back separately: a table with only a short version of "2.1" gives "2.1" and
// "1". The type is checked before get, which would throw on a number or null. An empty string
// still counts as a string and is returned as it is.
std::pair<std::string, std::string> AboutPage::version(const nlohmann::json& info)
{
    const auto field = [&info](const char* key, const char* fallback) {
        if (info.is_object()) {
            const auto found = info.find(key);
            if (found != info.end() && found->is_string()) return found->get<std::string>();
        }
        return std::string(fallback);
    };
    return {field("CFBundleShortVersionString", "1.0.0"), field("CFBundleVersion", "1")};
}

QString AboutPage::versionLine(const nlohmann::json& info)
{
    const auto [shortVersion, build] = version(info);
    return LanguageLook::capitals(QString::fromStdString(formatted("Version %@ (%@)", {shortVersion, build})));
}

QUrl AboutPage::supportLink() { return QUrl(QStringLiteral("mailto:") + QString::fromLatin1(supportAddress)); }

// findChildren goes depth first in the order the widgets were given to their parents, not by
// position on screen. The result runs from top to bottom only as long as the constructor parents
// the sections in that order. A ReadingRow's texts come in through its two TextBlocks; the support
// address is a button and is not included.
std::vector<QString> AboutPage::shownTexts() const
{
    std::vector<QString> texts;
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (const auto* line = dynamic_cast<const AboutLine*>(widget)) texts.push_back(line->text());
        if (const auto* block = dynamic_cast<const TextBlock*>(widget)) texts.push_back(block->text());
    }
    return texts;
}

// The width asked for is ignored: the page is fixed to pageWidth, so only the height at that width
// is true.
int AboutPage::heightForWidth(int) const { return column_->totalHeightForWidth(pageWidth); }

QSize AboutPage::sizeHint() const { return QSize(pageWidth, heightForWidth(pageWidth)); }

} // namespace Pelloran
