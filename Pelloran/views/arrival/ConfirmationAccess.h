#pragma once

#include "Pelloran/rules/handover/AccessoryAccess.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <map>
#include <memory>
#include <mutex>

class QMessageBox;

namespace Pelloran {

// The hand-over on this Linux computer, which has no system service that
// hands a USB device to an application: Pelloran asks the user itself, in a
// window that names the drive and says it is unmounted for a few seconds.
// Confirming hands the drive over (the capture then takes its device);
// cancelling declines. A drive the user handed over before is handed over
// again without the question, and so is one asked for without asking anyone
// (mounting again): at once, on the listening thread. The user's answers
// reach listeners on the main thread.
class ConfirmationAccess final : public AccessoryAccess {
public:
    ConfirmationAccess();
    ~ConfirmationAccess() override;

    Token listen(const Request& request, Listener listener) override;
    void unlisten(Token token) override;

private:
    struct Entry;
    void answer(Token token, const Answer& answer);

    std::shared_ptr<QObject> context_; // the main thread's end; gone with the access
    std::mutex mutex_;                 // held while a listener runs
    std::map<Token, Listener> listeners_;
    std::map<Token, QPointer<QMessageBox>> dialogs_; // touched on the main thread only
    Token next_ = 1;
};

} // namespace Pelloran
