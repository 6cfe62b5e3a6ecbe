#include "Pelloran/window/Sidebar.h"

#include "Pelloran/catalog/PelloranText.h"
#include "Pelloran/kit/ConnectionIcon.h"
#include "Pelloran/kit/EjectIcon.h"
#include "Pelloran/kit/Fonts.h"
#include "Pelloran/kit/RAIDLabel.h"
#include "Pelloran/kit/Tier.h"
#include "Pelloran/model/CommonWording.h"
#include "Pelloran/model/RAIDGroup.h"
#include "Pelloran/window/PageIcon.h"
#include "Pelloran/window/PlainText.h"
#include "Pelloran/window/RenderRun.h"
#include "Pelloran/window/SidebarFooter.h"
#include "Pelloran/window/WindowChrome.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

constexpr int sidePadding = 10;
constexpr int bottomPadding = 12;
constexpr int footerGap = 24;
constexpr int columnWidth = Sidebar::sidebarWidth - 2 * sidePadding;

QString upper(const std::string& text) { return QString::fromStdString(text).toUpper(); }

bool marksEject(const std::optional<WindowModel::EjectState>& state, const DriveSummary& drive)
{
    if (state) {
        switch (*state) {
        case WindowModel::EjectState::ejected:
        case WindowModel::EjectState::mounting:
        case WindowModel::EjectState::mountFailed: return true;
        case WindowModel::EjectState::refused:
        case WindowModel::EjectState::ejecting: break;
        }
    }
    return drive.isNotMounted();
}

// A heading over a group: monospaced capitals in ink3.
class SidebarHeading : public QWidget {
public:
    SidebarHeading(const QString& text, bool first, const Palette& palette, QWidget* parent)
        : QWidget(parent), text_(text), top_(first ? 2 : 16), color_(palette.ink3)
    {
        font_ = Fonts::monospaced(10, FontWeight::medium);
        if (appUsesTracking()) Fonts::setTracking(font_, 1.4);
        const QFontMetricsF metrics(font_);
        setFixedHeight(static_cast<int>(std::ceil(top_ + metrics.height() + 8)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font_);
        painter.setPen(color_);
        const QFontMetricsF metrics(font_);
        painter.drawText(QPointF(sidePadding, top_ + metrics.ascent()), text_);
    }

private:
    QString text_;
    int top_;
    QColor color_;
    QFont font_;
};

class SidebarPageRow : public QAbstractButton {
public:
    SidebarPageRow(Page page, bool current, const Palette& palette, QWidget* parent)
        : QAbstractButton(parent), page_(page), current_(current), palette_(palette)
    {
        setFixedHeight(Sidebar::rowHeight);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QString::fromUtf8(rawValue(page).data(), static_cast<int>(rawValue(page).size())));
        setAccessibleName(QString::fromStdString(title(page)));
        setCheckable(false);
    }

    bool isCurrent() const { return current_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double iconTop = (height() - 15) / 2.0;
        paintPageIcon(painter, page_, QRectF(sidePadding, iconTop, 15, 15), current_ ? palette_.violet : palette_.ink3);
        const QFont font = Fonts::system(13, current_ ? FontWeight::medium : FontWeight::regular);
        painter.setFont(font);
        painter.setPen(current_ ? palette_.ink : palette_.ink2);
        const QRectF textBox(sidePadding + 15 + 10, 0, width() - (sidePadding + 15 + 10) - sidePadding, height());
        const QString shown = QFontMetricsF(font).elidedText(QString::fromStdString(title(page_)), Qt::ElideRight,
                                                             textBox.width());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    }

private:
    Page page_;
    bool current_;
    Palette palette_;
};

class SidebarDriveRow : public QAbstractButton {
public:
    SidebarDriveRow(const DriveSummary& drive, bool selected, bool ejectMark, ColorScheme scheme,
                    const Palette& palette, Sidebar& sidebar, QWidget* parent)
        : QAbstractButton(parent), drive_(drive), selected_(selected), ejectMark_(ejectMark), scheme_(scheme),
          palette_(palette), sidebar_(sidebar)
    {
        setFixedHeight(Sidebar::rowHeight);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QString::fromStdString(drive.listKey()));
        setAccessibleName(QString::fromStdString(formatted(
            "%@, %@, %@", {drive.name, drive.connectionLine(), name(drive.tier)})));
        connect(this, &QAbstractButton::clicked, this, [this] { sidebar_.clickDrive(drive_); });
    }

    const DriveSummary& drive() const { return drive_; }
    bool isSelected() const { return selected_; }
    bool showsEjectMark() const { return ejectMark_; }

protected:
    QFont nameFont() const { return Fonts::system(13, selected_ ? FontWeight::medium : FontWeight::regular); }

    QFont tagFont() const
    {
        QFont font = Fonts::monospaced(9.5, FontWeight::medium);
        if (appUsesTracking()) Fonts::setTracking(font, 0.95);
        return font;
    }

    QRectF iconBox() const { return QRectF(sidePadding, (height() - 15) / 2.0, 15, 15); }

    QRectF tagBox() const
    {
        const double tagWidth = QFontMetricsF(tagFont()).horizontalAdvance(QString::fromStdString(drive_.sidebarTag()));
        return QRectF(width() - sidePadding - tagWidth, 0, tagWidth, height());
    }

    QRectF ejectBox() const
    {
        if (!ejectMark_) return {};
        return QRectF(tagBox().left() - 10 - 9, (height() - 9) / 2.0, 9, 9);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (ejectMark_) painter.setOpacity(0.55);
        QColor signalColor = signal(drive_.tier, scheme_).color();
        signalColor.setAlphaF(selected_ ? 1.0f : 0.7f);
        paintConnectionIcon(painter, iconBox(), drive_.kind, signalColor);

        const QRectF tag = tagBox();
        painter.setFont(tagFont());
        painter.setPen(palette_.ink3);
        painter.drawText(tag, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine,
                         QString::fromStdString(drive_.sidebarTag()));
        double trailing = tag.left();
        if (ejectMark_) {
            paintEjectIcon(painter, ejectBox(), palette_.ink3);
            trailing = ejectBox().left();
        }
        // Spacing, the flexible space of at least 4 pt, spacing.
        trailing -= 10 + 4 + 10;
        // The name is the drive's own, drawn as plain text on one line.
        const double nameLeft = iconBox().right() + 10;
        const double nameWidth = std::max(0.0, trailing - nameLeft);
        const QFont font = nameFont();
        painter.setFont(font);
        painter.setPen(selected_ ? palette_.ink : palette_.ink2);
        const QString shown =
            QFontMetricsF(font).elidedText(QString::fromStdString(drive_.name), Qt::ElideRight, nameWidth);
        painter.drawText(QRectF(nameLeft, 0, nameWidth, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         shown);
    }

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const QPointF at = help->pos();
            QString tip;
            if (iconBox().contains(at) || tagBox().contains(at)) {
                tip = plainToolTip(QString::fromStdString(drive_.connectionLine()));
            } else if (ejectMark_ && ejectBox().adjusted(-2, -2, 2, 2).contains(at)) {
                tip = plainToolTip(QString::fromStdString(Pelloran::text("Not mounted · safe to unplug")));
            }
            if (tip.isEmpty()) QToolTip::hideText();
            else QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        return QAbstractButton::event(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        for (const Sidebar::MenuItem& item : sidebar_.menuItems(drive_)) {
            const auto action = item.action;
            const DriveSummary drive = drive_;
            Sidebar* sidebar = &sidebar_;
            menu.addAction(plainMenuText(item.title), [sidebar, action, drive] { sidebar->perform(action, drive); });
        }
        menu.exec(event->globalPos());
    }

private:
    DriveSummary drive_;
    bool selected_;
    bool ejectMark_;
    ColorScheme scheme_;
    Palette palette_;
    Sidebar& sidebar_;
};

} // namespace

QColor sidebarMaterial(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? srgb(18, 15, 28, 0.58) : srgb(241, 239, 247, 0.74);
}

Sidebar::Sidebar(WindowModel& model, ColorScheme scheme, double topPadding, WindowChrome& chrome, QWidget* parent)
    : QWidget(parent), model_(model), scheme_(scheme), palette_(scheme), topPadding_(topPadding), chrome_(chrome)
{
    setFixedWidth(sidebarWidth);
    list_ = new QWidget(this);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(1);
    if (!RenderRun::storeShot()) {
        footer_ = new SidebarFooter(
            palette_, [this](Page page) { go(page); }, [this](double height) { footerMeasured(height); }, this);
    }
    connect(&model_, &WindowModel::changed, this, [this] { reload(); });
    reload();
}

std::vector<Page> Sidebar::insightPages(bool externalSelection)
{
    if (externalSelection) return {Page::overview};
    return {Page::overview, Page::swap, Page::writes, Page::forecast, Page::history};
}

std::vector<Sidebar::MenuItem> Sidebar::menuItems(const DriveSummary& drive) const
{
    std::vector<MenuItem> items;
    if (model_.canMountAgain(drive)) {
        items.push_back({MenuItem::Action::mountAgain, qText(formatted("Mount %@ again", {drive.name}))});
    } else if (drive.canEject()) {
        const std::string title = drive.raid ? CommonWording::raidMemberEjectHelp(drive.raid->setName,
                                                                                   drive.raid->memberCount)
                                             : formatted("Eject %@", {drive.name});
        items.push_back({MenuItem::Action::eject, qText(title)});
    }
    if (drive.offersUSBCheck(model_.usbAccessAvailable())) {
        items.push_back({MenuItem::Action::usbCheck, qText(text("Check health over USB"))});
    }
    items.push_back({MenuItem::Action::checkNow, qText(text("Check now"))});
    return items;
}

void Sidebar::perform(const MenuItem::Action action, const DriveSummary& drive)
{
    switch (action) {
    case MenuItem::Action::mountAgain: model_.mountAgain(drive); break;
    case MenuItem::Action::eject: model_.eject(drive); break;
    case MenuItem::Action::usbCheck: model_.startUSBRead(drive); break;
    case MenuItem::Action::checkNow: model_.refresh(); break;
    }
}

void Sidebar::clickDrive(const DriveSummary& drive)
{
    model_.setSelectedID(drive.id);
    if (!isDrivePage(page_)) go(Page::overview);
}

void Sidebar::go(Page page)
{
    if (pageRequest_) pageRequest_(page);
    else setPage(page);
}

void Sidebar::setPage(Page page)
{
    if (page_ == page) return;
    page_ = page;
    reload();
}

void Sidebar::setColorScheme(ColorScheme scheme)
{
    scheme_ = scheme;
    palette_ = Palette(scheme);
    if (footer_) footer_->setTheme(palette_);
    reload();
}

std::uint64_t Sidebar::ownBytes(std::uint64_t selfWrittenBytes, std::uint64_t benchmarkBytes)
{
    return selfWrittenBytes - std::min(benchmarkBytes, selfWrittenBytes);
}

std::optional<double> Sidebar::cpuPercent(const SystemStats& system)
{
    if (!(system.selfAliveSeconds >= 20)) return std::nullopt;
    return system.selfCPUPercent;
}

void Sidebar::addHeading(const char* key, bool first)
{
    listLayout_->addWidget(new SidebarHeading(upper(text(key)), first, palette_, list_));
}

void Sidebar::addDriveRow(const DriveSummary& drive, bool selected)
{
    const bool mark = marksEject(model_.ejectState(drive.id), drive);
    listLayout_->addWidget(new SidebarDriveRow(drive, selected, mark, scheme_, palette_, *this, list_));
}

void Sidebar::addPageRow(Page page)
{
    auto* row = new SidebarPageRow(page, page == page_, palette_, list_);
    connect(row, &QAbstractButton::clicked, this, [this, page] { go(page); });
    listLayout_->addWidget(row);
}

void Sidebar::reload()
{
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<DriveSummary> drives = model_.drives();
    const std::optional<DriveSummary> selected = model_.selectedDrive();
    const auto isSelected = [&](const DriveSummary& drive) {
        return isDrivePage(page_) && selected && selected->listKey() == drive.listKey();
    };

    addHeading("Drives", true);
    for (const DriveSummary& drive : drives) {
        if (!drive.raid) addDriveRow(drive, isSelected(drive));
    }
    for (const RAIDGroup& group : RAIDGroup::groups(drives)) {
        const std::optional<DriveKit::RAIDInfo> facts =
            group.drives.empty() ? std::nullopt : group.drives.front().raid;
        auto* holder = new QWidget(list_);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(sidePadding, 8, sidePadding, 2);
        holderLayout->addWidget(
            new RAIDLabel(raidLabelText(group.name, group.level, group.status, facts), palette_, 9.5, holder));
        listLayout_->addWidget(holder);
        for (const DriveSummary& member : group.drives) addDriveRow(member, isSelected(member));
    }

    addHeading("Insights", false);
    const bool external = selected && selected->kind != DriveSummary::Kind::internalSSD;
    for (const Page page : insightPages(external)) addPageRow(page);
    addHeading("Tools", false);
    addPageRow(Page::healthData);
    addPageRow(Page::report);

    updateFooter();
    list_->setFixedWidth(columnWidth);
    listLayout_->activate();
    const int height = listLayout_->sizeHint().height();
    list_->setFixedHeight(height);
    list_->move(sidePadding, static_cast<int>(topPadding_));
    listMeasured(height);
    update();
}

void Sidebar::updateFooter()
{
    if (!footer_) return;
    const SystemStats system = model_.system();
    const std::uint64_t bench = model_.benchmarkBytes();
    footer_->setFigures(ownBytes(system.selfWrittenBytes, bench), cpuPercent(system), bench);
    footer_->setPage(page_);
    footer_->setFixedWidth(columnWidth);
    const int height = footer_->heightForWidth(columnWidth);
    footer_->setFixedHeight(height);
    footerMeasured(height);
}

void Sidebar::resizeEvent(QResizeEvent*)
{
    if (footer_) footer_->move(sidePadding, height() - bottomPadding - footer_->height());
}

void Sidebar::listMeasured(double height)
{
    if (height == listHeight_) return;
    listHeight_ = height;
    publish();
}

void Sidebar::footerMeasured(double height)
{
    if (height == footerHeight_) return;
    footerHeight_ = height;
    if (footer_) footer_->move(sidePadding, this->height() - bottomPadding - static_cast<int>(height));
    publish();
}

void Sidebar::publish()
{
    if (!(listHeight_ > 0 && footerHeight_ > 0)) return;
    chrome_.setSidebarHeight(topPadding_ + listHeight_ + footerGap + footerHeight_ + bottomPadding);
    chrome_.proposeHeight();
}

void Sidebar::paintEvent(QPaintEvent*) {}

} // namespace Pelloran
