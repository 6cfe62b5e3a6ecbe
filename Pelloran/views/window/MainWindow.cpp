#include "Pelloran/views/window/MainWindow.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Mirror.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/views/kit/Transaction.h"
#include "Pelloran/views/window/ChromelessWindow.h"
#include "Pelloran/views/window/Enter.h"
#include "Pelloran/views/window/Leaving.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Pelloran/views/window/ScrollIfLive.h"
#include "Pelloran/views/window/Sidebar.h"
#include "Pelloran/views/window/WindowBackground.h"
#include "Pelloran/views/window/WindowButtons.h"
#include "Pelloran/views/window/WindowChrome.h"
#include "Pelloran/views/window/WindowMetrics.h"
#include "Pelloran/views/window/WindowOnScreen.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtCore/QEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWindow>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace Pelloran {

namespace {

// The sidebar's translucent fill and the hairline to its right.
class SidebarBacking : public QWidget {
public:
    SidebarBacking(ColorScheme scheme, QWidget* parent) : QWidget(parent), scheme_(scheme)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColorScheme(ColorScheme scheme)
    {
        scheme_ = scheme;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(Mirror::rect(*this, QRectF(0, 0, Sidebar::sidebarWidth, height())), sidebarMaterial(scheme_));
        painter.fillRect(Mirror::rect(*this, QRectF(Sidebar::sidebarWidth, 0, 1, height())), Palette(scheme_).hairline);
    }

private:
    ColorScheme scheme_;
};

// The Insights pages the selected drive offers; nothing without a drive.
std::optional<std::vector<Page>> offeredPages(const std::optional<DriveSummary>& drive)
{
    if (!drive) return std::nullopt;
    return Sidebar::insightPages(drive);
}

// The page views that animate their own parts.
bool entersItself(Page page) { return page == Page::overview || page == Page::healthData || page == Page::settings; }

} // namespace

MainWindow::MainWindow(WindowModel& model, ColorScheme scheme, std::optional<Page> page,
                       const std::vector<std::string>& arguments, WindowChrome* chrome, QWidget* parent)
    : QWidget(parent), model_(model), scheme_(scheme), page_(launchPage(page, arguments)),
      chrome_(chrome ? *chrome : WindowChrome::shared())
{
    setObjectName(QStringLiteral("main"));
    // No system frame from the start, so restyling a shown window never has to recreate it.
    setWindowFlag(Qt::FramelessWindowHint, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setWindowTitle(QStringLiteral("Pelloran"));
    resize(windowWidth, defaultHeight);
    setMouseTracking(true);

    const Palette palette(scheme_);
    const auto selected = model_.selectedDrive();
    background_ = new WindowBackground(signal(selected ? selected->tier : Tier::healthy, scheme_), scheme_, this);
    sidebarBacking_ = new SidebarBacking(scheme_, this);

    sidebar_ = new Sidebar(model_, scheme_, sidebarTopPadding, chrome_, this);
    sidebar_->setPage(page_);
    sidebar_->setPageRequest([this](Page requested) { setPage(requested); });

    pageArea_ = new QWidget();
    pageArea_->setFixedWidth(pageAreaWidth);
    auto* areaLayout = new QVBoxLayout(pageArea_);
    areaLayout->setContentsMargins(pageSide, pageTop, pageSide, pageBottom);
    areaLayout->setSpacing(0);
    areaLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The line stands 40 pt in from every side of the page area's own padding.
    auto* lookingHolder = new QWidget(pageArea_);
    auto* lookingLayout = new QVBoxLayout(lookingHolder);
    lookingLayout->setContentsMargins(40, 40, 40, 40);
    looking_ = new QLabel(lookingHolder);
    lookingLayout->addWidget(looking_);
    looking_->setTextFormat(Qt::PlainText);
    QFont mono = Fonts::mono();
    Fonts::setTracking(mono, 1.4);
    looking_->setFont(mono);
    looking_->setText(LanguageLook::capitals(QString::fromStdString(text("Looking for drives…"))));
    QPalette labelPalette = looking_->palette();
    labelPalette.setColor(QPalette::WindowText, palette.ink3);
    looking_->setPalette(labelPalette);
    areaLayout->addWidget(lookingHolder, 0, Qt::AlignTop | Qt::AlignLeft);
    pageHolder_ = scrollIfLive(pageArea_, scheme_, this);
    if (auto* scroller = qobject_cast<QScrollArea*>(pageHolder_)) scroller->setWidgetResizable(false);

    buttons_ = new WindowButtons(true, scheme_, this);

    onScreen_ = new WindowOnScreenRoot(*this);

    requests_ = model_.requests();
    offered_ = offeredPages(selected);
    connect(&model_, &WindowModel::changed, this, [this] { modelChanged(); });
    rebuildPage();
    layOut();
}

MainWindow::~MainWindow()
{
    if (pageView_) pageView_->removeEventFilter(this);
}

std::string MainWindow::contentKey(const std::optional<DriveSummary>& selected, Page page)
{
    return (selected ? selected->listKey().text() : std::string("-")) + "-" + std::string(rawValue(page));
}

Leaving* MainWindow::leavingPage() const { return leaving_; }

bool MainWindow::onScreen() const { return onScreen_->onScreen(); }

std::string MainWindow::contentKey() const { return contentKey(model_.selectedDrive(), page_); }

void MainWindow::setPageFactory(PageFactory factory)
{
    factory_ = std::move(factory);
    shownKey_.clear();
    rebuildPage();
}

void MainWindow::setDrivelessPageFactory(DrivelessPageFactory factory)
{
    drivelessFactory_ = std::move(factory);
    shownKey_.clear();
    rebuildPage();
}

void MainWindow::setPage(Page page)
{
    sidebar_->setPage(page);
    if (page_ == page) return;
    page_ = page;
    rebuildPage();
}

void MainWindow::setColorScheme(ColorScheme scheme)
{
    if (scheme_ == scheme) return;
    scheme_ = scheme;
    background_->setColorScheme(scheme);
    static_cast<SidebarBacking*>(sidebarBacking_)->setColorScheme(scheme);
    sidebar_->setColorScheme(scheme);
    buttons_->setColorScheme(scheme);
    styleScroller(*pageHolder_, scheme);
    QPalette labelPalette = looking_->palette();
    labelPalette.setColor(QPalette::WindowText, Palette(scheme).ink3);
    looking_->setPalette(labelPalette);
    const auto selected = model_.selectedDrive();
    background_->setSignal(signal(selected ? selected->tier : Tier::healthy, scheme_));
    shownKey_.clear();
    rebuildPage();
}

void MainWindow::modelChanged()
{
    const auto selected = model_.selectedDrive();
    const WindowModel::Requests requests = model_.requests();
    // Only changes count: the values found when the window was made were taken then.
    {
        const Transaction requested(Motion::snappy);
        if (requests.about != requests_.about) setPage(Page::about);
        if (requests.settings != requests_.settings) setPage(Page::settings);
        if (requests.drive != requests_.drive) setPage(Page::overview);
        if (requests.scanShow != requests_.scanShow) setPage(Page::healthData);
    }
    // About and Settings give way only to a drive the person chose (a row of
    // the sidebar or the tray panel, the plug-in card): the drive shown also
    // changes when the selected one is hidden in Settings, shown again or
    // unplugged, and the person stays where they are then. Leaving adds no
    // animation of its own: a click on a drive row already switched with the
    // snappy spring.
    const bool chose = requests.chosen != requests_.chosen;
    requests_ = requests;
    if (chose && !isDrivePage(page_)) setPage(Page::overview);
    // A drive that does not offer the Insights page shown (an external drive
    // has no Swap, a disk without health data no History) shows its overview.
    auto offered = offeredPages(selected);
    if (offered != offered_) {
        offered_ = std::move(offered);
        const bool keeps = page_ == Page::overview || page_ == Page::healthData || page_ == Page::report ||
                           !isDrivePage(page_) ||
                           (offered_ && std::find(offered_->begin(), offered_->end(), page_) != offered_->end());
        const Transaction atOnce(std::nullopt);
        if (offered_ && !keeps) setPage(Page::overview);
    }
    background_->setSignal(signal(selected ? selected->tier : Tier::healthy, scheme_));
    rebuildPage();
}

void MainWindow::rebuildPage()
{
    const auto selected = model_.selectedDrive();
    const std::string key = contentKey(selected, page_);
    if (key == shownKey_) return;
    // A new drive or a new page replaces the view: the old one fades out
    // rising 4 pt over the new one. Drawing the same content again (a theme
    // switch, new page views) replaces nothing the person sees.
    const bool replaces = !shownKey_.empty() && pageView_ && pageView_->objectName().toStdString() != key;
    shownKey_ = key;
    auto* layout = static_cast<QVBoxLayout*>(pageArea_->layout());
    if (pageView_) {
        if (replaces) {
            if (leaving_) leaving_->deleteLater();
            leaving_ = Leaving::start(*pageView_, *pageArea_);
        }
        pageView_->removeEventFilter(this);
        layout->removeWidget(pageView_);
        pageView_->deleteLater();
        pageView_ = nullptr;
    }
    // About and Settings belong to no drive: they show without one, so the
    // settings stay within reach while no drive is listed.
    const bool shows = selected || !isDrivePage(page_);
    looking_->parentWidget()->setVisible(!shows);
    if (shows) {
        QWidget* view = !isDrivePage(page_) && drivelessFactory_ ? drivelessFactory_(page_, pageArea_) : nullptr;
        if (!view && selected && factory_) view = factory_(page_, *selected, pageArea_);
        // A page whose view is not built yet leaves the area empty.
        if (!view) view = new QWidget(pageArea_);
        view->setObjectName(QString::fromStdString(key));
        if (!entersItself(page_)) new Enter(*view, 0);
        layout->addWidget(view, 0, Qt::AlignTop | Qt::AlignLeft);
        // Shown now, not on a later turn of the event loop, so a switch that
        // follows at once still has a page on screen to let leave.
        view->show();
        view->installEventFilter(this);
        pageView_ = view;
    }
    if (leaving_) leaving_->raise();
    measurePage();
}

void MainWindow::measurePage()
{
    if (pageView_) {
        const int inner = pageAreaWidth - 2 * pageSide;
        const double height = pageView_->hasHeightForWidth()
                                  ? pageView_->heightForWidth(inner)
                                  : std::max(pageView_->sizeHint().height(), pageView_->minimumHeight());
        // The page's layout is given its height at this width, not its size
        // hint: wrapped text needs more lines at the page's width than the
        // hint allows for, and a page held to its hint squeezes its cards.
        if (pageView_->hasHeightForWidth()) pageView_->setMinimumHeight(static_cast<int>(height));
        pageMeasured(pageView_->objectName().toStdString(), std::max(0.0, height));
    } else {
        pageMeasured(shownKey_, looking_->parentWidget()->sizeHint().height());
    }
    pageArea_->adjustSize();
    pageArea_->resize(pageAreaWidth, std::max(pageArea_->sizeHint().height(), pageHolder_->height()));
}

void MainWindow::pageMeasured(const std::string& key, double height)
{
    if (key != contentKey()) return;
    chrome_.setPageHeight(height + pageTop + pageBottom);
    chrome_.proposeHeight();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pageView_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        measurePage();
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::layOut()
{
    // The sidebar leads: on the left, on the right in a right-to-left language.
    background_->setGeometry(rect());
    sidebarBacking_->setGeometry(Mirror::rect(*this, QRect(0, 0, Sidebar::sidebarWidth + 1, height())));
    sidebar_->setGeometry(Mirror::rect(*this, QRect(0, 0, Sidebar::sidebarWidth, height())));
    pageHolder_->setGeometry(Mirror::rect(*this, QRect(Sidebar::sidebarWidth + 1, 0, pageAreaWidth, height())));
    buttons_->move(Mirror::rect(*this, QRect(QPoint(18, 16), buttons_->size())).topLeft());
    if (pageHolder_ != pageArea_) {
        pageArea_->resize(pageAreaWidth, std::max(pageArea_->sizeHint().height(), height()));
    } else {
        pageArea_->resize(pageAreaWidth, height());
    }
    buttons_->raise();
}

void MainWindow::resizeEvent(QResizeEvent*) { layOut(); }

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ChromelessWindow::restyle(*this, chrome_.metrics(), [chrome = &chrome_] { chrome->scheduleFit(); });
}

void MainWindow::enterEvent(QEnterEvent*) { buttons_->setWindowHovered(true); }
void MainWindow::leaveEvent(QEvent*) { buttons_->setWindowHovered(false); }

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    // The window moves by dragging its background.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace Pelloran
