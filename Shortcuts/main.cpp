// pelloran-shortcuts [--json] <action> [<drive>] [options]
//
// The scripting actions of Pelloran on the command line; `--help` lists them.

#include "Pelloran/intents/ShortcutsFront.h"
#include "Platform/Machine.h"
#include "Support/Clock.h"
#include "Support/Locale.h"
#include "Support/MappedFile.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // An answer takes milliseconds, and giving memory back to the system
    // mid-way costs more here than the memory is worth: what the front maps
    // and allocates stays until it ends.
    Support::MappedFile::leaveMappingsToTheEnd();
    ::mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // The memory an answer uses is made ready in one step rather than a
    // page at a time as it is first touched, which costs many times more.
    constexpr std::size_t answerBytes = 384 * 1024;
    ::free(::malloc(answerBytes));
    const auto arena = ::mallinfo2().arena;
    auto* const heapEnd = static_cast<char*>(::sbrk(0));
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto heapStart = (reinterpret_cast<std::uintptr_t>(heapEnd) - arena + page - 1) & ~(page - 1);
    (void)::madvise(reinterpret_cast<void*>(heapStart), reinterpret_cast<std::uintptr_t>(heapEnd) - heapStart,
                    MADV_POPULATE_WRITE);

    // The texts speak as the application does: of a Mac on a simulated
    // machine, of this computer otherwise.
    const auto machine = Platform::Machine::startUp();
    if (!machine.ok()) {
        std::fprintf(stderr, "pelloran-shortcuts: %s\n", machine.error().c_str());
        return Pelloran::ShortcutsFront::problem;
    }
    // The environment stays as it is while the front runs: its language and
    // locale are read once here, not again for every text of the answer.
    Support::Localization::setLanguage(Support::Localization::language());
    Support::Localization::setLocale(Support::Locale::current());

    auto& clock = Support::SystemClock::shared();
    Pelloran::ShortcutsFront::Services services;
    services.catalog = Pelloran::DriveCatalog::Sources::standard(clock);
    services.open = Pelloran::OpenDriveIntent::Delivery::standard(clock);
    services.askToEject = Pelloran::EjectDriveIntent::standardChannel(clock);
    services.canAsk = [] { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1; };
    services.ask = [](const std::string& question) -> std::optional<std::string> {
        std::fputs(question.c_str(), stderr);
        std::fflush(stderr);
        std::string answer;
        if (!std::getline(std::cin, answer)) return std::nullopt;
        return answer;
    };

    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto outcome = Pelloran::ShortcutsFront::run(arguments, services);
    std::fwrite(outcome.output.data(), 1, outcome.output.size(), stdout);
    std::fwrite(outcome.errors.data(), 1, outcome.errors.size(), stderr);
    return outcome.status;
}
