/*
 * Lays out the tray panel's header, scrolling drive sections and footer, and keeps them in step
 * with the store. A store change arrives in storeChanged, which compares the new drive list with
 * the kept one: rows are updated in place while the same drives stand in the same places,
 * otherwise the sections are rebuilt from scratch. Header, facts and set buttons are refreshed
 * after either path. Clicks look up the current drive or set by key or name, because the records
 * may have been replaced since the widgets were made. The height of the scrolling area is worked
 * out by hand, from the content and the optional limit.
 */
#include "Pelloran/views/menubar/MenuBarPanelContent.h"

#include "Pelloran/views/actionviews/StoreFollower.h"
#include "Pelloran/state/store/EjectOffer.h"
#include "Pelloran/rules/catalog/LetterTracking.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/BrandLogo.h"
#include "Pelloran/views/kit/FocusRings.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/RAIDLabel.h"
#include "Pelloran/views/kit/RAIDLabelText.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/menubar/MenuBarScanLine.h"
#include "Pelloran/views/menubar/OwnDriveRow.h"
#include "Pelloran/views/menubar/PanelText.h"
#include "Pelloran/state/menubarmodel/PanelWording.h"
#include "Pelloran/rules/model/CommonWording.h"
#include "Pelloran/state/store/DriveStore.h"
#include "Pelloran/views/window/PlainText.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Pelloran {

namespace {

// The column's side margin is padding less rowReach, 14 - 8 = 6 points, and inset() adds the 8
// back. Headings and buttons so stand 14 points in, while a row's highlight starts at 6.
constexpr int padding = 14;
// Rows reach 8 points past the content on either side for their highlight.
constexpr int rowReach = 8;

// "Quit": a plain button, its title in the secondary ink.
class PlainButton : public QAbstractButton {
public:
    PlainButton(const QString& title, const QColor& color, QWidget* parent) : QAbstractButton(parent), color_(color)
    {
        setText(title);
        setAccessibleName(title);
        // Reached with the Tab key; a mouse click leaves the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Rounded up so that the last glyph is not cut, then 4 points of room: a title 24.3 points
        // wide asks for 25 + 4 = 29.
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 4,
                     static_cast<int>(std::ceil(metrics.height())) + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(isDown() ? color_.darker(130) : color_);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor color_;
};

// The structure of the drive blocks: which drives stand where. A refresh
// that keeps it updates the rows in place, so a hovered row stays hovered.
std::vector<std::string> structureOf(const PanelSections& sections)
{
    // An ejectable set A with members k1 and k2 and no own drive or loose drives gives "own:",
    // "external" or "other", "set:A:eject", "member:k1", "member:k2". Order counts, so two drives
    // that trade places make a new structure.
    std::vector<std::string> parts;
    parts.push_back(sections.ownDrive ? "own:" + sections.ownDrive->listKey().text() : "own:");
    parts.push_back(sections.othersAllExternal ? "external" : "other");
    for (const auto& drive : sections.loose) parts.push_back("loose:" + drive.listKey().text());
    for (const auto& set : sections.sets) {
        // Whether the set can be ejected is part of its entry: the button is made in rebuild(), so
        // a set that gains or loses the ability needs one.
        parts.push_back("set:" + set.name + (PanelSections::setCanEject(set) ? ":eject" : ""));
        for (const auto& member : set.drives) parts.push_back("member:" + member.listKey().text());
    }
    return parts;
}

} // namespace

MenuBarPanelContent::MenuBarPanelContent(DriveStore& store, ColorScheme scheme, Actions actions, QWidget* parent)
    : QWidget(parent), store_(store), scheme_(scheme), palette_(scheme), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("menuBarPanelContent"));
    setFixedWidth(width);
    QPalette colours = palette();
    // Here palette() is QWidget's own, not the palette_ member; child widgets without a text
    // colour of their own inherit this ink.
    colours.setColor(QPalette::WindowText, palette_.ink);
    setPalette(colours);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(padding - rowReach, padding, padding - rowReach, padding);
    column_->setSpacing(0);

    // Header: the logo, the verdict and the count.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(new BrandLogo(30, 20, header), 0, Qt::AlignVCenter);
    auto* headerTexts = new QWidget(header);
    auto* headerColumn = new QVBoxLayout(headerTexts);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(2);
    title_ = new PanelText(QString(), Fonts::system(13.5, FontWeight::semibold), palette_.ink, headerTexts);
    title_->setMinimumScale(0.85);
    title_->setObjectName(QStringLiteral("panelTitle"));
    subtitle_ = new PanelText(QString(), Fonts::system(12, FontWeight::regular), palette_.ink2, headerTexts);
    subtitle_->setMinimumScale(0.85);
    subtitle_->setObjectName(QStringLiteral("panelSubtitle"));
    headerColumn->addWidget(title_);
    headerColumn->addWidget(subtitle_);
    headerRow->addWidget(headerTexts, 1, Qt::AlignVCenter);
    column_->addWidget(inset(header, 0, 12));
    column_->addWidget(inset(divider()));

    // The drive sections, in an area that scrolls when the panel would run
    // past the screen; as tall as they are otherwise.
    sectionsArea_ = new QScrollArea(this);
    sectionsArea_->setObjectName(QStringLiteral("driveSections"));
    sectionsArea_->setFrameShape(QFrame::NoFrame);
    sectionsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sectionsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The holder follows the viewport's width, so the rows are laid out again for the room they
    // have instead of keeping a width of their own.
    sectionsArea_->setWidgetResizable(true);
    sectionsArea_->setFocusPolicy(Qt::NoFocus);
    sectionsArea_->setAutoFillBackground(false);
    // The area and its viewport are separate widgets, and each would paint a background over the
    // surface drawn in paintEvent.
    sectionsArea_->viewport()->setAutoFillBackground(false);
    // A thin bar in the panel's own ink, over nothing of its own.
    sectionsArea_->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(palette_.ink3.name(QColor::HexArgb)));
    sectionsHolder_ = new QWidget(sectionsArea_);
    sectionsColumn_ = new QVBoxLayout(sectionsHolder_);
    sectionsColumn_->setContentsMargins(0, 0, 0, 0);
    sectionsColumn_->setSpacing(0);
    sectionsArea_->setWidget(sectionsHolder_);
    // The panel's own surface shows through (setWidget fills the widget's background).
    sectionsHolder_->setAutoFillBackground(false);
    // The holder gets a LayoutRequest when something inside it changes size; eventFilter uses that
    // to fit the area again.
    sectionsHolder_->installEventFilter(this);
    column_->addWidget(sectionsArea_);

    // Footer: the ways out.
    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(8);
    open_ = new StyledButton(QString::fromStdString(text("Open Pelloran")), ButtonStyle::primary, false, scheme_, footer);
    open_->setObjectName(QStringLiteral("openPelloran"));
    settings_ = new StyledButton(QString::fromStdString(text("Settings…")), ButtonStyle::secondary, false, scheme_, footer);
    settings_->setObjectName(QStringLiteral("openSettings"));
    auto* quit = new PlainButton(QString::fromStdString(text("Quit")), palette_.ink2, footer);
    FocusRings::add(*quit, [this, quit] { return focusRing(QRectF(quit->rect()), 5, palette_); });
    quit->setFont(Fonts::system(13, FontWeight::regular));
    quit->setObjectName(QStringLiteral("quit"));
    quit_ = quit;
    footerRow->addWidget(open_);
    footerRow->addWidget(settings_);
    // The stretch takes the spare width, which keeps the two main buttons on the left and Quit at
    // the right edge.
    footerRow->addStretch(1);
    footerRow->addWidget(quit_);
    column_->addWidget(inset(footer, 12, 0));

    connect(open_, &QAbstractButton::clicked, this, [this] {
        if (actions_.openMain) actions_.openMain();
    });
    connect(settings_, &QAbstractButton::clicked, this, [this] { openSettings(); });
    connect(quit_, &QAbstractButton::clicked, this, [this] {
        if (actions_.quit) actions_.quit();
    });

    follower_ = std::make_unique<StoreFollower>(
        store_, this,
        [](DriveStore::Field field) {
            using Field = DriveStore::Field;
            // These are the fields that lead to a refresh: the drive list, the time of the last
            // check, the computer's figures and the eject states.
            return field == Field::allDrives || field == Field::lastRefresh || field == Field::system ||
                   field == Field::ejectStates;
        },
        [this] { storeChanged(true); });
    // The first fill keeps this order: the sections are cut from drives_, rebuild() lays out
    // sections_, and the header counts drives_.
    drives_ = store_.drives();
    sections_ = PanelSections::of(drives_);
    rebuild();
    updateHeader();
}

MenuBarPanelContent::~MenuBarPanelContent() = default;

// Puts the item in a holder that adds rowReach on both sides, and returns the holder for the
// caller to place in a layout. The holder becomes the item's parent, so deleting the holder
// deletes the item too.
QWidget* MenuBarPanelContent::inset(QWidget* item, int top, int bottom)
{
    auto* holder = new QWidget(this);
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(rowReach, top, rowReach, bottom);
    box->setSpacing(0);
    item->setParent(holder);
    box->addWidget(item);
    return holder;
}

QWidget* MenuBarPanelContent::divider()
{
    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    // The line has no painting of its own: the automatic fill with the Window colour is what makes
    // it visible.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, palette_.hairline);
    line->setPalette(colours);
    return line;
}

// Takes the catalogue key of the heading, not its shown text. The label is also noted in
// headings_, which rebuild() empties before it calls here again.
QWidget* MenuBarPanelContent::heading(const std::string& key)
{
    auto* label = new PanelText(LanguageLook::capitals(QString::fromStdString(text(key))), Fonts::mono(), palette_.ink3, this);
    label->setTracking(1.4);
    headings_.push_back(label);
    return inset(label, 12, 6);
}

void MenuBarPanelContent::storeChanged(bool)
{
    auto drives = store_.drives();
    // An equal list skips the rows, but the three updates at the end still run: the time of the
    // check, the figures and the eject states are read from the store and can change while the
    // list does not.
    if (drives != drives_) {
        auto sections = PanelSections::of(drives);
        // Compared before the members are replaced, while sections_ still describes the widgets on
        // screen.
        const bool sameStructure = structureOf(sections) == structureOf(sections_);
        drives_ = std::move(drives);
        sections_ = std::move(sections);
        if (sameStructure) {
            if (ownRow_ && sections_.ownDrive) ownRow_->setDrive(*sections_.ownDrive);
            for (const auto& drive : drives_) {
                // A drive whose key has no row in this map is passed over; the computer's own disk
                // is updated through ownRow_ above.
                if (const auto found = rows_.find(drive.listKey()); found != rows_.end()) found->second->setDrive(drive);
            }
            // The button stays and its copy of the set is renewed, found by name. Without this,
            // updateSetButtons would go on asking about the old member records.
            for (auto& [set, button] : setButtons_) {
                for (const auto& current : sections_.sets) {
                    if (current.name == set.name) set = current;
                }
            }
        } else {
            rebuild();
        }
    }
    updateHeader();
    updateFacts();
    updateSetButtons();
}

void MenuBarPanelContent::rebuild()
{
    // Everything below the header goes and is built again from the sections.
    while (QLayoutItem* item = sectionsColumn_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so a widget whose signal led here is not
            // destroyed while its handler still runs. Hiding it now keeps it from showing beside
            // its replacement until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These point into the widgets just given up. They are emptied before anything new is built,
    // so that no later update reaches a deleted row, button or label.
    ownRow_ = nullptr;
    rows_.clear();
    rowList_.clear();
    setButtons_.clear();
    facts_.clear();
    headings_.clear();

    if (sections_.ownDrive) {
        sectionsColumn_->addWidget(heading("This Mac"));
        // The click keeps the key, not the record: it looks up the drive as currently listed, and
        // does nothing when the drive has gone.
        const ListKey key = sections_.ownDrive->listKey();
        ownRow_ = new OwnDriveRow(*sections_.ownDrive, scheme_, [this, key] {
            if (const auto drive = DriveSummary::listedAs(drives_, key)) open(*drive);
        }, this);
        auto* ownHolder = new QWidget(this);
        auto* ownBox = new QVBoxLayout(ownHolder);
        ownBox->setContentsMargins(0, 0, 0, 2);
        ownBox->addWidget(ownRow_);
        sectionsColumn_->addWidget(ownHolder);
        auto* facts = new QWidget(this);
        auto* factsColumn = new QVBoxLayout(facts);
        factsColumn->setContentsMargins(0, 0, 0, 0);
        factsColumn->setSpacing(6);
        // The order matters: updateFacts fills facts_ by index, the written bytes at 0 and the
        // swap at 1.
        for (const char* label : {"Written since startup", "Swap since startup"}) {
            auto* row = new QWidget(facts);
            auto* rowBox = new QHBoxLayout(row);
            rowBox->setContentsMargins(0, 0, 0, 0);
            rowBox->addWidget(new PanelText(QString::fromStdString(text(label)), Fonts::system(12.5, FontWeight::regular),
                                            palette_.ink2, row));
            rowBox->addStretch(1);
            auto* value = new PanelText(QString(), Fonts::system(12.5, FontWeight::medium), palette_.ink, row);
            value->setTabular(true);
            value->setTrailing(true);
            facts_.push_back(value);
            rowBox->addWidget(value);
            factsColumn->addWidget(row);
        }
        sectionsColumn_->addWidget(inset(facts, 0, 12));
        sectionsColumn_->addWidget(inset(divider()));
    }

    if (sections_.hasOthers) {
        sectionsColumn_->addWidget(heading(sections_.othersAllExternal ? "External drives" : "Other drives"));
        auto* list = new QWidget(this);
        auto* listColumn = new QVBoxLayout(list);
        listColumn->setContentsMargins(0, 0, 0, 4);
        listColumn->setSpacing(0);
        // Adds one row at the bottom of the list and records it twice: rows_ finds it by key for
        // updates, while rowList_ keeps the order on screen, which a map sorted by key would lose.
        const auto addRow = [this, listColumn, list](const DriveSummary& drive) {
            const ListKey key = drive.listKey();
            auto* row = new DriveRow(store_, drive, scheme_, [this, key] {
                if (const auto current = DriveSummary::listedAs(drives_, key)) open(*current);
            }, actions_.rowHooks, false, list);
            rows_[key] = row;
            rowList_.push_back(row);
            listColumn->addWidget(row);
        };
        // Loose drives come before the sets, the same order in which structureOf lists them.
        for (const auto& drive : sections_.loose) addRow(drive);
        for (const auto& set : sections_.sets) {
            auto* header = new QWidget(list);
            auto* headerRow = new QHBoxLayout(header);
            headerRow->setContentsMargins(rowReach, 6, rowReach, 0);
            // Needs a set with at least one drive, since front() of an empty list is undefined.
            // The first member's RAID record speaks for the set in the label.
            const auto& first = set.drives.front();
            headerRow->addWidget(new RAIDLabel(raidLabelText(set.name, set.level, set.status, first.raid), palette_, 9.5, header),
                                 0, Qt::AlignVCenter);
            headerRow->addStretch(1);
            if (PanelSections::setCanEject(set)) {
                auto* button = new StyledButton(ButtonContent::symbolAndTitle("eject", QString::fromStdString(text("Eject set"))),
                                                ButtonStyle::ghost, false, scheme_, header);
                button->setObjectName(QStringLiteral("ejectSet"));
                button->setToolTip(plainToolTip(QString::fromStdString(
                    CommonWording::raidSetEjectHelp(set.name, PanelSections::ejectSetCount(set)))));
                // The name is copied because set refers into sections_, which a later refresh
                // replaces. The click then finds the set as it is at that moment, and a set that
                // has gone starts nothing.
                const std::string name = set.name;
                connect(button, &QAbstractButton::clicked, this, [this, name] {
                    for (const auto& current : sections_.sets) {
                        if (current.name == name) return ejectSet(current);
                    }
                });
                setButtons_.emplace_back(set, button);
                headerRow->addWidget(button, 0, Qt::AlignVCenter);
            }
            listColumn->addWidget(header);
            for (const auto& member : set.drives) addRow(member);
        }
        sectionsColumn_->addWidget(list);
        sectionsColumn_->addWidget(inset(divider()));
    }
    // The new value labels are blank and the new buttons not yet matched to the eject states, so
    // both are filled in before the height is measured.
    updateFacts();
    updateSetButtons();
    fitSections();
    // Tells the layout around the panel that its size hint may have changed.
    updateGeometry();
}

void MenuBarPanelContent::setHeightLimit(std::optional<int> height)
{
    if (heightLimit_ == height) return;
    heightLimit_ = height;
    fitSections();
}

void MenuBarPanelContent::fitSections()
{
    // Changing the area's height can set off layout work that leads back here; the flag makes such
    // a nested call return at once.
    if (fittingSections_) return;
    fittingSections_ = true;
    // The width left inside the column's side margins: 360 - 2 * (14 - 8) = 348.
    const int inner = width - 2 * (padding - rowReach);
    // totalHeightForWidth gives -1 for a layout in which nothing depends on the width, so the
    // plain size hint is used for that case.
    const int sectionsHeight = sectionsColumn_->hasHeightForWidth() ? sectionsColumn_->totalHeightForWidth(inner)
                                                                     : sectionsColumn_->totalSizeHint().height();
    int shown = std::max(0, sectionsHeight);
    if (heightLimit_) {
        // The header and the buttons keep their room; the sections take what is left.
        sectionsArea_->setFixedHeight(0);
        const int rest = column_->totalHeightForWidth(width) >= 0 ? column_->totalHeightForWidth(width)
                                                                  : column_->totalSizeHint().height();
        // With a limit of 600 and 150 for the rest, sections of 700 are shown at 450 and scroll,
        // while sections of 300 keep their 300. A limit of 100 would leave -50, which becomes 0.
        shown = std::clamp(*heightLimit_ - rest, 0, shown);
    }
    // Without a limit, an area that already has this height is left alone, which spares another
    // round of layout.
    if (sectionsArea_->height() != shown || sectionsArea_->minimumHeight() != shown) sectionsArea_->setFixedHeight(shown);
    fittingSections_ = false;
}

bool MenuBarPanelContent::eventFilter(QObject* watched, QEvent* event)
{
    // A row grew or shrank (its line took a second line): the area follows.
    if (watched == sectionsHolder_ && event->type() == QEvent::LayoutRequest) fitSections();
    // The event is watched, not consumed: the holder still has to handle its own layout request.
    return QWidget::eventFilter(watched, event);
}

void MenuBarPanelContent::updateHeader()
{
    title_->setSentence(CommonWording::panelTitle(drives_));
    // A clock handed in by the caller takes the place of the system's, so the phrase about the
    // last check can be made to come out the same each time.
    const Support::Date now = actions_.now ? actions_.now() : Support::SystemClock::shared().now();
    subtitle_->setText(QString::fromStdString(CommonWording::panelSubtitle(
        static_cast<std::int64_t>(drives_.size()), PanelWording::checkedPhrase(store_.lastRefresh(), now))));
}

void MenuBarPanelContent::updateFacts()
{
    // The two labels exist only while the computer's own disk is listed; otherwise the list is
    // empty and there is nothing to fill.
    if (facts_.size() != 2) return;
    facts_[0]->setText(QString::fromStdString(PanelWording::factValue(store_.system().writtenSinceBootBytes)));
    facts_[1]->setText(QString::fromStdString(PanelWording::factValue(store_.system().swapOutBytesSinceBoot)));
}

void MenuBarPanelContent::updateSetButtons()
{
    // While the set is being ejected its button rests: a second click would
    // start nothing, and the member rows carry the progress. A set that is
    // out offers no eject at all, as an ejected drive offers none.
    for (const auto& [set, button] : setButtons_) {
        // One member being ejected is enough to rest the button, but it takes all of them being
        // out to hide it. With one member out and the other idle, the button stays visible and can
        // be pressed if ejecting is available.
        const bool ejecting = std::any_of(set.drives.begin(), set.drives.end(), [this](const DriveSummary& member) {
            const auto state = store_.ejectState(member);
            // A drive may have no eject state at all, so that is tested before its kind is read.
            return state && state->kind == EjectState::Kind::ejecting;
        });
        const bool out = std::all_of(set.drives.begin(), set.drives.end(),
                                     [this](const DriveSummary& member) { return isOut(store_.ejectState(member)); });
        button->setVisible(!out);
        button->setEnabled(!ejecting && store_.ejectAvailable());
    }
}

void MenuBarPanelContent::open(const DriveSummary& drive)
{
    // The drive is chosen first, so that it is already the store's choice when the scan card is
    // asked for and the main window comes up.
    store_.chooseDrive(drive);
    if (actions_.scanRunning && actions_.scanRunning(drive) && actions_.showScanTests) actions_.showScanTests();
    if (actions_.openMain) actions_.openMain();
}

void MenuBarPanelContent::ejectSet(const RAIDGroup& set)
{
    // Asked again here and not left to the disabled button, because this method is public and can
    // be called without a click.
    if (!store_.ejectAvailable()) return;
    store_.ejectSet(set);
    // Brings the buttons in line with the eject states at once, without waiting for the store's
    // next notice.
    updateSetButtons();
}

void MenuBarPanelContent::openSettings()
{
    // The main window is asked for before the settings, so the request is made after the panel's
    // way out has run.
    if (actions_.openMain) actions_.openMain();
    store_.requestSettings();
}

QString MenuBarPanelContent::title() const { return title_->text(); }

QString MenuBarPanelContent::subtitle() const { return subtitle_->text(); }

std::vector<DriveRow*> MenuBarPanelContent::rows() const { return rowList_; }

std::vector<StyledButton*> MenuBarPanelContent::ejectSetButtons() const
{
    std::vector<StyledButton*> buttons;
    for (const auto& entry : setButtons_) buttons.push_back(entry.second);
    return buttons;
}

std::vector<QString> MenuBarPanelContent::factValues() const
{
    std::vector<QString> values;
    for (const PanelText* fact : facts_) values.push_back(fact->text());
    return values;
}

std::vector<QString> MenuBarPanelContent::headings() const
{
    std::vector<QString> texts;
    for (const PanelText* label : headings_) texts.push_back(label->text());
    return texts;
}

// The width asked about is ignored, because the panel is fixed at 360. The parameter has no name
// here, so width in the body means the class constant.
int MenuBarPanelContent::heightForWidth(int) const
{
    // A column with nothing that wraps (a machine with no drive to list) has no
    // height for a width; its own size then holds, never a negative height.
    const int height = column_->totalHeightForWidth(width);
    return height >= 0 ? height : column_->totalSizeHint().height();
}

QSize MenuBarPanelContent::sizeHint() const { return QSize(width, heightForWidth(width)); }

void MenuBarPanelContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The window's own colour under the raised surface at 40 %: a window
    // without a compositor shows no desktop through it.
    painter.fillRect(rect(), palette_.window);
    painter.fillRect(rect(), withOpacity(palette_.raised, 0.4));
}

} // namespace Pelloran
