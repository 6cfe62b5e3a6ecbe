#pragma once

#include "Pelloran/state/intents/DriveCatalog.h"
#include "Pelloran/state/intents/EjectDriveIntent.h"
#include "Pelloran/state/intents/OpenDriveIntent.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Pelloran {

// The command-line front of the scripting actions, `pelloran-shortcuts`: one
// subcommand per action, an answer in the user's language (or, with --json,
// the drives' fields for scripts) and an exit status a script can test.
// Everything it reads, sends and asks goes through its services, so the whole
// front runs in tests against substitute files, channels and terminals.
struct ShortcutsFront {
    enum Status : int {
        answered = 0,
        problem = 1,   // the action could not answer (its problem is the line on standard error)
        usage = 2,     // the command line is not one the front knows
        cancelled = 3, // the person declined a confirmation, or none could be asked
    };

    struct Services {
        DriveCatalog::Sources catalog;
        OpenDriveIntent::Delivery open;
        EjectDriveIntent::Ask askToEject;
        // Whether a person can be asked (standard input and error are a terminal).
        std::function<bool()> canAsk;
        // Shows the question and reads one answer line; nothing at end of input.
        std::function<std::optional<std::string>(const std::string& question)> ask;
    };

    struct Outcome {
        int status = answered;
        std::string output; // for standard output
        std::string errors; // for standard error
    };

    // The most characters of an argument an error message repeats.
    static constexpr std::size_t echoedCharacters = 60;

    // `arguments` without the program's name.
    static Outcome run(const std::vector<std::string>& arguments, const Services& services);

    // The front's help, in the current language.
    static std::string help();
};

} // namespace Pelloran
