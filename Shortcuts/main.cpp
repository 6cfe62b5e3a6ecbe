// pelloran-shortcuts [--json] <action> [<drive>] [options]
//
// The scripting actions of Pelloran on the command line; `--help` lists them.

#include "Pelloran/intents/ShortcutsFront.h"
#include "Platform/Machine.h"
#include "Support/Clock.h"
#include "Support/Locale.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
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
