/*
 * Turns a pending benchmark link into an offer for one page's drive: showing the page and a change
 * of the request both lead to the same check, which passes the drive to the model only after a
 * successful claim.
 */
#include "Pelloran/views/benchviews/BenchmarkLinkHook.h"

#include "Pelloran/rules/benchmark/BenchmarkModel.h"

#include <QtCore/QEvent>
#include <QtCore/QMetaObject>
#include <QtWidgets/QWidget>

namespace Pelloran {

BenchmarkLinkHook::BenchmarkLinkHook(QWidget& page, DriveSummary drive, std::shared_ptr<BenchmarkModel> bench,
                                     BenchmarkLinks& links, std::function<Support::Date()> now)
    : QObject(&page), page_(page), drive_(std::move(drive)), bench_(std::move(bench)), links_(links),
      now_(std::move(now))
{
    page_.installEventFilter(this);
    observer_ = links_.observe([this] {
        if (page_.isVisible()) check();
    });
    // A page already on screen may get no further Show event, so it is checked at once.
    if (page_.isVisible()) check();
}

// The callback holds `this`, so it must be removed here, and links_ has to outlive the hook.
BenchmarkLinkHook::~BenchmarkLinkHook() { links_.unobserve(observer_); }

bool BenchmarkLinkHook::eventFilter(QObject* watched, QEvent* event)
{
    // Checked on the next turn: an offer rebuilds part of the page, which Qt is still showing now.
    if (watched == &page_ && event->type() == QEvent::Show) {
        // With the hook as context, the queued call is dropped if the hook is destroyed first.
        QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void BenchmarkLinkHook::check()
{
    if (!links_.request()) return;
    if (links_.claim(drive_.listKey(), now_())) bench_->offer(drive_);
}

} // namespace Pelloran
