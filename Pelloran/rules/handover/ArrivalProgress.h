#pragma once

#include "Pelloran/rules/handover/USBReadState.h"
#include "Pelloran/rules/model/DriveSummary.h"

#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// Where the plug-in card stands, from which its step list, the line under its
// title and its buttons follow. Two flows: the quick flow plays three steps
// for a drive the normal read has read; the USB flow follows the store's USB
// health read of the drive through the hand-over. A plain value, rebuilt on
// every drawing; every member is a pure function of its fields.
struct ArrivalProgress {
    bool usbFlow = false;
    std::optional<USBReadState> state;       // the store's read state of the drive
    std::optional<USBStep> cancelledStep;    // where the user cancelled the read
    bool finished = false;                   // the card has seen the USB read end
    int quickStep = 0;                       // the quick flow's counter, 0 to 3
    Tier tier = Tier::limited;               // the drive's tier when the card was shown
    bool offersUSBCheck = false;             // the drive qualifies for the USB check here
    bool operator==(const ArrivalProgress&) const = default;

    // Codes the card draws (see each member).
    enum Leading { cancelButton = 0, dismissButton = 1, countdownButton = 2 };
    enum Trailing { openOnly = 0, openAndCheck = 1, openAndRetry = 2 };
    enum Stage { stopped = 0, readingUSB = 1, reading = 2, done = 3 };

    // The three USB step titles.
    static std::vector<std::string> usbSteps();

    int stepCount() const;
    int position() const;
    bool failed() const;
    bool cancelled() const { return cancelledStep.has_value(); }
    bool complete() const;
    bool succeeded() const;
    bool isStopped() const;
    int lastStep() const; // 0 done, 1 stopped, 2 cancelled
    int stage() const;
    bool checkOffered() const;
    bool showsActions() const;
    bool showsMeterLabel() const;
    bool showsGuideHint() const;
    int leadingButton() const;
    int trailingButtons() const;
    int marker(int line) const; // 0 none, 1 arrow, 2 cross
    int tone(int line) const;   // 0 ink, 1 ink2, 2 ink3
    std::vector<std::string> steps(const DriveSummary& drive) const;
    // The line under the card's title. `usbCapable`: the hand-over exists here.
    std::string facts(const DriveSummary& drive, bool usbCapable) const;

    static std::string factsLine(const DriveSummary& drive, const std::optional<std::string>& extra);
    static std::string dismissLabel(int seconds);
    // The current record of the same drive: the drive listed in its row (its
    // list key), else the one given. Another drive reporting its id is not it.
    static DriveSummary liveDrive(const DriveSummary& drive, const std::vector<DriveSummary>& drives);
    // The USB read ended: the old state was set and the new one is none or failed.
    static bool readEnded(const std::optional<USBReadState>& from, const std::optional<USBReadState>& to, bool usbFlow);
};

} // namespace Pelloran
