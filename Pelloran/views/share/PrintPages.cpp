/*
 * Turns the blocks of a document into numbered pages and the pages into the bytes of a PDF, and
 * builds the blocks of two documents from a drive. diskHealthBlocks() or the report's blocks()
 * lists what to print; pageViews() measures and packs the blocks, then wraps each packed list in a
 * page view with its footer; PagedPDF::write() paints these views. The same column width must be
 * used to measure and to paint, or a page's blocks no longer fit it. snapshotImage() takes the
 * Disk Health sections another way, stacking them as one tall image with no pages.
 */
#include "Pelloran/views/share/PrintPages.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/ShownDrawing.h"
#include "Pelloran/views/kit/Tier.h"
#include "Pelloran/views/share/DocHero.h"
#include "Pelloran/views/share/DocParts.h"
#include "Pelloran/views/share/PdfDrawnGlyphs.h"
#include "Pelloran/rules/sharemodel/PagePacker.h"
#include "Support/PieceLine.h"
#include "Pelloran/rules/sharemodel/PdfTextMaps.h"
#include "Pelloran/rules/sharemodel/ReportPlan.h"
#include "Pelloran/rules/sharemodel/SerialText.h"
#include "Pelloran/rules/sharemodel/ShareDates.h"

#include <QtCore/QBuffer>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QRadialGradient>

namespace Pelloran {

namespace {

// One printed page at a fixed paper size. The running head sits in the top margin, the blocks run
// down from marginTop, and the footer is placed up from the bottom edge, so a short page keeps its
// footer at the foot.
class PageView : public DocView {
public:
    PageView(std::vector<DocBlock> blocks, DocViewPtr footer, QSizeF paper, std::optional<std::string> runningHead)
        : blocks_(std::move(blocks)), footer_(std::move(footer)), paper_(paper)
    {
        // The cast isn't checked at run time, so label() has to give a TextView here; its piece is
        // copied out to be changed and wrapped in a new view.
        if (runningHead) {
            // One line over the page's first block, however long the drive's name: cut with an ellipsis.
            TextPiece head = std::static_pointer_cast<const TextView>(DocParts::label(*runningHead, DocStyle::paper()))->piece();
            head.oneLine = true;
            head_ = textView(std::move(head));
        }
    }
    double height(double) const override { return paper_.height(); }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        using namespace PrintPages;
        painter.fillRect(rect, Qt::white);
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 4),
                         Brand::gradient(rect.topLeft(), rect.topRight()));
        const double width = rect.width() - 2 * marginSide;
        if (head_) head_->paint(painter, QRectF(rect.left() + marginSide, rect.top() + 24, width, head_->height(width)));
        const double footer = footer_->height(width);
        const double footerTop = rect.bottom() - marginBottom - footer;
        // A block taller than the page's room (it stands alone on its page)
        // is cut at the gap above the footer: nothing is drawn over the footer.
        painter.save();
        // The clip ends where the room for blocks ends: on paper 792 high with a footer of 20, the
        // footer starts at 734 and the clip stops at 716, which is 666 below marginTop, the same
        // as availableHeight() gives.
        painter.setClipRect(QRectF(rect.left(), rect.top(), rect.width(), footerTop - footerGap - rect.top()), Qt::IntersectClip);
        double y = rect.top() + marginTop;
        for (std::size_t index = 0; index < blocks_.size(); ++index) {
            if (index > 0) y += blocks_[index].spacingBefore;
            const double h = blocks_[index].view->height(width);
            blocks_[index].view->paint(painter, QRectF(rect.left() + marginSide, y, width, h));
            y += h;
        }
        // Lifts the clip, which would otherwise hide the footer below it.
        painter.restore();
        footer_->paint(painter, QRectF(rect.left() + marginSide, footerTop, width, footer));
    }

private:
    std::vector<DocBlock> blocks_;
    DocViewPtr footer_;
    QSizeF paper_;
    DocViewPtr head_;
};

// A view inside a card surface, padded.
class CardView : public DocView {
public:
    CardView(DocViewPtr content, Palette palette, double padding) : content_(std::move(content)), palette_(palette), padding_(padding) {}
    // The content is measured at the width left inside the padding, as paint() does: a card 464
    // wide with a padding of 18 lays its content out at 428 and is 36 taller than it.
    double height(double width) const override { return content_->height(width - 2 * padding_) + 2 * padding_; }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        paintCardFill(painter, rect, palette_, 16);
        paintCardBorder(painter, rect, palette_, 16);
        const double width = rect.width() - 2 * padding_;
        content_->paint(painter, QRectF(rect.left() + padding_, rect.top() + padding_, width, content_->height(width)));
    }

private:
    DocViewPtr content_;
    Palette palette_;
    double padding_;
};

// The content on a ground of the window colour, with a glow in the tier's colour from the top left
// corner. The 56 is the margin of 28 on both sides, so at the natural width of 520 the content
// gets 464.
class FramedImage : public DocView {
public:
    FramedImage(DocViewPtr content, Palette palette, QColor tier, double tierOpacity)
        : content_(std::move(content)), palette_(palette), tier_(tier), opacity_(tierOpacity)
    {
    }
    double height(double width) const override { return content_->height(width - 56) + 56; }
    double naturalWidth() const override { return 520; }
    void paint(QPainter& painter, const QRectF& rect) const override
    {
        painter.fillRect(rect, palette_.window);
        QRadialGradient glow(rect.topLeft(), 420);
        glow.setColorAt(0, withOpacity(tier_, opacity_));
        // The far stop is the same colour with no opacity, so only the strength fades; past 420
        // points the gradient goes on with this last stop and leaves the ground as it was.
        QColor clear = tier_;
        clear.setAlphaF(0);
        glow.setColorAt(1, clear);
        painter.fillRect(rect, glow);
        const double width = rect.width() - 56;
        content_->paint(painter, QRectF(rect.left() + 28, rect.top() + 28, width, content_->height(width)));
    }

private:
    DocViewPtr content_;
    Palette palette_;
    QColor tier_;
    double opacity_;
};

DocViewPtr heroOf(const DriveSummary& drive, const ShareContext& context, const DocStyle& style)
{
    const ShareContext own = context.forDrive(drive);
    return makeDocHero(drive, style, SerialText::maskedSerial(SerialText::serialNumber(drive), context.fullSerial),
                       own.lastCheck());
}

DocViewPtr diskHealthHeader(const ShareContext& context, const DocStyle& style)
{
    return DocParts::header(text("Disk Health"), ShareDates::abbreviatedDate(context.generated), style);
}

} // namespace

namespace PagedPDF {

// The packer sees only heights, spacing and break rules, and answers with lists of indexes into
// the blocks. Each index is turned back into a copy of its block, so the input stays as it was.
std::vector<std::vector<DocBlock>> pages(const std::vector<DocBlock>& blocks, double width, double height)
{
    std::vector<PagePacker::Item> items;
    items.reserve(blocks.size());
    for (const DocBlock& block : blocks) {
        items.push_back({block.view->height(width), block.spacingBefore, block.keepsWithNext, block.breaksAfter});
    }
    std::vector<std::vector<DocBlock>> out;
    for (const auto& page : PagePacker::pack(items, height)) {
        std::vector<DocBlock> pageBlocks;
        for (const std::size_t index : page) pageBlocks.push_back(blocks[index]);
        out.push_back(std::move(pageBlocks));
    }
    return out;
}

// Paints the views into a buffer in memory, then replaces the text maps of the result. A failure
// to open, begin, add a page or end gives none rather than half a document.
std::optional<QByteArray> write(const std::vector<DocViewPtr>& pages, const std::string& title, QSizeF paper)
{
    if (pages.empty()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    std::vector<DrawnGlyph> drawn;
    {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, so the paper size in points serves as
        // the page's rectangle unchanged.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(paper, QPageSize::Point, QString(), QPageSize::ExactMatch));
        // The page views keep their own margins, and the painter's origin has to be the paper's
        // corner for the stripe to reach the edges.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(QString::fromStdString(title));
        writer.setCreator(QStringLiteral("Pelloran"));
        QPainter painter;
        if (!painter.begin(&writer)) return std::nullopt;
        ShownDrawing::direct(painter);
        for (std::size_t index = 0; index < pages.size(); ++index) {
            // begin() has already opened the first page, so three views need two calls to
            // newPage().
            if (index > 0 && !writer.newPage()) return std::nullopt;
            pages[index]->paint(painter, QRectF(QPointF(0, 0), paper));
        }
        if (!painter.end()) return std::nullopt;
        // Runs while the writer still exists, since the recording device reads its measurements.
        // Both passes paint the same views at the same rectangle, so the records match what was
        // written.
        drawn = PdfDrawnGlyphs::of(pages, paper, writer);
    }
    if (bytes.isEmpty()) return std::nullopt;
    // The writer reads each glyph's text off its font, which is wrong for the
    // glyphs the shaper chose: the fonts' maps are made again from the text
    // each glyph was drawn for.
    const std::string text = PdfTextMaps::corrected(bytes.toStdString(), drawn);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace PagedPDF

namespace PrintPages {

DocViewPtr page(std::vector<DocBlock> blocks, DocViewPtr footer, QSizeF paper, std::optional<std::string> runningHead)
{
    return std::make_shared<PageView>(std::move(blocks), std::move(footer), paper, std::move(runningHead));
}

double footerHeight(const DocViewPtr& footer, double width) { return footer->height(width); }

// The footer has to be measured before the number of pages is known, because that number depends
// on this height; a page text with two digits on both sides is measured for it. Paper 792 high
// leaves 686 after the margins and the gap, so a footer of 20 leaves 666 for blocks.
double availableHeight(QSizeF paper, const ShareContext& context)
{
    const double width = paper.width() - 2 * marginSide;
    const auto measuring = DocParts::footer(DocStyle::paper(), context.version, context.generated, DocParts::pageText(88, 88));
    return paper.height() - marginTop - marginBottom - footerHeight(measuring, width) - footerGap;
}

// All blocks are packed before the first page view is made, because each footer names the total
// number of pages. The width matches the one PageView works out from the same margin.
std::vector<DocViewPtr> pageViews(const std::vector<DocBlock>& blocks, const std::string& runningHead,
                                  const ShareContext& context, QSizeF paper)
{
    const double width = paper.width() - 2 * marginSide;
    const auto laidOut = PagedPDF::pages(blocks, width, availableHeight(paper, context));
    std::vector<DocViewPtr> views;
    const auto count = static_cast<std::int64_t>(laidOut.size());
    for (std::int64_t index = 0; index < count; ++index) {
        auto footer = DocParts::footer(DocStyle::paper(), context.version, context.generated, DocParts::pageText(index + 1, count));
        views.push_back(page(laidOut[static_cast<std::size_t>(index)], footer, paper,
                             index == 0 ? std::nullopt : std::optional<std::string>(runningHead)));
    }
    return views;
}

std::optional<QByteArray> pdf(const std::vector<DocBlock>& blocks, const std::string& title, const std::string& runningHead,
                              const ShareContext& context, QSizeF paper)
{
    return PagedPDF::write(pageViews(blocks, runningHead, context, paper), title, paper);
}

// The information section is there for each drive. Indicators bring the problems and the
// indicators with them; without any, a limited drive shows its counters if it has a health log,
// and in the remaining cases the information stands alone.
std::vector<DocSection> diskHealthSections(const DriveSummary& drive, const ShareContext& context, const DocStyle& style)
{
    std::vector<DocSection> sections{ShareSections::information(drive, context, style)};
    if (!drive.insight.indicators.empty()) {
        sections.push_back(ShareSections::problems(drive, style));
        sections.push_back(ShareSections::indicators(drive, style, false));
    } else if (drive.tier == Tier::limited && !drive.healthLog.empty()) {
        sections.push_back(ShareSections::counters(drive, style));
    }
    return sections;
}

std::vector<DocBlock> diskHealthBlocks(const DriveSummary& drive, const ShareContext& context)
{
    const DocStyle& style = DocStyle::paper();
    std::vector<DocBlock> blocks{{diskHealthHeader(context, style), 0, false, false},
                                 {heroOf(drive, context, style), style.body * 2, false, false}};
    for (const auto& section : diskHealthSections(drive, context, style)) {
        for (auto& block : section.blocks(style)) blocks.push_back(std::move(block));
    }
    return blocks;
}

std::string diskHealthRunningHead(const DriveSummary& drive)
{
    return formatted("Pelloran Disk Health · %@ · %@", {ReportPlan::shareName(drive.model, drive.name), "/dev/" + drive.bsdName});
}

std::optional<QByteArray> diskHealthPDF(const DriveSummary& drive, const ShareContext& context, QSizeF paper)
{
    return pdf(diskHealthBlocks(drive, context), text("Pelloran Disk Health"), diskHealthRunningHead(drive), context, paper);
}

DocViewPtr snapshotImage(const DriveSummary& drive, const ShareContext& context, ColorScheme scheme, bool framed)
{
    const DocStyle style{scheme, false, 15};
    const Palette palette(scheme);
    auto stack = std::make_shared<VStack>();
    stack->add(std::make_shared<Padded>(diskHealthHeader(context, style), 0, 0, style.body * 0.4, 0));
    stack->add(std::make_shared<CardView>(heroOf(drive, context, style), palette, style.body * 1.2), 15);
    for (const auto& section : diskHealthSections(drive, context, style)) stack->add(section.panel(style), 15);
    stack->add(std::make_shared<Padded>(DocParts::footer(style, context.version, context.generated), style.body * 0.4, 0, 0, 0), 15);
    // Both forms leave 28 points around the same stack, so the text wraps alike at equal width;
    // the framed one adds the ground and the glow, which is stronger in the dark scheme.
    if (!framed) return std::make_shared<Padded>(stack, 28, 28, 28, 28);
    return std::make_shared<FramedImage>(stack, palette, signal(drive.tier, scheme).color(),
                                         scheme == ColorScheme::dark ? 0.16 : 0.1);
}

} // namespace PrintPages

namespace HealthReportDocument {

std::string runningHead(const DriveSummary& drive)
{
    return formatted("Pelloran health report · %@ · %@", {ReportPlan::shareName(drive.model, drive.name), "/dev/" + drive.bsdName});
}

// The context must already be the drive's own, as blocks() passes it, because the last check is
// read from it directly. The headline row shows that check, so the hero is given none.
DocViewPtr summary(const DriveSummary& drive, const ShareContext& context, const DocStyle& style)
{
    const Palette palette(style.scheme);
    const double b = style.body;
    const ReportPlan plan = ReportPlan::make(drive, context);
    auto stack = std::make_shared<VStack>();
    stack->add(DocParts::header(text("Health report"), text("Local report"), style));
    auto hero = makeDocHero(drive, style, SerialText::maskedSerial(SerialText::serialNumber(drive), context.fullSerial),
                            std::nullopt);
    auto framed = DocParts::ruled(std::make_shared<Padded>(hero, 18, 18, 18, 18), Qt::transparent);
    const QColor rule = DocParts::ruleColor(style);
    class Bordered : public DocView {
    public:
        Bordered(DocViewPtr inner, QColor color) : inner_(std::move(inner)), color_(color) {}
        double height(double width) const override { return inner_->height(width); }
        void paint(QPainter& painter, const QRectF& rect) const override
        {
            inner_->paint(painter, rect);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(color_, 1));
            painter.setBrush(Qt::NoBrush);
            // A pen one point wide straddles its path, so the half point inset keeps the line
            // inside: on a rectangle from 0 to 100 the path runs from 0.5 to 99.5 and the ink from
            // 0 to 100.
            painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
            painter.restore();
        }

    private:
        DocViewPtr inner_;
        QColor color_;
    };
    stack->add(std::make_shared<Bordered>(framed, rule), 26);

    const auto column = [&](const std::string& labelText, const std::string& value) {
        auto columnStack = std::make_shared<VStack>();
        columnStack->add(DocParts::label(labelText, style));
        TextPiece valuePiece;
        valuePiece.text = QString::fromStdString(value);
        valuePiece.size = b * 1.1;
        valuePiece.weight = FontWeight::medium;
        valuePiece.color = palette.ink;
        columnStack->add(textView(valuePiece), 4);
        return BaselineRow::Cell{columnStack, BaselineRow::Cell::Width::fill};
    };
    const auto checked = context.lastCheck();
    std::vector<BaselineRow::Cell> headline{
        column(text("Forecast"), ReportPlan::forecastText(drive)),
        column(text("report.checked"), checked ? ShareDates::longDateShortTime(*checked) : text("Not checked yet")),
        column("S.M.A.R.T.", DriveKit::smartStatusLabel(drive.smartStatus)),
    };
    stack->add(std::make_shared<BaselineRow>(std::move(headline), 18, true), 18);
    stack->add(std::make_shared<Padded>(
                   DocParts::label(drive.tier == Tier::limited ? text("What macOS can see") : text("Key figures"), style), 0, 0, 4, 0),
               24);
    stack->add(makeKeyStatsGrid(ShareFigures::keyFigures(drive, context.maxTemperature(drive)), style));
    stack->add(std::make_shared<Padded>(DocParts::label(text("In this report"), style), 0, 0, 4, 0), 22);
    std::vector<std::string> titles;
    // Starts at 1 because the first part is this page itself, so the plan has to put the summary
    // first; a plan of summary, information and methodology lists two titles, and an empty plan
    // lists none.
    for (std::size_t index = 1; index < plan.parts.size(); ++index) titles.push_back(ReportPlan::title(plan.parts[index]));
    const std::string sections = Support::PieceLine::joined(titles);
    TextPiece listPiece;
    listPiece.text = QString::fromStdString(sections);
    listPiece.size = b * 0.87;
    listPiece.color = palette.ink2;
    listPiece.lineSpacing = 2;
    stack->add(textView(listPiece));
    return stack;
}

// The context is made for the drive once and handed to the summary, the plan and the sections that
// need it, so the planned parts and their content come from the same data.
std::vector<DocBlock> blocks(const DriveSummary& drive, const ShareContext& context)
{
    const DocStyle& style = DocStyle::paper();
    const ShareContext own = context.forDrive(drive);
    const ReportPlan plan = ReportPlan::make(drive, own);
    std::vector<DocBlock> out{{summary(drive, own, style), 0, false, true}};
    using Part = ReportPlan::Part;
    for (const Part part : plan.parts) {
        std::optional<DocSection> section;
        switch (part) {
        case Part::summary: break;
        case Part::information: section = ShareSections::information(drive, own, style); break;
        case Part::indicators: section = ShareSections::indicators(drive, style, true); break;
        case Part::problems: section = ShareSections::problems(drive, style); break;
        case Part::counters: section = ShareSections::counters(drive, style); break;
        case Part::temperature: section = ShareSections::temperature(drive, own, style); break;
        case Part::history: section = ShareSections::history(own, style); break;
        case Part::selfTests: section = ShareSections::selfTests(drive, style); break;
        case Part::benchmark:
            if (own.benchmark) section = ShareSections::benchmark(*own.benchmark, style);
            break;
        case Part::surfaceScan:
            if (own.scan) section = ShareSections::lastSurfaceScan(*own.scan, style);
            break;
        case Part::readSource: section = ShareSections::readSource(drive, style); break;
        case Part::methodology: section = ShareSections::methodology(style); break;
        }
        if (!section) continue;
        auto sectionBlocks = section->blocks(style);
        // The first section opens the page after the summary, so it needs no space above. PageView
        // leaves that space out too, but zero here also keeps it out of what the packer is given.
        // A section with no blocks leaves the size at 1, and the next one is treated as first.
        if (out.size() == 1 && !sectionBlocks.empty()) sectionBlocks.front().spacingBefore = 0;
        for (auto& block : sectionBlocks) out.push_back(std::move(block));
    }
    return out;
}

// The context goes on as given because the page layout takes just the version and the date from
// it.
std::optional<QByteArray> pdf(const DriveSummary& drive, const ShareContext& context, QSizeF paper)
{
    return PrintPages::pdf(blocks(drive, context), text("Pelloran Health Report"), runningHead(drive), context, paper);
}

} // namespace HealthReportDocument

} // namespace Pelloran
