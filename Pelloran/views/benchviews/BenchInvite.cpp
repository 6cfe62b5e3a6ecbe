/*
 * Builds the screen that offers a benchmark for one drive. InviteContent::of turns the drive's
 * summary into texts and dial figures once, and the constructor lays them out as widgets; nothing
 * recomputes them later, so a changed drive needs a new view. The needle's position lives in the
 * animated value rev_, whose callback redraws the dial, so the sweep on first show and the lift
 * under the pointer only have to animate that value. Clicks on the two buttons go to the shared
 * BenchmarkModel.
 */
#include "Pelloran/views/benchviews/BenchInvite.h"

#include "DriveKit/text/HealthText.h"
#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/views/benchviews/BenchTiles.h"
#include "Pelloran/views/benchviews/BenchViewParts.h"
#include "Pelloran/views/benchviews/SpeedDial.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/window/RenderRun.h"
#include "Support/Numbers.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>

#include <algorithm>

namespace Pelloran {

namespace {

constexpr std::int64_t testFileBytes = 1'000'000'000;
constexpr std::int64_t neededBytes = 2'000'000'000;

// Clamps before the cast to unsigned: without it a count of -1 would turn into about 18
// quintillion bytes.
std::string bytes(std::int64_t count)
{
    return DriveKit::HealthText::bytes(static_cast<std::uint64_t>(std::max<std::int64_t>(0, count)));
}

} // namespace

InviteContent InviteContent::of(const DriveSummary& drive)
{
    InviteContent content;
    if (drive.ceilingMBps) content.ceiling = static_cast<double>(*drive.ceilingMBps);
    // Asks for 12% of room past the ceiling, so that its mark need not sit at the dial's very end:
    // 1,674 gives 1,874.88, while 80 gives 89.6 and is raised to 100. Without a ceiling the 0 ends
    // up at 100 as well.
    const double scaled = content.ceiling ? *content.ceiling * 1.12 : 0;
    content.dialMaximum = BenchVerdict::dialMaximum(scaled <= 100 ? 100 : scaled);
    // Needs dialMaximum from the line above. Without a ceiling the needle sweeps to 80% of the
    // scale, so to 80 on a dial that ends at 100.
    content.sweepTarget = content.ceiling ? *content.ceiling : 0.8 * content.dialMaximum;
    if (drive.ceilingMBps) {
        content.dialCaption = formatted("Link ~%@", {DriveKit::LocalFormat::count(*drive.ceilingMBps)});
        content.spokenValue = formattedPlural("Ready. The link tops out near %lld megabytes per second.",
                                              static_cast<std::uint64_t>(std::max<std::int64_t>(*drive.ceilingMBps, 0)), {*drive.ceilingMBps});
    } else {
        content.spokenValue = text("Ready");
    }
    content.title = formatted("How fast is %@, really?", {drive.name});
    // A ceiling below 1 gets the same general sentence as a missing one, so the text never speaks
    // of a link that tops out at 0.
    if (drive.ceilingMBps && *drive.ceilingMBps >= 1) {
        const std::string speed = BenchVerdict::speedText(*drive.ceilingMBps);
        content.connection =
            drive.link ? formatted("This %@ link tops out near %@, the orange mark on the dial. Let\u2019s see how close "
                                   "it gets.",
                                   {*drive.link, speed})
                       : formatted("Its connection tops out near %@, the orange mark on the dial. Let\u2019s see how "
                                   "close it gets.",
                                   {speed});
    } else {
        content.connection = formatted(
            "Four tests, %lld runs each, then the average of each. Let\u2019s see what it can do.", {std::int64_t{3}});
    }
    content.duration = BenchmarkModel::timeEstimate(drive.ceilingMBps);
    content.runs = formattedPlural("%lld runs, averaged", 3, {std::int64_t{3}});
    content.tests = formattedPlural("%lld tests", 4, {std::int64_t{4}});
    // A missing mount point comes first because free space means nothing without a volume. The
    // limit is strict: exactly 2,000,000,000 free bytes gives no reason, and neither does a
    // mounted drive whose space is unknown.
    if (!drive.mountPoint) {
        content.reason = text("Mount a volume on this drive first.");
    } else if (drive.space && drive.space->free < neededBytes) {
        content.reason = formatted(
            "\u201C%@\u201D has %@ free. Free some space, or pick another volume on this drive.",
            {drive.volumeName.value_or(drive.name), bytes(drive.space->free)});
    }
    // Depends on the mount point alone: a volume that is too full sets the reason above yet leaves
    // Run on, and the click still reaches the model's pickVolume.
    content.runEnabled = drive.mountPoint.has_value();
    const std::string first =
        drive.volumeName
            ? formatted("It writes one temporary %@ test file to \u201C%@\u201D (macOS asks you to confirm it next), "
                        "reads it back, then deletes it.",
                        {bytes(testFileBytes), *drive.volumeName})
            : formatted("It writes one temporary %@ test file to a volume on this drive that you pick, reads it back, "
                        "then deletes it.",
                        {bytes(testFileBytes)});
    const std::string second = formatted(
        "That\u2019s about %@ of wear in all, with the random writes: a tiny fraction of the drive\u2019s rated life.",
        {BenchmarkModel::wearRange()});
    const std::string third = formatted("It needs %@ free, and it never runs on a failing drive.", {bytes(neededBytes)});
    content.safetyNote = BenchVerdict::sentences({first, second, third});
    return content;
}

// The callback of rev_ reads content_ and dial_. content_ is declared before rev_ and so is ready
// in time, but dial_ is null until the layout is made, so rev_ must not change before that.
BenchInvite::BenchInvite(std::shared_ptr<BenchmarkModel> model, const DriveSummary& drive, const Palette& palette,
                         bool dark, bool reduceMotion, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), drive_(drive), palette_(palette), dark_(dark),
      reduceMotion_(reduceMotion), content_(InviteContent::of(drive)), rev_(0, [this] { redrawDial(); })
{
    setObjectName("benchInvite");
    const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
    const DialLayout dialLayout = DialLayout::make(*this, content_.spokenValue);
    QBoxLayout* stack = dialLayout.column;
    QBoxLayout* top = dialLayout.top;
    dial_ = dialLayout.dial;

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 8, 0, 0);
    auto* title = new TextBlock(q(content_.title), tracked(Fonts::system(22, FontWeight::light), -0.3), palette.ink, 0, this);
    title->setObjectName("title");
    column->addWidget(title);
    column->addSpacing(8);
    auto* sentence =
        new TextBlock(q(content_.connection), Fonts::system(13.5, FontWeight::regular), palette.ink2, 3, this);
    sentence->setObjectName("connection");
    column->addWidget(sentence);
    column->addSpacing(14);
    auto* facts = new QHBoxLayout;
    facts->setSpacing(16);
    const QFont factFont = Fonts::system(12.5, FontWeight::regular);
    facts->addWidget(new SymbolLabel("stopwatch", 11.5, palette.ink3, q(content_.duration), factFont, palette.ink2, 6, this));
    facts->addWidget(new SymbolLabel("arrow.triangle.2.circlepath", 11.5, palette.ink3, q(content_.runs), factFont,
                                     palette.ink2, 6, this));
    facts->addWidget(
        new SymbolLabel("square.stack.3d.up", 11.5, palette.ink3, q(content_.tests), factFont, palette.ink2, 6, this));
    facts->addStretch(1);
    column->addLayout(facts);
    column->addSpacing(18);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    const ButtonContent runContent = ButtonContent::symbolAndTitle("flag.checkered", q(text("Run benchmark")));
    run_ = new StyledButton(runContent, ButtonStyle::primary, true, scheme, this);
    run_->setObjectName("run");
    run_->setEnabled(content_.runEnabled);
    run_->installEventFilter(this);
    notNow_ = new StyledButton(q(text("Not now")), ButtonStyle::ghost, false, scheme, this);
    notNow_->setObjectName("notNow");
    buttons->addWidget(run_);
    buttons->addWidget(notNow_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // This row can appear with Run on or off, because a volume that is too full also gives a
    // reason.
    if (content_.reason) {
        column->addSpacing(10);
        auto* reason = new QHBoxLayout;
        reason->setSpacing(6);
        reason->addWidget(new SymbolView("exclamationmark.triangle", 12, palette.orange, this), 0, Qt::AlignTop);
        auto* line = new TextBlock(q(*content_.reason), Fonts::system(12, FontWeight::regular), palette.orange, 0, this);
        line->setObjectName("reason");
        reason->addWidget(line, 1);
        column->addLayout(reason);
    }
    column->addStretch(1);
    top->addLayout(column, 1);
    stack->addLayout(top);

    BenchTiles::Modes previews;
    previews.fill(BenchTile::Mode::preview);
    auto* tiles = new BenchTiles(previews, {}, 1, palette, this);
    tiles->setObjectName("tiles");
    stack->addWidget(tiles);

    auto* note = new QHBoxLayout;
    note->setSpacing(10);
    note->addWidget(new SymbolView("lock.shield", 13, palette.ink3, this, 16), 0, Qt::AlignTop);
    auto* safety = new TextBlock(q(content_.safetyNote), Fonts::system(12, FontWeight::regular), palette.ink3, 2, this);
    safety->setObjectName("safety");
    note->addWidget(safety, 1);
    stack->addLayout(note);

    QObject::connect(run_, &QAbstractButton::clicked, this, [this] {
        // The model may leave this phase at once (a refusal), which replaces this view.
        auto held = model_;
        // held and shown live on the stack, so the call keeps a valid model and drive even if this
        // view and its members are deleted before it returns. Touch no member after the call.
        const DriveSummary shown = drive_;
        held->pickVolume(shown);
    });
    QObject::connect(notNow_, &QAbstractButton::clicked, this, [this] {
        auto held = model_;
        held->dismiss();
    });
    redrawDial();
}

void BenchInvite::redrawDial()
{
    SpeedDial dial{rev_.value(), content_.dialMaximum, content_.ceiling, std::nullopt, 0, palette_, dark_, {}};
    const QString caption =
        content_.dialCaption.empty() ? DialReadout::speedCaption() : LanguageLook::capitals(q(content_.dialCaption));
    const auto readout = DialReadout::standard(q(text("Ready")), caption, palette_, 4);
    // The dial keeps this function and paints with it after redrawDial has returned, so readout is
    // captured by value. The copy inside is there to change the font, since the captured one is
    // const in the lambda.
    dial.readout = [readout](QPainter& painter, const QPointF& centre, double room) {
        DialReadout ready = readout;
        ready.numberFont = Fonts::system(22, FontWeight::light);
        ready.paint(painter, centre, room);
    };
    dial_->setDial(std::move(dial));
}

void BenchInvite::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (swept_) return;
    // Set before the motion check, so the first show uses up the sweep in every case; hiding the
    // view and showing it again leaves the needle at rest.
    swept_ = true;
    if (reduceMotion_ || RenderRun::active()) return;
    // Up to the ceiling after 0.22 s, back to rest 0.52 s later.
    QTimer::singleShot(220, this, [this] { rev_.animateTo(content_.sweepTarget, Motion::smooth); });
    // Both delays count from now, so this one fires at 740 ms. With this as the context object, Qt
    // drops a timer that is still pending when the view is deleted.
    QTimer::singleShot(220 + 520, this, [this] { rev_.animateTo(0, Motion::slow); });
}

bool BenchInvite::eventFilter(QObject* watched, QEvent* event)
{
    // The needle lifts only for a drive with a mount point, the same condition that turns Run on.
    // With a ceiling of 1,674 the lift goes to 669.6, and leaving brings it back to 0.
    if (watched == run_ && !reduceMotion_ && drive_.mountPoint) {
        if (event->type() == QEvent::Enter) rev_.animateTo(0.4 * content_.sweepTarget, Motion::smooth);
        if (event->type() == QEvent::Leave) rev_.animateTo(0, Motion::smooth);
    }
    // The base class returns false for a watched event, so the button still gets its own hover and
    // click events.
    return QWidget::eventFilter(watched, event);
}

} // namespace Pelloran
