/*
 * Lays out a drive's report page once, in the constructor, and from then on updates it in place.
 * The preview, the share panel and the contents sentence are all derived from the drive and one
 * ShareContext. The share options live in one object that the page and the panel both hold, so a
 * change of option leads through the panel's callback to refresh(), which reads them anew. A new
 * drive takes the same path.
 */
#include "Pelloran/views/reportpage/ReportPage.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/CardSurface.h"
#include "Pelloran/views/kit/Fonts.h"
#include "Pelloran/views/kit/Palette.h"
#include "Pelloran/views/kit/TextBlock.h"
#include "Pelloran/views/share/Certificate.h"
#include "Pelloran/rules/sharemodel/ReportPlan.h"
#include "Pelloran/views/window/ScreenHead.h"
#include "Pelloran/views/kit/LanguageLook.h"

#include <QtCore/QLocale>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace Pelloran {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Hands back two things: the card, owned by `parent`, and through `layout` the box layout
// installed on it, which the caller fills. Whatever `layout` held before is overwritten.
CardSurface* card(const Palette& palette, QWidget* parent, QVBoxLayout*& layout, int spacing)
{
    auto* surface = new CardSurface(palette, 16, parent);
    layout = new QVBoxLayout(surface);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(spacing);
    return surface;
}

} // namespace

ReportPage::ReportPage(DriveSummary drive, ContextFor contextFor, ColorScheme scheme, ShareActions actions, QWidget* parent)
    : QWidget(parent), drive_(std::move(drive)), contextFor_(std::move(contextFor)), scheme_(scheme),
      options_(std::make_shared<ShareOptions>(ShareOptions{ShareFormat::pdf, false}))
{
    setObjectName("reportPage");
    const Palette palette(scheme_);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);
    auto* head = new ScreenHead(qs(text("Health report")),
                                qs(text("Proof of this drive’s health for a buyer, a repair shop or yourself.")), nullptr,
                                scheme_, this);
    page->addWidget(head);
    page->addSpacing(10);

    // One context serves all three views built below. context() reads drive_, contextFor_ and
    // options_, which the initialiser list has already set.
    const ShareContext shown = context();
    auto* columns = new QHBoxLayout;
    columns->setSpacing(24);
    columns->setAlignment(Qt::AlignTop);
    certificate_ = new DocWidget(Certificate::make(drive_, shown), 400, this);
    certificate_->setObjectName("certificate");
    columns->addWidget(certificate_, 0, Qt::AlignTop);

    auto* side = new QVBoxLayout;
    side->setSpacing(12);
    QVBoxLayout* shareLayout = nullptr;
    auto* shareCard = card(palette, this, shareLayout, 12);
    shareCard->setObjectName("shareCard");
    QFont caps = Fonts::monospaced(10.5, FontWeight::medium);
    Fonts::setTracking(caps, 1.4);
    shareLayout->addWidget(new TextBlock(LanguageLook::capitals(qs(text("Share"))), caps, palette.ink3, 0, shareCard));
    shareLayout->addWidget(new TextBlock(qs(text("A PDF of a few pages, made to print or to send with a sale or a repair.")),
                                         Fonts::system(14, FontWeight::regular), palette.ink, 4, shareCard));
    panel_ = new SharePanel(ShareItem::healthReport(drive_, shown, shown.generated), options_, false, scheme_,
                            std::move(actions), shareCard);
    // The panel is a descendant of this page, which is why the callback can hold a bare `this`.
    panel_->onOptionsChanged([this] { refresh(); });
    shareLayout->addWidget(panel_);
    side->addWidget(shareCard);

    QVBoxLayout* contentsLayout = nullptr;
    auto* contentsCard = card(palette, this, contentsLayout, 8);
    contentsCard->setObjectName("contentsCard");
    contentsLayout->addWidget(new TextBlock(qs(text("What’s in it")), Fonts::system(13, FontWeight::semibold), palette.ink, 0,
                                            contentsCard));
    contents_ = new TextBlock(qs(ReportPlan::make(drive_, shown).contentsSentence()), Fonts::system(12.5, FontWeight::regular),
                              palette.ink2, 2, contentsCard);
    contents_->setObjectName("contents");
    contentsLayout->addWidget(contents_);
    contentsLayout->addStretch(1);
    side->addWidget(contentsCard, 1);
    columns->addLayout(side, 1);
    page->addLayout(columns);
    page->addStretch(1);
}

// Asks contextFor_ afresh on each call, then overwrites fullSerial with the page's option, so a
// value the callback put there has no effect. An empty contextFor_ would throw here.
ShareContext ReportPage::context() const
{
    ShareContext context = contextFor_(drive_);
    context.fullSerial = options_->fullSerial;
    return context;
}

// Takes one context for the three updates, so that they agree on the serial option and the
// generated time. It dereferences all three views and so must not run before the constructor has
// made contents_.
void ReportPage::refresh()
{
    const ShareContext shown = context();
    certificate_->setView(Certificate::make(drive_, shown));
    contents_->setText(qs(ReportPlan::make(drive_, shown).contentsSentence()));
    panel_->setItem(ShareItem::healthReport(drive_, shown, shown.generated));
}

// The options stay as they are, so a choice of full serial carries over to the new value.
void ReportPage::setDrive(DriveSummary drive)
{
    drive_ = std::move(drive);
    refresh();
}

} // namespace Pelloran
