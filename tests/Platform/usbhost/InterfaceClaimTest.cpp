/*
 * Pins down the order of libusb calls made when an interface is taken from a kernel driver and
 * given back. ScriptedLibusb replaces the real library: it appends each call to one list and
 * returns the answers a case has set. The first table runs InterfaceClaim::take through success
 * and failure at each step; the second takes an interface without failures, then scripts errors
 * for giveBack. Both compare the whole call list as well as the outcome, so an extra, lost or
 * reordered call fails a case.
 */
#include "Platform/usbhost/InterfaceClaim.h"

#include <libusb-1.0/libusb.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Platform;

namespace {

// The interface number and the exit slot differ on purpose: "forget 5" proves that the slot was
// handed back, where "forget 3" would mean the interface number was passed by mistake.
constexpr std::uint8_t interfaceNumber = 3;
constexpr int exitSlot = 5;

// libusb as a script: every call is noted in order and answers what the test
// set for it (success when nothing was set).
struct ScriptedLibusb final : LibusbCalls {
    // Answers as libusb does: 1 when a kernel driver is bound, 0 when none is, or a negative error
    // code.
    int driverActive = 1;
    // What rememberForExit hands out; a negative value means that no slot is left.
    int slot = exitSlot;
    std::map<std::string, int> answers; // "detach", "claim", "release", "attach", "reset" → a LIBUSB_ERROR_… code
    // The test's own last look is noted here too, so its place among the library calls is checked
    // as well.
    std::vector<std::string> calls;

    // Notes the call before looking up its answer, so a failing call is in the list too. With
    // answers["claim"] set to LIBUSB_ERROR_BUSY, claiming interface 3 adds "claim 3" and returns
    // that error.
    int answer(const std::string& call, std::uint8_t number)
    {
        calls.push_back(call + " " + std::to_string(number));
        const auto found = answers.find(call);
        return found == answers.end() ? LIBUSB_SUCCESS : found->second;
    }

    int kernelDriverActive(std::uint8_t number) override
    {
        calls.push_back("active " + std::to_string(number));
        return driverActive;
    }
    int detachKernelDriver(std::uint8_t number) override { return answer("detach", number); }
    int claimInterface(std::uint8_t number) override { return answer("claim", number); }
    int releaseInterface(std::uint8_t number) override { return answer("release", number); }
    int attachKernelDriver(std::uint8_t number) override { return answer("attach", number); }
    // A reset concerns the whole device, so 0 merely fills the place of the interface number in
    // the note.
    int resetDevice() override { return answer("reset", 0); }
    int rememberForExit(std::uint8_t number) override
    {
        calls.push_back("remember " + std::to_string(number));
        return slot;
    }
    void forgetForExit(int forgotten) override { calls.push_back("forget " + std::to_string(forgotten)); }
};

} // namespace

// Every way of taking an interface: the calls in their order, and what the
// caller gets. Whatever fails, nothing stays detached and no exit slot stays taken.
TEST(InterfaceClaim, TakesInOrderAndUndoesEveryFailure)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedLibusb&)> script;
        // When false, a bound kernel driver ends the attempt right after the first query.
        bool mayDetach;
        std::optional<std::string> refusal; // the caller's last look refuses with this
        std::vector<std::string> calls;
        std::string outcome; // "taken", "taken from its driver", or the error's text
    };
    const auto nothing = [](ScriptedLibusb&) {};
    // The exit slot is taken before the detach, so that a process ending in between can still give
    // the driver back. A failure undoes only what was done: a refused look or failed detach just
    // frees the slot, while a failed claim first attaches the driver again. Freeing the slot
    // before that attach would leave a moment in which the driver is detached and nothing
    // remembers it.
    const Case cases[] = {
        {"no kernel driver holds it: only claimed", [](ScriptedLibusb& l) { l.driverActive = 0; }, true, std::nullopt,
         {"active 3", "claim 3"}, "taken"},
        {"no kernel driver, and the claim fails", [](ScriptedLibusb& l) {
             // With no driver detached there is nothing to undo, so the failed claim is followed
             // by neither "attach 3" nor "forget 5".
             l.driverActive = 0;
             l.answers["claim"] = LIBUSB_ERROR_BUSY;
         },
         true, std::nullopt, {"active 3", "claim 3"}, "0xE00002C5 exclusive access"},
        {"a platform that cannot tell: only claimed",
         [](ScriptedLibusb& l) { l.driverActive = LIBUSB_ERROR_NOT_SUPPORTED; }, true, std::nullopt,
         {"active 3", "claim 3"}, "taken"},
        {"the device is gone before anything is asked of it",
         [](ScriptedLibusb& l) { l.driverActive = LIBUSB_ERROR_NO_DEVICE; }, true, std::nullopt, {"active 3"},
         "0xE00002C0 look for a kernel driver: no such device"},
        {"a kernel driver holds it and the opening may not take it", nothing, false, std::nullopt, {"active 3"},
         "0xE00002C5 a kernel driver holds interface 3"},
        {"every exit slot is taken: nothing is detached", [](ScriptedLibusb& l) { l.slot = -1; }, true, std::nullopt,
         {"active 3", "remember 3"}, "0xE00002BD too many interfaces taken from kernel drivers"},
        {"the last look refuses: the slot is freed, nothing is detached", nothing, true,
         std::string("/media/ada/Work is mounted"), {"active 3", "remember 3", "look 3", "forget 5"},
         "0xE00002E2 /media/ada/Work is mounted"},
        {"the detach fails: the slot is freed", [](ScriptedLibusb& l) { l.answers["detach"] = LIBUSB_ERROR_ACCESS; },
         true, std::nullopt, {"active 3", "remember 3", "look 3", "detach 3", "forget 5"},
         "0xE00002E2 detach the kernel driver: not permitted"},
        {"the claim fails: the driver is attached again, then the slot freed",
         [](ScriptedLibusb& l) { l.answers["claim"] = LIBUSB_ERROR_BUSY; }, true, std::nullopt,
         {"active 3", "remember 3", "look 3", "detach 3", "claim 3", "attach 3", "forget 5"},
         "0xE00002C5 exclusive access"},
        {"the way back first, then the look, the detach and the claim", nothing, true, std::nullopt,
         {"active 3", "remember 3", "look 3", "detach 3", "claim 3"}, "taken from its driver"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLibusb libusb;
        c.script(libusb);
        // Returning nullopt lets the detach go ahead; a text stops it and becomes the message of
        // the error.
        const USBHost::DetachCheck look = [&](std::uint8_t number) {
            libusb.calls.push_back("look " + std::to_string(number));
            return c.refusal;
        };
        const auto claim = InterfaceClaim::take(libusb, interfaceNumber, c.mayDetach, look);
        std::string outcome;
        if (!claim.ok()) outcome = claim.error().text();
        else outcome = claim->tookFromKernelDriver() ? "taken from its driver" : "taken";
        EXPECT_EQ(outcome, c.outcome);
        // Comparing the full list also proves what was not called, such as a detach after a
        // refused look.
        EXPECT_EQ(libusb.calls, c.calls);
    }
}

// Giving back tries every step whatever the one before answered, and frees
// the exit slot in any case: the exit path could only make the same calls again.
TEST(InterfaceClaim, GivesBackInOrderWhateverFails)
{
    struct Case {
        const char* name;
        // Decides whether giving back has a driver to attach and a slot to free, or just a claim
        // to release.
        bool fromKernelDriver;
        std::map<std::string, int> answers;
        std::vector<std::string> calls;
        std::string outcome; // "given back" or the first error's text
    };
    // Two errors count as success in the last case: LIBUSB_ERROR_NOT_FOUND from the release means
    // that the claim is already gone, and LIBUSB_ERROR_BUSY from the attach that a driver is
    // already bound. Other errors are reported, the earliest one winning, but none of them cuts
    // the sequence short.
    const Case cases[] = {
        {"released, the driver attached again, the slot freed", true, {}, {"release 3", "attach 3", "forget 5"},
         "given back"},
        {"no kernel driver had it: only released", false, {}, {"release 3"}, "given back"},
        {"the release fails: the driver is still attached again", true, {{"release", LIBUSB_ERROR_IO}},
         {"release 3", "attach 3", "forget 5"}, "0xE00002CA release the interface: I/O error"},
        {"the attach fails: the slot is freed all the same", true, {{"attach", LIBUSB_ERROR_NO_DEVICE}},
         {"release 3", "attach 3", "forget 5"}, "0xE00002C0 attach the kernel driver: no such device"},
        {"both fail: the first is told", true, {{"release", LIBUSB_ERROR_IO}, {"attach", LIBUSB_ERROR_NO_DEVICE}},
         {"release 3", "attach 3", "forget 5"}, "0xE00002CA release the interface: I/O error"},
        {"after a reset: nothing to release, the kernel bound its driver itself", true,
         {{"release", LIBUSB_ERROR_NOT_FOUND}, {"attach", LIBUSB_ERROR_BUSY}}, {"release 3", "attach 3", "forget 5"},
         "given back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLibusb libusb;
        libusb.driverActive = c.fromKernelDriver ? 1 : 0;
        // The empty check stands for having no last look: the cases with a kernel driver must
        // still get through the detach.
        const auto claim = InterfaceClaim::take(libusb, interfaceNumber, true, {});
        ASSERT_TRUE(claim.ok()) << claim.error().text();
        // Drops the calls made by take, so that the list compared below holds those of giveBack
        // alone.
        libusb.calls.clear();
        // Set only after the claim succeeded; the scripted failures are meant for giving back.
        libusb.answers = c.answers;
        const auto given = claim->giveBack(libusb);
        EXPECT_EQ(given.ok() ? std::string("given back") : given.error().text(), c.outcome);
        EXPECT_EQ(libusb.calls, c.calls);
    }
}
