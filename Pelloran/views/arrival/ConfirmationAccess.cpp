#include "Pelloran/views/arrival/ConfirmationAccess.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/views/kit/QtWords.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace Pelloran {

ConfirmationAccess::ConfirmationAccess() : context_(std::make_shared<QObject>()) {}

ConfirmationAccess::~ConfirmationAccess()
{
    for (auto& [token, dialog] : dialogs_) {
        if (dialog) dialog->deleteLater();
    }
}

void ConfirmationAccess::answer(Token token, const Answer& answer)
{
    std::lock_guard lock(mutex_);
    const auto found = listeners_.find(token);
    if (found == listeners_.end()) return;
    found->second(answer);
}

AccessoryAccess::Token ConfirmationAccess::listen(const Request& request, Listener listener)
{
    Token token = 0;
    {
        std::lock_guard lock(mutex_);
        token = next_++;
        listeners_[token] = std::move(listener);
    }
    // Nobody is asked (a drive already handed over once, or mounting again):
    // handed over at once, on the caller's thread, so a program without an
    // event loop (a test hook) gets its answer too.
    if (!request.askUser || request.approved) {
        answer(token, Answer{Answer::Kind::assigned, request.locationID});
        return token;
    }
    std::weak_ptr<QObject> context = context_;
    QMetaObject::invokeMethod(
        context_.get(),
        [this, context, token, request] {
            if (context.expired()) return;
            {
                std::lock_guard lock(mutex_);
                if (listeners_.count(token) == 0) return; // stopped before it was asked
            }
            auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Pelloran"), QString(), QMessageBox::NoButton);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setTextFormat(Qt::PlainText);
            // One plain text: the drive's name is the device's, never markup.
            // Each paragraph reads in the running language's direction, as Qt lays it out.
            box->setText(QtWords::inLanguageDirection(QString::fromStdString(
                formatted("Check the health of \u201C%@\u201D?", {request.driveName}) + "\n\n" +
                formatted("Pelloran unmounts %@ for a few seconds, reads its health data over USB, then gives it back "
                          "and mounts it again. Nothing is written to the drive.",
                          {request.driveName}))));
            auto* check = box->addButton(QString::fromStdString(text("Check health")), QMessageBox::AcceptRole);
            box->addButton(QString::fromStdString(text("Cancel")), QMessageBox::RejectRole);
            box->setDefaultButton(check);
            const auto location = request.locationID;
            QObject::connect(box, &QMessageBox::finished, context.lock().get(), [this, token, box, check, location] {
                const bool confirmed = box->clickedButton() == static_cast<QAbstractButton*>(check);
                dialogs_.erase(token);
                answer(token, confirmed ? Answer{Answer::Kind::assigned, location} : Answer{Answer::Kind::declined, {}});
            });
            dialogs_[token] = box;
            box->open();
        },
        Qt::QueuedConnection);
    return token;
}

void ConfirmationAccess::unlisten(Token token)
{
    {
        std::lock_guard lock(mutex_);
        listeners_.erase(token);
    }
    // A question still open is withdrawn: nothing waits for its answer.
    std::weak_ptr<QObject> context = context_;
    QMetaObject::invokeMethod(
        context_.get(),
        [this, context, token] {
            if (context.expired()) return;
            const auto found = dialogs_.find(token);
            if (found == dialogs_.end()) return;
            QPointer<QMessageBox> box = found->second;
            dialogs_.erase(found);
            if (box) box->close();
        },
        Qt::QueuedConnection);
}

} // namespace Pelloran
