/*
 * Turns the disk arbiter's asynchronous unmount and eject requests into one blocking sequence with
 * a single outcome. Stacked disks are unmounted first, then each drive's own disk is unmounted and
 * ejected before the next one is touched. run sends one request and sorts its answer, and eject
 * stops at the first answer that is neither done nor a disk that has left. Nothing is undone at
 * that point, so drives ejected earlier stay ejected. The outcome then words itself for the user
 * or for diagnostics.
 */
#include "Pelloran/rules/eject/Ejector.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Support/ListText.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace Pelloran {

namespace {

// A week, or 604,800 seconds. A longer request limit is cut to this and a negative one to zero
// before the conversion to a clock duration.
constexpr double longestRequestSeconds = 7.0 * 24 * 3600;

// What the waiting side shares with the arbiter's completion, which wakes it;
// the completion keeps it alive, so an answer after the wait ended lands harmlessly.
struct AnswerBox {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<Platform::Dissenter> dissenter;
};

// The arbiter's status for EBUSY inside a Mach error code, in its low 16 bits.
constexpr std::uint32_t machBusy = 0xC010;

enum class Request { unmount, eject };

// One request's result: carried out, not answered in time, the disk unknown,
// or an outcome that ends the eject.
struct Answer {
    // The outcome counts for timedOut and ends only. For unknownDisk the caller decides, since it
    // knows whether the disk was listed earlier. A default Answer means done.
    enum class Kind { done, timedOut, unknownDisk, ends };
    Kind kind = Kind::done;
    Ejector::Outcome outcome;
};

// Blocks the calling thread until the arbiter answers or the limit passes, so the completion must
// be able to run on another thread or from within the clock's wait.
Answer run(Platform::DiskArb& arbiter, Support::Clock& clock, Request request, const std::string& name,
           const std::vector<std::string>& leavingWith, const Ejector::Options& options)
{
    auto box = std::make_shared<AnswerBox>();
    auto completion = [box](std::optional<Platform::Dissenter> dissenter) {
        {
            std::lock_guard lock(box->mutex);
            box->dissenter = std::move(dissenter);
            box->done = true;
        }
        box->answered.notify_all();
    };
    const auto started = request == Request::unmount ? arbiter.unmountWhole(name, std::move(completion))
                                                     : arbiter.ejectWhole(name, leavingWith, std::move(completion));
    if (!started.ok()) {
        // Without a session no later request could start either, so the eject ends here; another
        // start failure is treated as a name the arbiter does not know.
        if (started.error().kind == Platform::DiskArb::StartFailure::Kind::noSession) {
            return {Answer::Kind::ends, Ejector::Outcome::noAnswer()};
        }
        return {Answer::Kind::unknownDisk, {}};
    }
    const double seconds = std::clamp(options.requestLimitSeconds, 0.0, longestRequestSeconds);
    const auto limit = std::chrono::duration_cast<Support::Duration>(std::chrono::duration<double>(seconds));
    std::optional<Platform::Dissenter> dissenter;
    {
        std::unique_lock lock(box->mutex);
        // Testing done covers both an answer that came before the wait began and a wake-up without
        // an answer.
        if (!clock.waitFor(lock, box->answered, limit, [&box] { return box->done; })) {
            // Released before cancelling, so a completion arriving at that moment can still take
            // the mutex.
            lock.unlock();
            arbiter.cancel(started.value());
            return {Answer::Kind::timedOut, Ejector::Outcome::noAnswer()};
        }
        dissenter = box->dissenter;
    }
    if (!dissenter || dissenter->status == 0) return {};
    if (options.dissent) options.dissent(request == Request::unmount ? "unmount" : "eject", dissenter->status, dissenter->text);
    // Tested ahead of busy and refused, because an unknown disk need not end the eject.
    if (*dissenter == Platform::DiskArb::noSuchDisk()) return {Answer::Kind::unknownDisk, {}};
    // Busy comes in two forms: the arbiter's own status, or a code whose low half matches.
    // 0x0001C010 masked with 0xFFFF gives 0xC010 and counts.
    if (dissenter->status == Platform::DAReturn::busy || (dissenter->status & 0xFFFFu) == machBusy) {
        std::optional<std::string> text = dissenter->text;
        // Holders are looked up only once a disk proves busy. Their names replace the arbiter's
        // text; when none are found that text stays, if there was one.
        if (options.holders) {
            if (const auto names = options.holders(); !names.empty()) text = Ejector::inUseText(names);
        }
        return {Answer::Kind::ends, Ejector::Outcome::busy(std::move(text))};
    }
    return {Answer::Kind::ends, Ejector::Outcome::refused(dissenter->status, dissenter->text)};
}

} // namespace

// The number of holders picks the plural form, while the sentence itself shows only their names,
// joined as a list in the current locale.
std::string Ejector::inUseText(const std::vector<std::string>& holders)
{
    return formattedPlural("In use by %@. Quit it or close its files on the drive, then try again.", holders.size(),
                           {Support::ListText::narrowAnd(holders, Support::Locale::current())});
}

Ejector::Outcome Ejector::eject(Platform::DiskArb& arbiter, Support::Clock& clock,
                                const std::vector<std::string>& disksOnTop, const std::vector<std::string>& bsdNames,
                                const Options& options)
{
    // A name the arbiter does not know: passed over when discovery listed it
    // and it has left since; otherwise nothing of it could be ejected, and
    // "safe to unplug" would be a guess.
    const auto unknown = [&](const std::string& name) -> std::optional<Outcome> {
        // All three conditions are needed: without a presence check, or for a name that was never
        // listed, the unknown disk ends the eject as not found.
        const bool left = options.listed.contains(name) && options.present && !options.present(name);
        if (left) return std::nullopt;
        return Outcome::refused(Platform::DAReturn::notFound, std::nullopt);
    };
    // These sit on top of the drives' own disks, which could not be unmounted while a stacked disk
    // still used them. They are unmounted but not ejected themselves.
    for (const auto& name : disksOnTop) {
        const auto answer = run(arbiter, clock, Request::unmount, name, {}, options);
        if (answer.kind == Answer::Kind::unknownDisk) {
            if (auto outcome = unknown(name)) return *outcome;
            continue;
        }
        if (answer.kind != Answer::Kind::done) return answer.outcome;
    }
    for (const auto& name : bsdNames) {
        auto answer = run(arbiter, clock, Request::unmount, name, {}, options);
        if (answer.kind == Answer::Kind::unknownDisk) {
            if (auto outcome = unknown(name)) return *outcome;
            // A drive that has left by now needs no eject request either.
            continue;
        }
        if (answer.kind != Answer::Kind::done) return answer.outcome;
        // Tells the arbiter which drives leave together. For disk4 and disk5, ejecting disk4 names
        // disk5, and ejecting disk5 names disk4 although it has gone already.
        std::vector<std::string> others;
        for (const auto& other : bsdNames) {
            if (other != name) others.push_back(other);
        }
        answer = run(arbiter, clock, Request::eject, name, others, options);
        if (answer.kind == Answer::Kind::unknownDisk) {
            if (auto outcome = unknown(name)) return *outcome;
            continue;
        }
        if (answer.kind != Answer::Kind::done) return answer.outcome;
    }
    // Reached when no request failed, which includes drives passed over because they had already
    // left.
    return Outcome::ejected();
}

// A busy text is shown as it stands, whether it names the holders or came from the arbiter.
std::string Ejector::Outcome::message() const
{
    switch (kind) {
    case Kind::busy:
        if (text) return *text;
        return Pelloran::text("Something is still using this drive. Close any files or windows on it, then try again.");
    case Kind::refused:
        // The not-permitted and not-privileged statuses differ in their lowest bit.
        if ((code & ~1u) == Platform::DAReturn::notPermitted) {
            return Pelloran::text("macOS didn't let Pelloran eject this drive. Eject it in Finder.");
        }
        // Comes after the permission test, so a refusal for lack of permission keeps its Finder
        // advice even when the arbiter gave a reason.
        if (text) return formatted("eject.refusedReason", {*text});
        return Pelloran::text("The drive couldn't be ejected.");
    case Kind::ejected: return Pelloran::text("Safe to unplug.");
    case Kind::noAnswer: return Pelloran::text("macOS didn't answer in time. Try again.");
    }
    return Pelloran::text("The drive couldn't be ejected.");
}

// Stays in fixed English whatever the app's language. The code is padded to eight hex digits:
// 0xC010 without a text gives refused(0x0000C010, nil).
std::string Ejector::Outcome::description() const
{
    const auto quoted = [](const std::optional<std::string>& value) {
        return value ? fmt::format("\"{}\"", *value) : std::string("nil");
    };
    switch (kind) {
    case Kind::busy: return "busy(" + quoted(text) + ")";
    case Kind::refused: return fmt::format("refused(0x{:08X}, {})", code, quoted(text));
    case Kind::ejected: return "ejected";
    case Kind::noAnswer: return "noAnswer";
    }
    return "noAnswer";
}

} // namespace Pelloran
