// The hand-over on this computer: Pelloran's own question stands for the
// Mac's accessory prompt. A drive the user approved before is handed over
// without it, as the system assigns an accessory it was allowed before; a
// drive not yet approved is asked about, and the question stays until the
// user answers it, however long the guide delay.
#include "Pelloran/views/arrival/ConfirmationAccess.h"
#include "Pelloran/rules/handover/USBAssignment.h"
#include "Pelloran/rules/handover/USBHealth.h"

#include "DriveKit/discovery/Discovery.h"
#include "Platform/SimulatedMachine.h"
#include "Platform/StandIns.h"
#include "TestSupport/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Pelloran;

namespace {

std::vector<QMessageBox*> openQuestions()
{
    QCoreApplication::processEvents();
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) boxes.push_back(box);
    }
    return boxes;
}

// A clock that moves when the waiting thread sleeps, as the tests' manual
// clock does, but stops at a mark until the test lets it go on: the test
// then knows the wait has passed every moment before the mark.
class GatedClock final : public Support::Clock {
public:
    Support::Date now() const override { return Support::dateFromUnixSeconds(1'765'000'000) + uptime(); }
    Support::Duration uptime() const override
    {
        std::lock_guard lock(mutex_);
        return uptime_;
    }
    void sleepFor(Support::Duration duration) override
    {
        std::unique_lock lock(mutex_);
        if (uptime_ + duration > gate_) {
            atGate_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return uptime_ + duration <= gate_; });
            atGate_ = false;
        }
        uptime_ += duration;
    }
    void waitUntilAtGate()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return atGate_; });
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        gate_ = Support::Duration::max() / 2;
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Support::Duration uptime_{};
    Support::Duration gate_ = std::chrono::seconds(10); // past both guide delays, short of the 120 s limit
    bool atGate_ = false;
};

} // namespace

// usb-hand-over.json's JMS578 enclosure (disk7, at 10 s), checked on the
// fake clock with Pelloran's own question as the hand-over.
TEST(ConfirmationAccess, AnApprovedDriveIsHandedOverWithoutTheQuestion)
{
    const auto path = TestSupport::fixturePath("machines/usb-hand-over.json");
    auto machine = Platform::SimulatedMachine::load(path);
    ASSERT_TRUE(machine.ok());
    Support::ManualClock clock;
    auto standIns = Platform::StandIns::forMachine(Platform::Machine::simulated(machine.value()), clock, clock);
    ASSERT_TRUE(standIns.ok()) << standIns.error();
    clock.advance(std::chrono::seconds(11));
    const auto drive = DriveKit::Discovery::drive(standIns.value().tree->snapshot(), "disk7");
    ASSERT_TRUE(drive);

    USBHealth::Services services;
    services.checker = DriveKit::Checker::Services::of(standIns.value(), clock);
    services.checker.isRoot = [] { return true; };
    services.access = std::make_shared<ConfirmationAccess>();
    services.available = true;
    std::vector<std::string> log;
    services.log = [&log](const std::string& line) { log.push_back(line); };
    std::vector<USBStep> steps;
    const auto outcome =
        USBHealth::check(*drive, "Archive", true, services, [&steps](USBStep step) { steps.push_back(step); }, {});
    ASSERT_TRUE(outcome.result.ok()) << USBHealth::describe(outcome.result.error());
    EXPECT_EQ(steps, (std::vector<USBStep>{USBStep::unmounting, USBStep::reading, USBStep::returning}))
        << "handed over at once: no wait, no guide";
    EXPECT_TRUE(openQuestions().empty()) << "nobody was asked";
}

TEST(ConfirmationAccess, TheQuestionStaysOpenPastTheGuideDelayUntilTheUserAnswers)
{
    auto access = std::make_shared<ConfirmationAccess>();
    GatedClock clock;
    USBAssignment::Services services;
    services.access = access;
    services.clock = &clock;
    USBAssignment assignment(services, AccessoryAccess::Request{0x152d, 0x578, 0x02100000, "Archive", true, false});
    std::atomic<bool> guided{false};
    std::optional<Support::Result<void, USBHealth::Failure>> result;
    std::thread waiting([&] { result = assignment.waitForAccessory(USBHealth::guideSeconds, [&] { guided = true; }, {}); });

    // The wait has passed the guide delay and is held just short of its limit.
    clock.waitUntilAtGate();
    const auto asked = openQuestions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked.front()->text().startsWith(QString::fromUtf8("Check the health of \u201CArchive\u201D?")));
    EXPECT_TRUE(guided);
    EXPECT_EQ(openQuestions().size(), 1u) << "the guide delay closed nothing";

    // The user confirms.
    for (QAbstractButton* button : asked.front()->buttons()) {
        if (asked.front()->buttonRole(button) == QMessageBox::AcceptRole) button->click();
    }
    QCoreApplication::processEvents();
    clock.open();
    waiting.join();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok());
    assignment.end();
    EXPECT_TRUE(openQuestions().empty());
}
