/*
 * Lays out a self-test globe with a column of text beside it, both filled from one Input value.
 * The constructor builds the globe once; setInput stores a changed input, passes the moment and
 * caption to that same globe and has rebuildColumn replace the whole column. The static functions
 * turn an Input into words without touching a widget. input_ has to be stored before rebuildColumn
 * runs, because the column takes its content from there.
 */
#include "Pelloran/views/selftest/SelfTestGlobePanel.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/PaintedText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/StyledButton.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/selftest/PlainLabel.h"
#include "Pelloran/views/selftest/SelfTestGlobeView.h"
#include "Support/Locale.h"
#include "Support/NumberText.h"
#include "Support/Numbers.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace Pelloran {

namespace {

using Moment = SelfTestGlobe::Moment;
using PaintedText::qs;

} // namespace

std::string SelfTestGlobePanel::kindTitle(const std::optional<DriveKit::SelfTest::Kind>& kind)
{
    if (!kind) return text("Self-test");
    // Only the extended kind is told apart here; a known kind of another value reads "Short test".
    return *kind == DriveKit::SelfTest::Kind::extended ? text("Extended test") : text("Short test");
}

std::string SelfTestGlobePanel::globeCaption(const Input& input)
{
    // A result is looked at before a run, so a test's outcome takes the place of its kind. With
    // neither set, kindTitle gets no kind and the caption is "Self-test".
    if (input.finished) return DriveKit::SelfTest::label(input.finished->outcome);
    return kindTitle(input.run ? input.run->kind : std::nullopt);
}

std::vector<std::pair<std::string, std::string>> SelfTestGlobePanel::failureRows(const Input& input)
{
    std::vector<std::pair<std::string, std::string>> rows;
    // A moment that has not failed gives no rows, and rebuildColumn then leaves the grid out.
    if (input.moment.kind != Moment::Kind::failed) return rows;
    // failingLBA is dereferenced just below, so the checks go step by step from the moment to the
    // entry to its block.
    if (input.moment.badRegion && input.lastEntry && input.lastEntry->failingLBA) {
        rows.emplace_back(text("First bad block"),
                          formatted("LBA %@", {Support::NumberText::integer(std::int64_t{*input.lastEntry->failingLBA},
                                                                            Support::Locale::current())}));
        // The middle of the region stands for the whole region: with 100 regions, say, index 41
        // gives 41.5, which rounds to 42 percent. Adding 0.5 also makes this a floating-point
        // division, where dividing a smaller whole number by a larger one would give 0.
        const double share = (*input.moment.badRegion + 0.5) / SelfTestGlobe::regions * 100;
        // A rounded share that does not fit the integer type becomes 0, so the row is still shown.
        const auto percent = Support::Numbers::checkedIntegral<std::int64_t>(Support::Numbers::roundHalfAwayFromZero(share)).value_or(0);
        rows.emplace_back(text("Where"), formatted("%@ into the drive", {DriveKit::LocalFormat::percent(percent)}));
    }
    rows.emplace_back(text("Stopped at"), DriveKit::LocalFormat::percent(input.moment.percent));
    return rows;
}

SelfTestGlobePanel::SelfTestGlobePanel(Input input, ColorScheme scheme, std::function<void()> done, QWidget* parent)
    : QWidget(parent), input_(std::move(input)), scheme_(scheme), done_(std::move(done))
{
    setObjectName("selfTestGlobePanel");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // 26 points from the globe's own square; the view's room for its glow counts towards them.
    row->setSpacing(std::max(0, 26 - SelfTestGlobeView::overhang));
    globe_ = new SelfTestGlobeView(input_.moment, qs(globeCaption(input_)), scheme_, this);
    row->addWidget(globe_, 0, Qt::AlignVCenter);
    // The holder layout keeps the column's place in the row, so rebuildColumn can swap the widget
    // inside it without disturbing the globe.
    columnHolder_ = new QVBoxLayout();
    columnHolder_->setContentsMargins(0, 0, 0, 0);
    row->addLayout(columnHolder_, 1);
    rebuildColumn();
}

void SelfTestGlobePanel::setInput(Input input)
{
    // An equal input returns at once, so an update with nothing new does not throw away the
    // column's widgets, among them a Done button that may have the keyboard focus.
    if (input == input_) return;
    input_ = std::move(input);
    globe_->setMoment(input_.moment, qs(globeCaption(input_)));
    rebuildColumn();
}

void SelfTestGlobePanel::rebuildColumn()
{
    if (column_) {
        columnHolder_->removeWidget(column_);
        // The old column may hold the very Done button whose click led here through done_, so it
        // is deleted later, from the event loop. Until then it is still a child of the panel, and
        // hiding it keeps it from showing along with the new one.
        column_->deleteLater();
        column_->hide();
    }
    const Palette palette(scheme_);
    column_ = new QWidget(this);
    column_->setObjectName("selfTestColumn");
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // This stretch and the one at the end share the spare height, which centres the content beside
    // the globe. With neither a run nor a result, the two stretches are all the column holds.
    column->addStretch(1);
    // A run is looked at before a result here, so the verdict and the Done button appear only when
    // no run is set.
    if (input_.run) {
        auto* line = plainLabel(input_.run->label(), Fonts::system(13, FontWeight::medium), palette.ink, column_);
        line->setObjectName("selfTestLine");
        column->addWidget(line);
        if (const auto remaining = input_.run->remainingText()) {
            auto* left = plainLabel(*remaining, Fonts::system(12, FontWeight::regular), palette.ink2, column_);
            left->setObjectName("selfTestRemaining");
            column->addWidget(left);
        }
        auto* note = new TextBlock(qs(text("You can keep using the drive, or close Pelloran: the test runs inside the drive.")),
                                   Fonts::system(12, FontWeight::regular), palette.ink3, 0, column_);
        note->setObjectName("selfTestNote");
        column->addWidget(note);
    } else if (input_.finished) {
        const auto outcome = input_.finished->outcome;
        auto* title = plainLabel(formatted("%@: %@", {kindTitle(input_.finished->kind), DriveKit::SelfTest::label(outcome)}),
                                 Fonts::system(13, FontWeight::medium), palette.ink, column_);
        title->setObjectName("selfTestTitle");
        column->addWidget(title);
        std::string verdict;
        // Passed has a sentence of its own. For another outcome failureSentence may return
        // nothing, and the outcome's short label then stands in as the verdict.
        if (outcome == DriveKit::SelfTest::Outcome::passed) {
            verdict = text("The drive checked itself and found nothing wrong.");
        } else {
            verdict = DriveKit::SelfTest::failureSentence(outcome).value_or(DriveKit::SelfTest::label(outcome));
        }
        // The colour follows failed(), not the test for passed above, so an outcome that is
        // neither of the two keeps the ordinary ink2.
        auto* sentence = new TextBlock(qs(verdict), Fonts::system(12, FontWeight::regular),
                                       DriveKit::SelfTest::failed(outcome) ? palette.orange : palette.ink2, 0, column_);
        sentence->setObjectName("selfTestVerdict");
        column->addWidget(sentence);
        const auto rows = failureRows(input_);
        if (!rows.empty()) {
            auto* grid = new QGridLayout();
            grid->setContentsMargins(0, 2, 0, 0);
            grid->setHorizontalSpacing(14);
            grid->setVerticalSpacing(4);
            int at = 0;
            for (const auto& [label, value] : rows) {
                auto* caption = plainLabel(PaintedText::caption(label).toStdString(), PaintedText::captionFont(), palette.ink3, column_);
                auto* shown = plainLabel(value, Fonts::system(12.5, FontWeight::regular), palette.ink, column_);
                shown->setObjectName("selfTestFact");
                grid->addWidget(caption, at, 0, Qt::AlignLeft | Qt::AlignVCenter);
                grid->addWidget(shown, at, 1, Qt::AlignLeft | Qt::AlignVCenter);
                ++at;
            }
            // Column 2 holds no widget; it takes the spare width, so labels and values stay close
            // together at the leading edge.
            grid->setColumnStretch(2, 1);
            column->addLayout(grid);
        }
        column->addSpacing(4);
        auto* done = new StyledButton(ButtonContent(qs(text("Done"))), ButtonStyle::secondary, true, scheme_, column_);
        done->setObjectName("selfTestDone");
        // The panel is the connection's context, so the lambda is not called once the panel is
        // gone. done_ may be empty, and a click then does nothing.
        connect(done, &QAbstractButton::clicked, this, [this] {
            if (done_) done_();
        });
        column->addWidget(done, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    columnHolder_->addWidget(column_);
}

} // namespace Pelloran
