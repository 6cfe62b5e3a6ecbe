// pelloran-shortcuts [--json] <action> [<drive>] [options]
//
// The scripting actions of Pelloran on the command line; `--help` lists them.

#include "Pelloran/state/intents/ShortcutsFront.h"
#include "Pelloran/state/shell/AppLanguage.h"
#include "Platform/Machine.h"
#include "Platform/defaults/UserDefaults.h"
#include "Support/Clock.h"
#include "Support/MappedFile.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

    // The texts speak as the application does: of a Mac on a simulated
    // machine, of this computer otherwise.
    const auto machine = Platform::Machine::startUp();
    if (!machine.ok()) {
        std::fprintf(stderr, "pelloran-shortcuts: %s\n", machine.error().c_str());
        return Pelloran::ShortcutsFront::problem;
    }
    // The front answers in the language the application runs in: the choice
    // it shares with the widget, else the desktop's languages, resolved
    // against the catalogs. Language and locale are fixed here, not read
    // again for every text of the answer.
    Pelloran::AppLanguage::use(
        Pelloran::AppLanguage::running(Pelloran::AppLanguage::sharedChoice(Platform::UserDefaults::groupPath())));

    auto& clock = Support::SystemClock::shared();
    Pelloran::ShortcutsFront::Services services;
    services.catalog = Pelloran::DriveCatalog::Sources::standard(clock);
    services.open = Pelloran::OpenDriveIntent::Delivery::standard(clock);
    services.askToEject = Pelloran::EjectDriveIntent::standardChannel(clock);
    services.canAsk = [] { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1; };
    services.ask = [](const std::string& question) -> std::optional<std::string> {
        std::fputs(question.c_str(), stderr);
        std::fflush(stderr);
        // The line as typed, without its end; nothing at the end of input.
        char* line = nullptr;
        std::size_t room = 0;
        const ssize_t length = ::getline(&line, &room, stdin);
        std::optional<std::string> answer;
        if (length >= 0) {
            answer.emplace(line, static_cast<std::size_t>(length));
            if (!answer->empty() && answer->back() == '\n') answer->pop_back();
        }
        std::free(line);
        return answer;
    };

    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto outcome = Pelloran::ShortcutsFront::run(arguments, services);
    std::fwrite(outcome.output.data(), 1, outcome.output.size(), stdout);
    std::fwrite(outcome.errors.data(), 1, outcome.errors.size(), stderr);
    return outcome.status;
}
