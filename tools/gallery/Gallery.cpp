// Draws every view of the UI kit off screen, in the light theme "Lab" and the
// dark theme "Void", at device pixel ratio 2, and writes one PNG per view and
// theme: <folder>/lab/<view>.png and <folder>/void/<view>.png.
//
//   pelloran-gallery [folder]      (default: ./gallery)
//
// It needs no display: it always uses Qt's offscreen platform.

#include "Pelloran/views/kit/AnimatedValue.h"
#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/ConnectionIcon.h"
#include "Pelloran/views/kit/EjectIcon.h"
#include "Pelloran/views/kit/FalconLogo.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/HealthCore.h"
#include "Pelloran/views/kit/NoticeCallout.h"
#include "Pelloran/views/kit/PageTabBar.h"
#include "Pelloran/views/kit/Pointer.h"
#include "Pelloran/views/kit/ProblemCallout.h"
#include "Pelloran/views/kit/RAIDLabel.h"
#include "Pelloran/views/kit/Rail.h"
#include "Pelloran/views/kit/SignalMeter.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/Symbols.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/kit/Tier.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Pelloran;

namespace {

// Paints the kit's widgets into image files without showing a window. main walks two themes and a
// table of views. For each pair, render() makes a fresh Sheet, lets the view's function fill it
// with captioned widgets, plays the queued animations on a clock moved by hand, sizes the sheet,
// paints it and saves it. That order matters: fill, play, size, paint. The one clock runs on from
// picture to picture, so only the time moved within a picture counts. A picture that fails is
// reported and turns the exit code to 1, but the remaining ones are still drawn.
constexpr double pixelRatio = 2;

// A sheet: the window's colour with the views laid out on it, each under a small caption.
class Sheet : public QWidget {
public:
    // The scheme is fixed for the sheet's life; render() makes another sheet for the other theme.
    // Margins and spacings are in logical units, so they double in the image's pixels.
    explicit Sheet(ColorScheme scheme) : palette_(scheme)
    {
        grid_ = new QGridLayout(this);
        grid_->setContentsMargins(24, 24, 24, 24);
        grid_->setHorizontalSpacing(28);
        grid_->setVerticalSpacing(10);
    }

    // Refers to the sheet's own palette, so the reference holds only while the sheet lives.
    const Palette& theme() const { return palette_; }

    // Starts an animation so that the picture catches it `seconds` after its start.
    void startBefore(double seconds, std::function<void()> start) { starts_.push_back({seconds, std::move(start)}); }

    // Runs the animations started for the picture on the clock, oldest first,
    // and moves the clock on to the moment the picture is taken.
    void playAnimations(Support::ManualClock& clock)
    {
        // Largest lead time first, because the clock only moves forward: the animation that must
        // be oldest in the picture has to start first. Builders can therefore queue their starts
        // in whatever order they like.
        std::sort(starts_.begin(), starts_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t index = 0; index < starts_.size(); ++index) {
            starts_[index].second();
            // The clock moves by the gap to the next start, and after the last start by all the
            // time that remains. With leads 0.35, 0.2 and 0.1 it moves 0.15, 0.1 and 0.1 s, so at
            // the end the three animations are 0.35, 0.2 and 0.1 s old. Equal leads give a gap of
            // 0 and start at the same moment.
            const double next = index + 1 < starts_.size() ? starts_[index + 1].first : 0;
            clock.advance(std::chrono::duration_cast<Support::Duration>(
                std::chrono::duration<double>(starts_[index].first - next)));
        }
        // The actions hold plain pointers to the sheet's views and are meant to run once; a second
        // call finds nothing to start.
        starts_.clear();
    }

    // Adds a view with its caption in the next cell of a row of `columns`.
    void add(QWidget* view, const QString& caption, int columns = 4, Qt::Alignment alignment = Qt::AlignLeft)
    {
        // Each row of cells takes two grid rows, the caption's and the view's below it. With 3
        // columns the fifth view (count_ 4) gets column 1, its caption in grid row 2 and itself in
        // row 3. The position is worked out from count_ alone, so every call on one sheet must
        // pass the same `columns`, which must not be 0; a different number could land on cells
        // already taken.
        const int row = 2 * (count_ / columns), column = count_ % columns;
        auto* label = new TextBlock(caption, Fonts::mono(), palette_.ink3, 0, this);
        grid_->addWidget(label, row, column, Qt::AlignLeft | Qt::AlignTop);
        // The sheet becomes the view's parent and deletes it, which is why the builders create
        // views with new and never delete them.
        view->setParent(this);
        grid_->addWidget(view, row + 1, column, alignment | Qt::AlignTop);
        ++count_;
    }

    // Adds a view across the whole width on a row of its own.
    void addWide(QWidget* view, const QString& caption, int columns = 4)
    {
        // Skips the rest of a row already begun, so the wide view can't overlap its cells. With 3
        // columns and count_ 4, count_ becomes 6 and the view goes to grid rows 4 and 5; a count_
        // of 6 is left as it is.
        if (count_ % columns != 0) count_ += columns - count_ % columns;
        const int row = 2 * (count_ / columns);
        grid_->addWidget(new TextBlock(caption, Fonts::mono(), palette_.ink3, 0, this), row, 0, 1, columns);
        view->setParent(this);
        grid_->addWidget(view, row + 1, 0, 1, columns);
        // Counts the wide view as a full row of cells, so the next view starts on a new row
        // whether it comes through add() or addWide().
        count_ += columns;
    }

protected:
    // Paints the same colour that render() fills the image with and drewSomething() compares
    // against, so the bare sheet doesn't count as something drawn.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette_.window);
    }

private:
    Palette palette_;
    QGridLayout* grid_;
    // Cells used so far, including those addWide() skipped, so it can be more than the number of
    // views.
    int count_ = 0;
    // Pairs of lead time in seconds before the picture and the action that starts the animation,
    // kept in the order they were queued until playAnimations() sorts them.
    std::vector<std::pair<double, std::function<void()>>> starts_;
};

QColor signalColor(Tier tier, ColorScheme scheme) { return signal(tier, scheme).color(); }

// The nine fixed dials fill three rows of 3, so the three stages of the animation that follow
// share a row of their own.
void healthCores(Sheet& sheet, ColorScheme scheme)
{
    // The tier is set by hand for each case and isn't worked out from the score. A missing score
    // is a case apart from a score of 0, and `caption` and `number` are switched separately.
    struct Case {
        std::optional<double> score;
        Tier tier;
        double size;
        bool caption, number;
        const char* label;
    };
    const Case cases[] = {
        {87, Tier::healthy, 240, true, true, "score 87 · healthy · 240 pt"},
        {50, Tier::warning, 180, true, true, "score 50 · warning · 180 pt"},
        {std::nullopt, Tier::limited, 180, true, true, "no score · limited"},
        {0, Tier::failing, 140, true, true, "score 0 · failing"},
        {100, Tier::healthy, 120, false, true, "score 100 · number only"},
        {62, Tier::watch, 120, true, true, "score 62 · watch"},
        {12, Tier::failed, 96, false, false, "score 12 · failed · no number"},
        {99.6, Tier::healthy, 64, false, false, "score 99.6 · 64 pt"},
        {73, Tier::watch, 24, false, false, "score 73 · 24 pt"},
    };
    for (const Case& item : cases) {
        // The captions hold characters outside ASCII, such as the middle dot, which take more than
        // one byte in UTF-8; read as Latin-1 they would show as several wrong characters.
        sheet.add(new HealthCore(item.score, signal(item.tier, scheme), sheet.theme(), item.size, item.caption,
                                 item.number),
                  QString::fromUtf8(item.label), 3);
    }
    // A score of 80 that goes away on the 0.5-s spring, caught on its way:
    // the dash and the missing needle at once, the segments and arcs going out.
    for (const double seconds : {0.1, 0.2, 0.35}) {
        auto* dial = new HealthCore(80, signal(Tier::healthy, scheme), sheet.theme(), 140, true, true);
        // Only queued here: the score changes when playAnimations() runs the action. The pointer
        // is captured by value because `dial` goes out of scope at the end of each pass; the sheet
        // keeps the dial itself alive.
        sheet.startBefore(seconds, [dial] { dial->setScore(std::nullopt, Motion::smooth); });
        sheet.add(dial, QString::fromUtf8("80 → none · %1 s in").arg(seconds), 3);
    }
}

// Six styles in five states, added style by style in rows of 5, so each row is one style and each
// column one state. Adding a state means changing the column count passed to add() as well.
void buttons(Sheet& sheet, ColorScheme scheme)
{
    struct Style {
        ButtonStyle style;
        bool large;
        const char* name;
        const char* label;
    };
    const Style styles[] = {
        {ButtonStyle::primary, true, "primary · large", "Check now"},
        {ButtonStyle::primary, false, "primary", "Check now"},
        {ButtonStyle::secondary, true, "secondary · large", "Open report"},
        {ButtonStyle::secondary, false, "secondary", "Open report"},
        {ButtonStyle::ghost, false, "ghost", "Not now"},
        {ButtonStyle::brand, true, "brand", "Start scan"},
    };
    for (const Style& style : styles) {
        // The pressed state is hovered too, as a button under a pressing mouse is. The first state
        // has an empty suffix, so its caption is just the style's name.
        const struct {
            const char* state;
            bool hovered, pressed, enabled, focused;
        } states[] = {{"", false, false, true, false},
                      {" · hovered", true, false, true, false},
                      {" · pressed", true, true, true, false},
                      {" · disabled", false, false, false, false},
                      {" · focused", false, false, true, true}};
        for (const auto& state : states) {
            auto* button = new StyledButton(QString::fromLatin1(style.label), style.style, style.large, scheme);
            // Hover, press and focus are set through the button's own show functions because no
            // mouse or keyboard takes part here; disabling uses the ordinary widget state.
            button->showHovered(state.hovered);
            button->showPressed(state.pressed);
            button->setEnabled(state.enabled);
            button->showFocused(state.focused);
            sheet.add(button, QString::fromUtf8(style.name) + QString::fromUtf8(state.state), 5);
        }
    }
}

// The content a button keeps whatever its style: a title, a symbol and a
// title, a symbol alone; and a row of buttons whose left edges line up with
// the caption above them (the brand glow takes no room).
void buttonContents(Sheet& sheet, ColorScheme scheme)
{
    struct Style {
        ButtonStyle style;
        bool large;
        const char* name;
    };
    const Style styles[] = {
        {ButtonStyle::primary, true, "primary · large"}, {ButtonStyle::primary, false, "primary"},
        {ButtonStyle::secondary, true, "secondary · large"}, {ButtonStyle::secondary, false, "secondary"},
        {ButtonStyle::ghost, false, "ghost"}, {ButtonStyle::brand, true, "brand"},
    };
    // Three contents for each style in rows of 3: a row compares the contents of one style, a
    // column compares the styles. The 18 cells end on a full row, so the wide row below follows
    // without a gap.
    for (const Style& style : styles) {
        const QString name = QString::fromUtf8(style.name);
        sheet.add(new StyledButton(QString::fromLatin1("Settings"), style.style, style.large, scheme),
                  name + QString::fromUtf8(" · title"), 3);
        sheet.add(new StyledButton(ButtonContent::symbolAndTitle("gearshape", QString::fromLatin1("Settings")),
                                   style.style, style.large, scheme),
                  name + QString::fromUtf8(" · symbol and title"), 3);
        sheet.add(new StyledButton(ButtonContent::symbolOnly("gearshape", QString::fromLatin1("Settings")),
                                   style.style, style.large, scheme),
                  name + QString::fromUtf8(" · symbol"), 3);
    }
    // Created without a parent; addWide() hands it to the sheet, and its layout makes the buttons
    // its children, so all of them are deleted with the sheet.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    // A widget paints only inside its parent: the row keeps room below for the glow.
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(8);
    layout->addWidget(new StyledButton(QString::fromLatin1("Start scan"), ButtonStyle::brand, true, scheme));
    layout->addWidget(new StyledButton(ButtonContent::symbolAndTitle("info.circle", QString::fromLatin1("Details")),
                                       ButtonStyle::secondary, true, scheme));
    layout->addWidget(new StyledButton(QString::fromLatin1("Not now"), ButtonStyle::ghost, false, scheme));
    // Takes up the width left over, so the buttons stay together at the left with 8 between them
    // however wide the three columns turn out.
    layout->addStretch(1);
    sheet.addWide(row, "in a row, 8 pt apart: brand, secondary, ghost", 3);
}

// Goes through every tier at the normal scale with its name, then some at double scale, then some
// as bars alone, and last the stages of one change of tier.
void signalMeters(Sheet& sheet, ColorScheme scheme)
{
    for (Tier tier : allTiers) {
        sheet.add(new SignalMeter(tier, signalColor(tier, scheme), sheet.theme(), true),
                  QString::fromUtf8("scale 1 · ") + QString::fromStdString(std::string(rawValue(tier))), 3);
    }
    for (Tier tier : {Tier::healthy, Tier::warning, Tier::limited}) {
        sheet.add(new SignalMeter(tier, signalColor(tier, scheme), sheet.theme(), true, 2),
                  QString::fromUtf8("scale 2 · ") + QString::fromStdString(std::string(rawValue(tier))), 3);
    }
    for (Tier tier : {Tier::watch, Tier::failed}) {
        sheet.add(new SignalMeter(tier, signalColor(tier, scheme), sheet.theme(), false),
                  QString::fromUtf8("bars only · ") + QString::fromStdString(std::string(rawValue(tier))), 3);
    }
    // A change from healthy to failing, caught on its way: the bars turn one
    // after another from the left, each from the colour it showed.
    for (const double seconds : {0.0, 0.06, 0.12, 0.2, 0.6}) {
        auto* meter = new SignalMeter(Tier::healthy, signalColor(Tier::healthy, scheme), sheet.theme(), false, 2);
        // The scheme is captured by value along with the meter, since the new colour is looked up
        // only when the action runs.
        sheet.startBefore(seconds, [meter, scheme] { meter->setTier(Tier::failing, signalColor(Tier::failing, scheme)); });
        sheet.add(meter, QString::fromUtf8("healthy → failing · %1 s in").arg(seconds), 3);
    }
}

void rails(Sheet& sheet)
{
    // The last two values lie outside 0 to 1 on purpose, to show what a rail draws when its
    // fraction is over full or below empty.
    for (double fraction : {0.0, 0.25, 0.5, 0.8, 1.3, -0.2}) {
        for (bool hatched : {false, true}) {
            auto* rail = new Rail(fraction, sheet.theme(), hatched);
            // One width for all the rails, so the lengths can be compared from one row to the
            // next.
            rail->setFixedWidth(220);
            sheet.add(rail, QString::fromUtf8("fraction %1%2").arg(fraction).arg(QString::fromUtf8(hatched ? " · hatched" : "")), 2);
        }
    }
}

// Laid out in rows of 6: the five kinds of drive and the eject icon fill one row at size 16 and
// another at 32, so the same glyph stands in the same column in both. The two pointers begin the
// third row and the symbols carry on from its third cell.
void glyphs(Sheet& sheet)
{
    const Palette& palette = sheet.theme();
    const struct {
        DriveKind kind;
        const char* name;
    } kinds[] = {{DriveKind::internalSSD, "internalSSD"},
                 {DriveKind::thunderbolt, "thunderbolt"},
                 {DriveKind::usb, "usb"},
                 {DriveKind::sdCard, "sdCard"},
                 {DriveKind::other, "other"}};
    for (const auto& kind : kinds) sheet.add(new ConnectionIcon(kind.kind, palette.ink2, 16), QString::fromLatin1(kind.name) + QString::fromUtf8(" · 16"), 6);
    sheet.add(new EjectIcon(palette.ink2, 16), "eject · 16", 6);
    for (const auto& kind : kinds) sheet.add(new ConnectionIcon(kind.kind, palette.ink, 32), QString::fromLatin1(kind.name) + QString::fromUtf8(" · 32"), 6);
    sheet.add(new EjectIcon(palette.ink, 32), "eject · 32", 6);
    sheet.add(new Pointer(palette.violet, true), "pointer · filled", 6);
    sheet.add(new Pointer(palette.orange, false), "pointer · hollow", 6);
    for (std::string_view name : Symbols::names()) {
        // Symbols are painted by a function and aren't widgets, so this small class wraps one to
        // give it a cell on the sheet.
        class SymbolView : public QWidget {
        public:
            // Copies the name into a string of its own, because painting comes later, in render().
            // The fixed size is needed because a plain widget has no preferred size to offer the
            // layout.
            SymbolView(std::string_view name, QColor color) : name_(name), color_(color) { setFixedSize(24, 24); }

        protected:
            void paintEvent(QPaintEvent*) override
            {
                QPainter painter(this);
                Symbols::paint(painter, name_, QRectF(rect()), color_);
            }

        private:
            std::string name_;
            QColor color_;
        };
        // The length is passed along because a string_view need not end in a null character.
        sheet.add(new SymbolView(name, palette.ink2), QString::fromLatin1(name.data(), static_cast<int>(name.size())), 6);
    }
}

// The same logo in a 2:1 box, a square and a very small box, to show how the drawing copes with
// each shape and size.
void logos(Sheet& sheet)
{
    const Palette& palette = sheet.theme();
    auto* wide = new FalconLogo(palette.ink);
    wide->setFixedSize(400, 200);
    sheet.add(wide, "logo · 400 × 200", 2);
    auto* violet = new FalconLogo(palette.violet);
    violet->setFixedSize(200, 200);
    sheet.add(violet, "logo · 200 × 200 · violet", 2);
    auto* small = new FalconLogo(palette.ink2);
    small->setFixedSize(22, 16);
    sheet.add(small, "logo · menu-bar size", 2);
}

// The same card with rounded and with square corners, side by side, so the radius is the only
// difference between them.
void cards(Sheet& sheet)
{
    const Palette& palette = sheet.theme();
    for (double radius : {16.0, 0.0}) {
        auto* card = new CardSurface(palette, radius);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(18, 16, 18, 16);
        column->setSpacing(6);
        column->addWidget(new TextBlock(QString::fromLatin1("Activity"), Fonts::system(13, FontWeight::semibold), palette.ink));
        column->addWidget(new TextBlock(QString::fromLatin1("A card's content sits over the fill and under its 1-pt edge."),
                                        Fonts::system(12, FontWeight::regular), palette.ink2, 1.5));
        auto* rail = new Rail(0.62, palette, false);
        column->addWidget(rail);
        // With side margins of 18 each, this leaves 300 - 36 = 264 for the text and the rail.
        card->setFixedWidth(300);
        sheet.add(card, QString::fromUtf8("card surface · radius %1").arg(radius), 2);
    }
}

// Every view is added wide with a column count of 1, so each takes one full row and nothing is
// ever skipped.
void callouts(Sheet& sheet, ColorScheme scheme)
{
    // The button's action is empty because nothing clicks it; only its look is pictured.
    auto* warning = new NoticeCallout(QString::fromLatin1("Pelloran can't notify you yet"),
                                      QString::fromLatin1("Allow notifications to hear when a drive gets worse."),
                                      QString::fromLatin1("exclamationmark.triangle"), NoticeTone::warning,
                                      QString::fromLatin1("Allow notifications"), [] {}, scheme);
    warning->setFixedWidth(560);
    sheet.addWide(warning, "notice · warning · with a button", 1);
    // Has no button title, the other case of that optional argument, and text long enough to need
    // several lines at the width of 560.
    auto* info = new NoticeCallout(
        QString::fromLatin1("Scans read every block"),
        QString::fromLatin1("A surface scan reads the whole drive and maps slow and unreadable regions. It can take "
                            "hours on a large drive; you can keep working meanwhile, and stop it at any time."),
        QString::fromLatin1("info.circle"), NoticeTone::info, std::nullopt, [] {}, scheme);
    info->setFixedWidth(560);
    sheet.addWide(info, "notice · info · long advice wraps", 1);
    auto* problem = new ProblemCallout(QString::fromLatin1("macOS wouldn't unmount Samsung T7"),
                                       QString::fromLatin1("Another app is using the drive. Quit it and try again."),
                                       std::string("F8DA0009"), scheme);
    problem->setFixedWidth(560);
    sheet.addWide(problem, "problem callout", 1);

    // Built in the other theme, then switched to this one, as a change of
    // appearance does to callouts already on a page.
    const ColorScheme other = scheme == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
    // Has the same texts, tone and width as the first notice, so the two can be compared in one
    // picture: a difference in colour would come from the switch of theme.
    auto* switched = new NoticeCallout(QString::fromLatin1("Pelloran can't notify you yet"),
                                       QString::fromLatin1("Allow notifications to hear when a drive gets worse."),
                                       QString::fromLatin1("exclamationmark.triangle"), NoticeTone::warning,
                                       QString::fromLatin1("Allow notifications"), [] {}, other);
    switched->setColorScheme(scheme);
    switched->setFixedWidth(560);
    sheet.addWide(switched, "notice · built in the other theme, then switched", 1);
    // Passes no code, unlike the problem callout above, so the picture also covers a callout
    // without one.
    auto* switchedProblem = new ProblemCallout(QString::fromLatin1("macOS wouldn't unmount Samsung T7"),
                                               QString::fromLatin1("Another app is using the drive. Quit it and try again."),
                                               std::nullopt, other);
    switchedProblem->setColorScheme(scheme);
    switchedProblem->setFixedWidth(560);
    sheet.addWide(switchedProblem, "problem callout · built in the other theme, then switched", 1);
}

enum class SettingsPane { general, checking, notifications, drives, data };

void tabBars(Sheet& sheet)
{
    // The bar's buttons are addressed below by their position in this list, counted from 0: 3 is
    // Drives and 4 is Data. Reordering or removing tabs means changing those numbers and the
    // captions with them.
    const std::vector<PageTabItem<SettingsPane>> tabs{
        {SettingsPane::general, QString::fromLatin1("General"), "gearshape"},
        {SettingsPane::checking, QString::fromLatin1("Checking"), "waveform.path.ecg"},
        {SettingsPane::notifications, QString::fromLatin1("Notifications"), "bell"},
        {SettingsPane::drives, QString::fromLatin1("Drives"), "externaldrive"},
        {SettingsPane::data, QString::fromLatin1("Data"), "chart.bar.xaxis"},
    };
    auto* bar = new PageTabBar<SettingsPane>(tabs, SettingsPane::checking, sheet.theme(), QString::fromLatin1("Settings"));
    bar->setFixedWidth(640);
    sheet.addWide(bar, "tab bar · Checking selected", 1);
    auto* hovered = new PageTabBar<SettingsPane>(tabs, SettingsPane::general, sheet.theme(), QString::fromLatin1("Settings"));
    hovered->setFixedWidth(640);
    // Hover is shown on a tab other than the selected one, so the two looks can be told apart.
    hovered->showHovered(3, true);
    sheet.addWide(hovered, "tab bar · General selected · Drives hovered", 1);
    auto* none = new PageTabBar<SettingsPane>(tabs, std::nullopt, sheet.theme(), QString::fromLatin1("Settings"));
    none->setFixedWidth(640);
    sheet.addWide(none, "tab bar · no tab selected", 1);
    // An empty list with nothing selected, the smallest input the bar can be given.
    auto* empty = new PageTabBar<SettingsPane>({}, std::nullopt, sheet.theme(), QString::fromLatin1("Settings"));
    empty->setFixedWidth(640);
    sheet.addWide(empty, "tab bar · no tabs", 1);
    auto* focused = new PageTabBar<SettingsPane>(tabs, SettingsPane::checking, sheet.theme(), QString::fromLatin1("Settings"));
    focused->setFixedWidth(640);
    focused->showFocused(3, true);
    sheet.addWide(focused, "tab bar · Checking selected · Drives has the keyboard focus", 1);
    // A click on Data while Checking is selected, caught on its way: the
    // underline slides while the two tabs trade colour and title weight.
    for (const double seconds : {0.05, 0.12}) {
        auto* moving = new PageTabBar<SettingsPane>(tabs, SettingsPane::checking, sheet.theme(), QString::fromLatin1("Settings"));
        moving->setFixedWidth(640);
        // Clicks the button as a user would rather than setting the selection directly. The click
        // waits until playAnimations() runs it: the 0.12 bar is clicked first, the clock moves
        // 0.07 s, the 0.05 bar is clicked, and the clock moves the last 0.05 s.
        sheet.startBefore(seconds, [moving] { static_cast<QAbstractButton*>(moving->tabButton(4))->click(); });
        sheet.addWide(moving, QString::fromUtf8("tab bar · Checking → Data · %1 s in").arg(seconds), 1);
    }
}

// Two labels for the same set: online with no further information, and degraded with the details
// filled in above it, of which only three fields are given.
void raidLabels(Sheet& sheet)
{
    DriveKit::RAIDInfo mirror;
    mirror.setName = "Raid2TB";
    mirror.level = "Mirror";
    mirror.status = "Degraded";
    sheet.add(new RAIDLabel(raidLabelText("Raid2TB", "Mirror", "Online", std::nullopt), sheet.theme(), 11),
              "online", 2);
    sheet.add(new RAIDLabel(raidLabelText("Raid2TB", "Mirror", "Degraded", mirror), sheet.theme(), 11), "degraded", 2);
}

// The name becomes the file's name, so it must be unique in the table, or a later view would write
// over an earlier one's picture.
struct View {
    const char* name;
    std::function<void(Sheet&, ColorScheme)> build;
};

// Whether any pixel differs from the background: a view that paints nothing is a fault.
bool drewSomething(const QImage& image, const QColor& background)
{
    // Compares device pixels and stops at the first that differs, so only a plain image is read to
    // its end. An image without pixels, as when its memory can't be had, gives false and is
    // treated as blank.
    const QRgb plain = background.rgba();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != plain) return true;
        }
    }
    return false;
}

bool render(const View& view, ColorScheme scheme, const QString& folder, Support::ManualClock& clock)
{
    // Lives for this one picture: on return it deletes its views, so nothing of them reaches the
    // next picture.
    Sheet sheet(scheme);
    view.build(sheet, scheme);
    // Comes after the build, which queues the starts, and before the layout, so the views are
    // measured as they stand at the moment of the picture.
    sheet.playAnimations(clock);
    // Laid out at its preferred size: a top-level window's adjustSize() would
    // cap it at a share of the (virtual) screen.
    sheet.ensurePolished();
    sheet.layout()->activate();
    // The sheet's preferred size comes from its grid, so it is just large enough for the views,
    // captions and margins.
    sheet.resize(sheet.sizeHint());
    sheet.layout()->activate();

    // The image is sized in device pixels: a sheet of 600 × 400 gets 1200 × 800.
    QImage image((QSizeF(sheet.size()) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Must be set before painting. It makes the painter scale logical units by 2; without it the
    // sheet would cover only the top left quarter of the image.
    image.setDevicePixelRatio(pixelRatio);
    // A new QImage holds undefined pixels, so it needs a fill before anything is painted on it.
    image.fill(sheet.theme().window);
    sheet.render(&image);
    const QString path = folder + QString::fromLatin1("/%1.png").arg(QString::fromLatin1(view.name));
    // Checked before saving, so a blank picture isn't written and a file left there by an earlier
    // run stays as it was.
    if (!drewSomething(image, sheet.theme().window)) {
        std::fprintf(stderr, "pelloran-gallery: %s came out blank\n", path.toLocal8Bit().constData());
        return false;
    }
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "pelloran-gallery: could not write %s\n", path.toLocal8Bit().constData());
        return false;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ShownDrawing::drawGlyphsFromOutlines();
    // Must exist before the first widget is made.
    QApplication application(argc, argv);
    // Animations run on a clock of our own, so a picture can catch one on its way.
    Support::ManualClock clock;
    // Declared after the clock it uses, so it is destroyed first and doesn't outlive it.
    const ScopedAnimationClock animations(clock);
    // Read after QApplication is made, since that takes the options Qt knows out of argc and argv.
    // Arguments after the first are ignored.
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString::fromLatin1("gallery");

    // Functions that need only the sheet are wrapped in lambdas to fit the two-argument signature
    // of View::build.
    const std::vector<View> views{
        {"health-core", healthCores},
        {"buttons", buttons},
        {"button-content", buttonContents},
        {"signal-meter", signalMeters},
        {"rail", [](Sheet& sheet, ColorScheme) { rails(sheet); }},
        {"glyphs", [](Sheet& sheet, ColorScheme) { glyphs(sheet); }},
        {"logo", [](Sheet& sheet, ColorScheme) { logos(sheet); }},
        {"card-surface", [](Sheet& sheet, ColorScheme) { cards(sheet); }},
        {"callouts", callouts},
        {"tab-bar", [](Sheet& sheet, ColorScheme) { tabBars(sheet); }},
        {"raid-label", [](Sheet& sheet, ColorScheme) { raidLabels(sheet); }},
    };
    bool ok = true;
    for (const auto& [scheme, theme] : {std::pair{ColorScheme::light, "lab"}, std::pair{ColorScheme::dark, "void"}}) {
        const QString folder = root + QString::fromLatin1("/") + QString::fromLatin1(theme);
        // Makes missing parent folders too, and succeeds when the folder is already there. A
        // failure ends the run at once, since none of this theme's pictures could be saved; those
        // of a theme already done remain.
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "pelloran-gallery: could not make %s\n", folder.toLocal8Bit().constData());
            return 1;
        }
        // render() stands on the left of && so that it runs even after an earlier failure; the
        // other way round, the first failed picture would stop all the later ones from being
        // drawn.
        for (const View& view : views) ok = render(view, scheme, folder, clock) && ok;
    }
    return ok ? 0 : 1;
}
