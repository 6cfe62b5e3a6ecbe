#include "Pelloran/views/scenes/QuitDuringScanAlert.h"

#include "DriveKit/text/LocalFormat.h"
#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/QtWords.h"
#include "Support/Numbers.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <algorithm>

namespace Pelloran {

QuitDuringScanAlert::QuitDuringScanAlert(Ask ask, std::function<void()> terminate)
    : ask_(std::move(ask)), terminate_(std::move(terminate))
{
}

std::int64_t QuitDuringScanAlert::progressPercent(std::uint64_t readsDone, std::uint64_t readsPlanned)
{
    // In integers: 29 of 100 is 29 %, where a truncated double would say 28.
    const auto percent = Support::Numbers::integerPercent(readsDone, readsPlanned);
    return static_cast<std::int64_t>(std::min<std::uint64_t>(percent, 100));
}

QuitDuringScanAlert::Texts QuitDuringScanAlert::texts(const RunningScan& scan)
{
    Texts texts;
    const std::string percent = DriveKit::LocalFormat::percent(progressPercent(scan.readsDone, scan.readsPlanned));
    texts.message = QString::fromStdString(
        formatted("A scan of %@ is running (%@). Stop it and quit?", {scan.driveName, percent}));
    texts.information = QString::fromStdString(text(
        "Pelloran gives the drive back to macOS before it quits. A scan that stops can't pick up where it left off."));
    texts.keep = QString::fromStdString(text("Keep scanning"));
    texts.stop = QString::fromStdString(text("Stop and quit"));
    return texts;
}

AppDelegate::TerminateReply QuitDuringScanAlert::operator()()
{
    // Asked again while the question is open (closing the alert may close
    // the last window, which asks to quit) or while a scan stops for a quit:
    // the answer being given, or the quit on its way, decides.
    if (asking_ || !*replied_) return AppDelegate::TerminateReply::later;
    const std::shared_ptr<Store> store = store_.lock();
    if (!store) return AppDelegate::TerminateReply::now;
    const auto scan = store->runningUSBScan();
    if (!scan) return AppDelegate::TerminateReply::now;
    asking_ = true;
    Question question;
    // A question about a scan that no longer runs asks nothing: it goes, and
    // the quit the person asked for goes on.
    bool scanEnded = false;
    const auto watch = store->watchScans([&store, &question, &scanEnded] {
        if (scanEnded || store->runningUSBScan()) return;
        scanEnded = true;
        if (question.close) question.close();
    });
    const Answer answer = ask_ ? ask_(texts(*scan), question) : Answer::closed;
    asking_ = false;
    if (scanEnded) return AppDelegate::TerminateReply::now;
    if (answer != Answer::stopAndQuit) return AppDelegate::TerminateReply::cancel;
    return stopAndQuit(*store);
}

AppDelegate::TerminateReply QuitDuringScanAlert::withoutAsking()
{
    if (!*replied_) return AppDelegate::TerminateReply::later;
    const std::shared_ptr<Store> store = store_.lock();
    if (!store || !store->runningUSBScan()) return AppDelegate::TerminateReply::now;
    return stopAndQuit(*store);
}

AppDelegate::TerminateReply QuitDuringScanAlert::stopAndQuit(Store& store)
{
    *replied_ = false;
    std::weak_ptr<bool> replied = replied_;
    auto terminate = terminate_;
    store.stopScans(stopLimitSeconds, [replied, terminate] {
        const auto flag = replied.lock();
        if (!flag || *flag) return;
        *flag = true;
        if (terminate) terminate();
    });
    return AppDelegate::TerminateReply::later;
}

QuitDuringScanAlert::Answer QuitDuringScanAlert::askWithAlert(const Texts& texts, Question& question)
{
    QMessageBox box;
    // The drive's name is shown as it is, never read as markup; each line
    // reads in the running language's direction, as Qt lays it out.
    box.setTextFormat(Qt::PlainText);
    box.setText(QtWords::inLanguageDirection(texts.message));
    box.setInformativeText(QtWords::inLanguageDirection(texts.information));
    QPushButton* keep = box.addButton(texts.keep, QMessageBox::RejectRole);
    QPushButton* stop = box.addButton(texts.stop, QMessageBox::DestructiveRole);
    box.setDefaultButton(keep);
    if (QWidget* window = QApplication::activeWindow()) window->activateWindow();
    question.close = [&box] { box.done(QMessageBox::Cancel); };
    box.exec();
    question.close = nullptr;
    if (box.clickedButton() == stop) return Answer::stopAndQuit;
    if (box.clickedButton() == keep) return Answer::keepScanning;
    return Answer::closed;
}

} // namespace Pelloran
