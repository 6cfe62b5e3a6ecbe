#pragma once

#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/views/share/DocLayout.h"
#include "Pelloran/views/share/ShareSections.h"
#include "Pelloran/rules/sharemodel/ShareContext.h"

#include <QtCore/QByteArray>
#include <QtCore/QSizeF>

#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// Blocks onto pages, pages into one PDF.
namespace PagedPDF {

// The pages as lists of blocks: each measured at the width, then packed.
std::vector<std::vector<DocBlock>> pages(const std::vector<DocBlock>& blocks, double width, double height);
// One finished page view per page, written as one PDF of the paper size
// with the title and the creator "Pelloran", whose text a reader copies or
// searches as the pages show it (PdfTextMaps); none for no pages.
std::optional<QByteArray> write(const std::vector<DocViewPtr>& pages, const std::string& title, QSizeF paper);

} // namespace PagedPDF

// Printed pages: margins, brand stripe, running head and numbered footer.
namespace PrintPages {

inline constexpr double marginTop = 50;
inline constexpr double marginSide = 54;
inline constexpr double marginBottom = 38;
inline constexpr double footerGap = 18;

// The page view: its blocks, footer and, after the first page, the running head.
DocViewPtr page(std::vector<DocBlock> blocks, DocViewPtr footer, QSizeF paper, std::optional<std::string> runningHead);
double footerHeight(const DocViewPtr& footer, double width);
// The height blocks have on a page of the paper.
double availableHeight(QSizeF paper, const ShareContext& context);
// Paginates, numbers and writes the blocks as a PDF.
std::optional<QByteArray> pdf(const std::vector<DocBlock>& blocks, const std::string& title, const std::string& runningHead,
                              const ShareContext& context, QSizeF paper);
// The pages `pdf` would write, for renders of them.
std::vector<DocViewPtr> pageViews(const std::vector<DocBlock>& blocks, const std::string& runningHead,
                                  const ShareContext& context, QSizeF paper);

std::vector<DocSection> diskHealthSections(const DriveSummary& drive, const ShareContext& context, const DocStyle& style);
std::vector<DocBlock> diskHealthBlocks(const DriveSummary& drive, const ShareContext& context);
std::string diskHealthRunningHead(const DriveSummary& drive);
std::optional<QByteArray> diskHealthPDF(const DriveSummary& drive, const ShareContext& context, QSizeF paper);
// The Disk Health image: one tall card, 520 points wide when framed.
DocViewPtr snapshotImage(const DriveSummary& drive, const ShareContext& context, ColorScheme scheme, bool framed);

} // namespace PrintPages

// The Health report: a summary page, then a section per part of the plan.
namespace HealthReportDocument {

std::vector<DocBlock> blocks(const DriveSummary& drive, const ShareContext& context);
std::string runningHead(const DriveSummary& drive);
std::optional<QByteArray> pdf(const DriveSummary& drive, const ShareContext& context, QSizeF paper);
// The first page.
DocViewPtr summary(const DriveSummary& drive, const ShareContext& context, const DocStyle& style);

} // namespace HealthReportDocument

} // namespace Pelloran
