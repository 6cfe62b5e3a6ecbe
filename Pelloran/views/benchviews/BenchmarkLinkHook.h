#pragma once

#include "Pelloran/rules/benchmark/BenchmarkLinks.h"
#include "Pelloran/rules/model/DriveSummary.h"

#include <QtCore/QObject>

#include <functional>
#include <memory>

namespace Pelloran {

class BenchmarkModel;

// Claims a benchmark link's request for the drive of the page it watches:
// when the page comes on screen and whenever the pending request changes,
// it takes a fresh request for its drive and offers that drive's benchmark
// (the invitation, or the refusal on a failing drive). A request for another
// drive is left for that drive's page.
class BenchmarkLinkHook : public QObject {
public:
    BenchmarkLinkHook(QWidget& page, DriveSummary drive, std::shared_ptr<BenchmarkModel> bench, BenchmarkLinks& links,
                      std::function<Support::Date()> now);
    ~BenchmarkLinkHook() override;

    void setDrive(const DriveSummary& drive) { drive_ = drive; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();

    QWidget& page_;
    DriveSummary drive_;
    std::shared_ptr<BenchmarkModel> bench_;
    BenchmarkLinks& links_;
    std::function<Support::Date()> now_;
    BenchmarkLinks::ObserverId observer_ = 0;
};

} // namespace Pelloran
