/*
 * Writes a drive's saved benchmark as a dated heading and one sentence, and shows both in a row
 * with an optional share control at its trailing side. The text functions need only the saved
 * result and, for the heading, a time style. The constructor reserves the space above the texts in
 * which paintEvent draws the hairline, so the two must agree on its measures.
 */
#include "Pelloran/views/overview/LastBenchmarkRow.h"

#include "Pelloran/views/kit/Overhang.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/benchmark/BenchVerdict.h"
#include "Pelloran/rules/benchmark/BenchmarkMark.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/overview/DateText.h"
#include "Pelloran/views/overview/OverviewModel.h"
#include "Pelloran/views/overview/PlainLine.h"
#include "Support/Numbers.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include <algorithm>

namespace Pelloran {

namespace {

// Halves round away from zero, so 2.5 gives 3. A value that checkedInt64 gives no integer for
// becomes 0.
std::int64_t rounded(double value)
{
    return Support::Numbers::checkedInt64(Support::Numbers::roundHalfAwayFromZero(value)).value_or(0);
}

} // namespace

bool LastBenchmarkRow::shows(const std::optional<SavedBenchmark>& saved, BenchmarkModel::Phase::Case phase)
{
    return showsLastBenchmark(saved, phase);
}

std::string LastBenchmarkRow::header(const SavedBenchmark& saved, const TimeStyle& style)
{
    return formatted("Last benchmark \u00B7 %@", {abbreviatedDateAndTime(saved.date, style)});
}

std::string LastBenchmarkRow::sentence(const SavedBenchmark& saved)
{
    // The verdict is worked out again from the saved runs, so the sentence depends only on what
    // was stored.
    const BenchVerdict verdict(saved.runs, saved.ceilingMBps, saved.link, saved.date);
    const std::string speed = BenchVerdict::speedText(rounded(verdict.best));
    const std::string mark = BenchmarkMark::text(verdict);
    const bool write = verdict.bestTest == BenchTest::sequentialWrite;
    if (verdict.share) {
        // A share of 0.876 is shown as 88 percent. A share above 1 is capped: 1.04 gives 104,
        // shown as 100.
        const std::int64_t percent = std::min<std::int64_t>(rounded(*verdict.share * 100), 100);
        const std::string shown = DriveKit::LocalFormat::percent(percent);
        return write ? formatted("%@ sequential write, %@ of the link\u2019s ceiling. %@.", {speed, shown, mark})
                     : formatted("%@ sequential read, %@ of the link\u2019s ceiling. %@.", {speed, shown, mark});
    }
    return write ? formatted("%@ sequential write. %@.", {speed, mark}) : formatted("%@ sequential read. %@.", {speed, mark});
}

LastBenchmarkRow::LastBenchmarkRow(const SavedBenchmark& saved, const Palette& palette,
                                   const std::function<QWidget*(const SavedBenchmark&, QWidget*)>& shareControl,
                                   QWidget* parent)
    : QWidget(parent), palette_(palette)
{
    // 14 pt of space, the hairline, 14 pt, then the texts.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 14 + 1 + 14, 0, 0);
    row->setSpacing(14);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = new PlainLine(captionText(header(saved)), captionFont(), palette.ink3, this);
    title->setObjectName("header");
    texts->addWidget(title);
    auto* line = new TextBlock(toQString(sentence(saved)), Fonts::system(13, FontWeight::regular), palette.ink2, 0, this);
    line->setObjectName("sentence");
    texts->addWidget(line);
    row->addLayout(texts, 1);
    // Without a control, or when the callback returns null, the texts have the row to themselves
    // and the widget's margins are left alone.
    if (shareControl) {
        if (QWidget* share = shareControl(saved, this)) {
            share->setObjectName("share");
            row->addWidget(share, 0, Qt::AlignVCenter);
            // The room the button draws in past its edges (its glow, its focus
            // ring), at the trailing side and under it; the card takes what
            // lies under it from its own padding (roomBelow).
            const QMargins room = Overhang::of(*share);
            // Box layouts mirror in right-to-left, but a widget's contents margins do not: the
            // share control then stands at the left, so its left room goes to the left margin.
            // With 6 of room at its right, left-to-right gives 0 left and 6 right.
            const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
            setContentsMargins(rightToLeft ? room.left() : 0, 0, rightToLeft ? 0 : room.right(), room.bottom());
        }
    }
}

void LastBenchmarkRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRectF(0, 14, width(), 1), palette_.hairline);
}

} // namespace Pelloran
