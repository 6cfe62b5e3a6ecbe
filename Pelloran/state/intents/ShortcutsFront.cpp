/*
 * Turns a command line into one outcome: text for standard output, text for standard error and an
 * exit status. The arguments are first parsed without judgement; run() then settles help, unknown
 * options, the command and its operands in that order, so the code behind it can count on an
 * operand being there. Actions that take a drive load a catalog, let choose() turn the typed name
 * into one item, and go on with that item's naming key. A refusal travels back as a filled outcome
 * that the caller returns as it is. Prompting goes through the services, and writing the outcome
 * out is left to the caller.
 */
#include "Pelloran/state/intents/ShortcutsFront.h"

#include "Pelloran/rules/catalog/PelloranText.h"
#include "Pelloran/state/intents/DriveHealthEntity.h"
#include "Pelloran/state/intents/DriveHealthQuery.h"
#include "Pelloran/state/intents/DrivesNeedingAttentionIntent.h"
#include "Pelloran/state/intents/EjectDriveIntent.h"
#include "Pelloran/state/intents/GetAllDrivesIntent.h"
#include "Pelloran/state/intents/GetDriveHealthIntent.h"
#include "Pelloran/rules/eject/IntentProblem.h"
#include "Pelloran/state/intents/PelloranShortcuts.h"
#include "Support/ListText.h"
#include "Support/Locale.h"
#include "Support/ScriptText.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Pelloran {

namespace {

constexpr const char* programName = "pelloran-shortcuts";

// What parse() found, not yet checked: options may not fit the command and operands may be too
// many or too few. An empty unknownOption means that no unrecognised option was seen.
struct CommandLine {
    std::string command;
    std::vector<std::string> operands;
    bool json = false;
    bool refreshFirst = false;
    bool includeAway = false;
    bool yes = false;
    bool help = false;
    std::string unknownOption;
};

// Options may stand before, between or after the other words. "eject -y disk4" gives the command
// "eject", the operand "disk4" and yes. The first word that is no option becomes the command, and
// later ones become operands.
CommandLine parse(const std::vector<std::string>& arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (const auto& argument : arguments) {
        // A lone "-" is an ordinary word, hence the size test. After "--" words starting with a
        // dash are ordinary too, so "open -- -backup" can name a drive called "-backup".
        if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--json") {
                line.json = true;
            } else if (argument == "--refresh-first") {
                line.refreshFirst = true;
            } else if (argument == "--include-away") {
                line.includeAway = true;
            } else if (argument == "--yes" || argument == "-y") {
                line.yes = true;
            } else if (argument == "--help" || argument == "-h") {
                line.help = true;
            } else if (line.unknownOption.empty()) {
                // The first unknown option is kept for the error message; later ones are passed
                // over.
                line.unknownOption = argument;
            }
        } else if (line.command.empty()) {
            line.command = argument;
        } else {
            line.operands.push_back(argument);
        }
    }
    return line;
}

// An argument as an error message repeats it. A terminal acts on control
// characters (escape sequences, bells, carriage returns), and on bytes that
// are no UTF-8 where it reads single bytes, so both are dropped; a long
// argument is cut to its first characters.
std::string echoed(std::string_view argument)
{
    std::string shown;
    std::size_t characters = 0;
    std::size_t at = 0;
    while (at < argument.size()) {
        const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(argument[index]); };
        const unsigned char lead = byte(at);
        // A length of 0 marks a byte that cannot start a character: a stray continuation byte,
        // 0xC0, 0xC1, or anything above 0xF4.
        std::size_t length = 0;
        char32_t point = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            // The mask keeps the payload bits of the lead byte, and the loop below adds six bits
            // per continuation byte. For "é", bytes C3 A9, the lead gives 3; shifted by six and
            // joined with 0x29 that makes 0xE9.
            point = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07u;
        }
        // The length test comes first because it keeps the byte reads in the loop inside the
        // argument when a sequence is cut off at its end.
        bool valid = length > 0 && at + length <= argument.size();
        for (std::size_t index = 1; valid && index < length; ++index) {
            valid = (byte(at + index) & 0xC0u) == 0x80u;
            point = (point << 6) | (byte(at + index) & 0x3Fu);
        }
        if (!valid) {
            // One byte is skipped, not the claimed length, so a readable character right after a
            // broken lead byte survives: E2 followed by "A" still shows "A".
            ++at;
            continue;
        }
        // Covers the C0 range, DEL and the C1 range 0x80 to 0x9F. Just the control character goes:
        // ESC followed by "[31m" is shown as "[31m", which a terminal prints as plain text.
        const bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F);
        if (!control) {
            // Tested before appending, so the ellipsis appears only if another printable character
            // follows: 60 characters are shown whole, 61 as the first 60 and an ellipsis. Dropped
            // characters do not count towards the limit.
            if (characters == ShortcutsFront::echoedCharacters) {
                shown += "\u2026";
                break;
            }
            shown.append(argument.substr(at, length));
            ++characters;
        }
        at += length;
    }
    return shown;
}

// Every --json answer: for scripts, so without direction marks.
std::string dump(const nlohmann::json& json)
{
    // The replace handler turns bytes that are not valid UTF-8 into U+FFFD. With the library's
    // default handler, a drive name holding such bytes would make dump() throw instead of giving
    // an answer.
    return Support::ScriptText::documentWithoutDirectionMarks(json).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
           "\n";
}

nlohmann::json entitiesJson(const std::vector<DriveHealthEntity>& entities)
{
    auto list = nlohmann::json::array();
    for (const auto& entity : entities) list.push_back(entity.toJson());
    return list;
}

// One drive as a person picks it: its name, its state and connection, and the id that names it exactly.
std::string choiceLine(const DriveHealthEntity& entity)
{
    return formatted("intents.front.choice", {entity.title(), entity.subtitle(), entity.id});
}

// For mistakes in the command line itself, found before any service is used. The caller passes
// arguments through echoed() before they go into the sentence.
ShortcutsFront::Outcome usageProblem(const std::string& sentence)
{
    ShortcutsFront::Outcome outcome;
    outcome.status = ShortcutsFront::usage;
    outcome.errors = std::string(programName) + ": " + sentence + "\n" +
                     formatted("intents.front.seeHelp", {std::string(programName)}) + "\n";
    return outcome;
}

// The message goes to standard error with or without --json. With it, standard output also gets a
// document whose "problem" value a script can compare without parsing a translated sentence.
ShortcutsFront::Outcome problemOutcome(const IntentProblem& problem, bool json)
{
    ShortcutsFront::Outcome outcome;
    outcome.status = ShortcutsFront::problem;
    const auto message = problem.message();
    outcome.errors = std::string(programName) + ": " + message + "\n";
    if (json) outcome.output = dump({{"problem", std::string(problem.rawValue())}, {"message", message}});
    return outcome;
}

// Plain output is the answer's text alone. JSON adds whether the answer is live and the drives'
// fields: under "drive" as one object if single is set, otherwise under "drives" as an array.
ShortcutsFront::Outcome answerOutcome(const DriveAnswer& answer, bool json, bool single)
{
    ShortcutsFront::Outcome outcome;
    if (!json) {
        outcome.output = answer.text + "\n";
        return outcome;
    }
    nlohmann::json document{{"live", answer.live}, {"dialog", answer.text}};
    if (single) {
        // An answer without a drive gives null, so the "drive" key is there either way and front()
        // is not called on an empty list.
        document["drive"] = answer.drives.empty() ? nlohmann::json(nullptr) : answer.drives.front().toJson();
    } else {
        document["drives"] = entitiesJson(answer.drives);
    }
    outcome.output = dump(document);
    return outcome;
}

// The one drive a name stands for, or the outcome that refuses it.
struct Chosen {
    std::optional<DriveCatalog::Item> item;
    ShortcutsFront::Outcome refusal;
};

// Resolution has three results: one item, no drive, or several candidates. The last two become
// refusals with the problem status.
Chosen choose(const std::string& name, const DriveCatalog& catalog, bool json)
{
    Chosen chosen;
    auto resolution = DriveHealthQuery::resolve(name, catalog);
    if (auto* item = std::get_if<DriveCatalog::Item>(&resolution)) {
        chosen.item = std::move(*item);
        return chosen;
    }
    if (std::holds_alternative<DriveHealthQuery::NoDrive>(resolution)) {
        chosen.refusal = problemOutcome(IntentProblem::unknownDrive(), json);
        return chosen;
    }
    // The other two results have returned by now, so this get cannot throw. The reference points
    // into resolution, which lives until the function ends.
    const auto& candidates = std::get<DriveHealthQuery::Ambiguous>(resolution).candidates;
    std::vector<DriveHealthEntity> entities;
    for (const auto& candidate : candidates) entities.push_back(catalog.entity(candidate));
    const auto message = formatted("“%@” matches more than one drive. Name one of them:", {echoed(name)});
    auto& refusal = chosen.refusal;
    refusal.status = ShortcutsFront::problem;
    refusal.errors = std::string(programName) + ": " + message + "\n";
    // The candidates are listed with their ids, so that the person can repeat the command with one
    // that fits a single drive. With --json the same candidates go out as an array.
    for (const auto& entity : entities) refusal.errors += "  " + choiceLine(entity) + "\n";
    if (json) {
        refusal.output =
            dump({{"problem", "ambiguousDrive"}, {"message", message}, {"candidates", entitiesJson(entities)}});
    }
    return chosen;
}

// Compares exactly, so "Eject" does not find "eject". The result points into the vector passed in,
// which must outlive it; null means that no shortcut has this command.
const PelloranShortcuts::Shortcut* shortcutNamed(const std::vector<PelloranShortcuts::Shortcut>& shortcuts,
                                                 const std::string& command)
{
    const auto found = std::find_if(shortcuts.begin(), shortcuts.end(),
                                    [&](const PelloranShortcuts::Shortcut& shortcut) { return shortcut.command == command; });
    return found == shortcuts.end() ? nullptr : &*found;
}

// The options each command takes; any other is a mistake worth saying.
bool takes(PelloranShortcuts::Action action, const CommandLine& line)
{
    using Action = PelloranShortcuts::Action;
    const bool refreshes = action == Action::drivesNeedingAttention || action == Action::getDriveHealth ||
                           action == Action::getAllDrives;
    if (line.refreshFirst && !refreshes) return false;
    if (line.includeAway && action != Action::getAllDrives) return false;
    if (line.yes && action != Action::ejectDrive) return false;
    return true;
}

ShortcutsFront::Outcome listDrives(const CommandLine& line, const ShortcutsFront::Services& services)
{
    // No refresh is asked for: run() has already refused --refresh-first for this command.
    const auto catalog = DriveCatalog::load(services.catalog, false);
    const auto entities = catalog.entities();
    ShortcutsFront::Outcome outcome;
    if (line.json) {
        outcome.output = dump({{"live", catalog.live}, {"drives", entitiesJson(entities)}});
        return outcome;
    }
    // An empty catalog gets a sentence here, while the JSON above answers with an empty array,
    // which a script can loop over as usual.
    if (entities.empty()) {
        outcome.output = text("Pelloran doesn’t show any drives yet.") + "\n";
        return outcome;
    }
    for (const auto& entity : entities) outcome.output += choiceLine(entity) + "\n";
    return outcome;
}

ShortcutsFront::Outcome openDrive(const CommandLine& line, const ShortcutsFront::Services& services)
{
    const auto catalog = DriveCatalog::load(services.catalog, false);
    auto chosen = choose(line.operands.front(), catalog, line.json);
    if (!chosen.item) return chosen.refusal;
    // The key is taken from the resolved item, not from what was typed, so a loosely typed name
    // does not travel further.
    const OpenDriveIntent intent{catalog.namingKey(*chosen.item)};
    const auto opened = intent.perform(services.open);
    ShortcutsFront::Outcome outcome;
    if (!opened.ok()) {
        outcome.status = ShortcutsFront::problem;
        outcome.errors = std::string(programName) + ": " + formatted("Pelloran couldn’t be opened: %@", {opened.error()}) + "\n";
        return outcome;
    }
    // Without --json a successful opening prints nothing and the exit status tells the result.
    if (line.json) outcome.output = dump({{"link", intent.link()}});
    return outcome;
}

// Whether the answer is the word that ejects, in any case.
bool confirms(const std::string& answer)
{
    std::string folded;
    // Blanks are dropped wherever they stand, so " EJECT\r\n" is reduced to "EJECT" before the
    // comparison.
    for (const char c : answer) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') folded += c;
    }
    const auto lower = [](std::string word) {
        // Folds the letters A to Z alone and leaves other bytes as they are, so the result does
        // not depend on the C locale and multi-byte characters stay intact.
        for (auto& c : word) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return word;
    };
    // The expected word is the translated one that the prompt shows. The empty test makes a bare
    // Return count as no.
    return !folded.empty() && lower(folded) == lower(text("Eject"));
}

// Ejecting takes two exchanges with the application: prepare, whose answer holds the text of the
// question, and then eject. A failure in either one ends the command with its outcome; the
// confirmation stands between them unless --yes was given.
ShortcutsFront::Outcome ejectDrive(const CommandLine& line, const ShortcutsFront::Services& services)
{
    const auto catalog = DriveCatalog::load(services.catalog, false);
    auto chosen = choose(line.operands.front(), catalog, line.json);
    if (!chosen.item) return chosen.refusal;
    EjectDriveIntent::Request request;
    request.id = catalog.namingKey(*chosen.item);
    request.name = chosen.item->drive.name;

    // One exchange with the application: its problem, a channel that failed, or its answer.
    const auto exchange = [&](EjectDriveIntent::Request::Step step, ShortcutsFront::Outcome& refusal)
        -> std::optional<EjectDriveIntent::Answer> {
        // Both exchanges send the same request with only the step changed, so the drive that was
        // confirmed is the one named in the eject step.
        request.step = step;
        auto answer = services.askToEject(request);
        if (!answer.ok()) {
            // If the request never reached a running copy, the outcome is the ordinary "not ready"
            // problem. If it did and the channel then failed, the channel's own description is
            // reported.
            if (!answer.error().reachedCopy) {
                refusal = problemOutcome(IntentProblem::appNotReady(), line.json);
            } else {
                refusal.status = ShortcutsFront::problem;
                refusal.errors = std::string(programName) + ": " +
                                 formatted("Pelloran couldn’t be asked to eject: %@", {answer.error().description}) + "\n";
            }
            return std::nullopt;
        }
        // The channel worked, but the application itself refused; its problem is reported like one
        // found here.
        if (answer->problem) {
            refusal = problemOutcome(*answer->problem, line.json);
            return std::nullopt;
        }
        return std::move(answer).value();
    };

    ShortcutsFront::Outcome outcome;
    // Sent even with --yes, so that a problem the application reports at this step stops the
    // command before the eject request.
    const auto prepared = exchange(EjectDriveIntent::Request::Step::prepare, outcome);
    if (!prepared) return outcome;
    if (!line.yes) {
        // Checked after preparing, so a problem with the drive or the application is reported
        // before the lack of a terminal. Without a terminal and without --yes nothing is ejected,
        // and the status is 3.
        if (!services.canAsk()) {
            outcome.status = ShortcutsFront::cancelled;
            outcome.errors = std::string(programName) + ": " +
                             text("Ejecting asks for confirmation: run this on a terminal, or add --yes.") + "\n";
            return outcome;
        }
        const auto question =
            prepared->text + "\n" + formatted("intents.front.confirmPrompt", {text("Eject"), text("Cancel")});
        const auto answer = services.ask(question);
        // End of input gives no answer and counts as a refusal, as does any word other than the
        // one that ejects.
        if (!answer || !confirms(*answer)) {
            outcome.status = ShortcutsFront::cancelled;
            outcome.errors = text("Nothing was ejected.") + "\n";
            return outcome;
        }
    }
    const auto ejected = exchange(EjectDriveIntent::Request::Step::eject, outcome);
    if (!ejected) return outcome;
    outcome.output = line.json ? dump({{"dialog", ejected->text}}) : ejected->text + "\n";
    return outcome;
}

} // namespace

// The part about the actions is built from the same shortcut table that run() looks commands up
// in, so a new entry shows up in both. The drive token stands in the synopsis and inside the
// example phrases alike.
std::string ShortcutsFront::help()
{
    const std::string driveToken = text("intents.front.driveToken");
    std::string help = formatted("intents.front.usage", {std::string(programName), driveToken}) + "\n\n";
    help += text("Asks Pelloran about your drives. The health actions answer from what Pelloran last saw, whether or not it is open.") + "\n\n";
    for (const auto& shortcut : PelloranShortcuts::appShortcuts(driveToken)) {
        std::string synopsis = shortcut.command;
        if (shortcut.namesDrive) synopsis += " " + driveToken;
        // There is no default, so a compiler that checks enum switches can point out a new action
        // whose options are not listed here.
        switch (shortcut.action) {
        case PelloranShortcuts::Action::getAllDrives: synopsis += " [--include-away] [--refresh-first]"; break;
        case PelloranShortcuts::Action::drivesNeedingAttention:
        case PelloranShortcuts::Action::getDriveHealth: synopsis += " [--refresh-first]"; break;
        case PelloranShortcuts::Action::ejectDrive: synopsis += " [--yes]"; break;
        case PelloranShortcuts::Action::openDrive: break;
        }
        std::vector<std::string> quoted;
        for (const auto& phrase : shortcut.phrases) quoted.push_back(formatted("intents.front.quoted", {phrase}));
        help += synopsis + "\n";
        help += "    " + formatted("intents.front.titles", {shortcut.shortTitle, shortcut.actionTitle}) + "\n";
        help += "    " + formatted("intents.front.phrases",
                                   {Support::ListText::standardAnd(quoted, Support::Locale::current())}) + "\n";
    }
    // "drives" has no entry in the shortcut table; its help is written by hand here, as its
    // handling is in run().
    help += "drives\n    " + text("The drives Pelloran knows, with the id that names each exactly.") + "\n\n";
    help += formatted("intents.front.driveNaming", {driveToken}) + "\n\n";
    help += text("Options:") + "\n";
    help += "  --refresh-first  " + formatted("intents.front.option", {text("Refresh first"), text("Asks Pelloran to look at your drives again before answering.")}) + "\n";
    help += "  --include-away   " + formatted("intents.front.option", {text("Include drives that aren’t connected"), text("Also the drives Pelloran has seen before, as it last saw them.")}) + "\n";
    help += "  --yes            " + text("Ejects without asking for confirmation.") + "\n";
    help += "  --json           " + text("Answers with the drives’ fields as JSON, for scripts.") + "\n\n";
    help += text("Exit status:") + "\n";
    // The meanings are held in English and passed through text() when printed. The numbers come
    // from the Status values, so they cannot drift from what run() returns.
    const std::pair<Status, const char*> statuses[] = {
        {answered, "The action answered."},
        {problem, "The action couldn’t answer; standard error says why."},
        {usage, "The command line isn’t one this program knows."},
        {cancelled, "Nothing was done: the confirmation was declined, or couldn’t be asked."},
    };
    for (const auto& [status, meaning] : statuses) {
        help += "  " + std::to_string(static_cast<int>(status)) + "  " + text(meaning) + "\n";
    }
    return help;
}

ShortcutsFront::Outcome ShortcutsFront::run(const std::vector<std::string>& arguments, const Services& services)
{
    const auto line = parse(arguments);
    // Help wins over every other check, so "eject --help" and even "--help --bogus" print it. A
    // line with neither command nor unknown option, such as "--json" alone, lands here too.
    if (line.help || line.command == "help" || (line.command.empty() && line.unknownOption.empty())) {
        Outcome outcome;
        // Help that was asked for is an answer: status 0, on standard output. Help shown because
        // no command was given is a usage error: status 2, on standard error, so a script's pipe
        // does not receive it.
        outcome.status = line.command.empty() && !line.help ? usage : answered;
        (outcome.status == answered ? outcome.output : outcome.errors) = help();
        return outcome;
    }
    if (!line.unknownOption.empty()) {
        return usageProblem(formatted("unknown option “%@”.", {echoed(line.unknownOption)}));
    }
    // Handled before the table lookup, because the table does not hold this command.
    if (line.command == "drives") {
        if (!line.operands.empty() || line.refreshFirst || line.includeAway || line.yes) {
            return usageProblem(formatted("“%@” takes no drive and no options but --json.", {echoed(line.command)}));
        }
        return listDrives(line, services);
    }
    // The table is kept in a local because the shortcut pointer below refers into it.
    const auto shortcuts = PelloranShortcuts::appShortcuts(text("intents.front.driveToken"));
    const auto* shortcut = shortcutNamed(shortcuts, line.command);
    if (!shortcut) return usageProblem(formatted("unknown action “%@”.", {echoed(line.command)}));
    if (!takes(shortcut->action, line)) {
        return usageProblem(formatted("an option given does not apply to “%@”.", {echoed(line.command)}));
    }
    // The drive actions below call operands.front() without a test, so this check has to come
    // before the switch.
    if (shortcut->namesDrive && line.operands.size() != 1) {
        return usageProblem(formatted("“%@” needs one drive: its name or id.", {echoed(line.command)}));
    }
    if (!shortcut->namesDrive && !line.operands.empty()) {
        return usageProblem(formatted("“%@” takes no drive.", {echoed(line.command)}));
    }

    using Action = PelloranShortcuts::Action;
    switch (shortcut->action) {
    case Action::drivesNeedingAttention: {
        const DrivesNeedingAttentionIntent intent{line.refreshFirst};
        return answerOutcome(intent.perform(services.catalog), line.json, false);
    }
    case Action::getAllDrives: {
        const GetAllDrivesIntent intent{line.includeAway, line.refreshFirst};
        // The text route loads the catalog and builds the dialog directly, while the JSON route
        // goes through perform().
        if (!line.json) {
            // A person reads the dialog alone; the drives' summaries are made for scripts only.
            ShortcutsFront::Outcome outcome;
            outcome.output = GetAllDrivesIntent::dialog(
                                 intent.includeAway, DriveCatalog::load(services.catalog, intent.refreshFirst)) +
                             "\n";
            return outcome;
        }
        return answerOutcome(intent.perform(services.catalog), line.json, false);
    }
    case Action::getDriveHealth: {
        // One load serves both the name and the answer, so a missing state is waited for once.
        const auto catalog = DriveCatalog::load(services.catalog, line.refreshFirst);
        auto chosen = choose(line.operands.front(), catalog, line.json);
        if (!chosen.item) return chosen.refusal;
        // The key comes from the same catalog that the answer is read from, so both speak of the
        // same snapshot of the drives.
        auto answer = GetDriveHealthIntent::answer(catalog.namingKey(*chosen.item), catalog);
        if (!answer.ok()) return problemOutcome(answer.error(), line.json);
        return answerOutcome(answer.value(), line.json, true);
    }
    case Action::openDrive: return openDrive(line, services);
    case Action::ejectDrive: return ejectDrive(line, services);
    }
    return usageProblem(formatted("unknown action “%@”.", {echoed(line.command)}));
}

} // namespace Pelloran
