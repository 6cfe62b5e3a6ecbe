#include "Pelloran/rules/model/DriveSummary.h"
#include "Pelloran/rules/model/SharedFiles.h"
#include "Support/Clock.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status = -1; // the exit status, or -1 when the program did not exit by itself
    std::string output;
    std::string errors;
};

// Runs the front as a script does: its own environment, no terminal on any
// stream, standard output and error kept apart.
Ran runFront(const fs::path& folder, const std::vector<std::string>& environment, std::vector<std::string> arguments)
{
    const fs::path outputFile = folder / "output";
    const fs::path errorsFile = folder / "errors";
    arguments.insert(arguments.begin(), PELLORAN_SHORTCUTS_PROGRAM);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = environment;
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) return {};
    if (child == 0) {
        const int input = ::open("/dev/null", O_RDONLY);
        const int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errors = ::open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (input < 0 || output < 0 || errors < 0) ::_exit(126);
        ::dup2(input, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(errors, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return {};
    Ran ran;
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.output = TestSupport::readFile(outputFile);
    ran.errors = TestSupport::readFile(errorsFile);
    return ran;
}

} // namespace

// Every command line the front refuses, with the exit status a script tests
// and the start of the one line standard error gives: a mistake in the
// command line is 2, an action that cannot answer is 1, and neither prints an
// answer on standard output (with --json, only the problem's record).
TEST(ShortcutsProgram, BadArgumentsGiveTheirExitStatusAndErrorLine)
{
    TestSupport::TemporaryFolder folder;
    const fs::path home = folder / "home";
    const fs::path runtime = folder / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    // Drives as the application publishes them: one named alone, and two of one name.
    std::string id;
    {
        TestSupport::ScopedEnvironment moved("PELLORAN_HOME", home.string());
        auto drives = Pelloran::DriveSummary::previewSamples();
        ASSERT_GE(drives.size(), 3u);
        id = drives[0].knownKey();
        drives[1].name = "Twin";
        drives[2].name = "Twin";
        Pelloran::SharedFiles::publish(drives, {}, {}, Support::SystemClock::shared().now());
    }
    // No copy of the application runs (its channel lives in this runtime folder).
    const std::vector<std::string> environment{"PELLORAN_HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                                               "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};

    constexpr int problem = 1;
    constexpr int usage = 2;
    const std::string unknownDrive = "pelloran-shortcuts: Pelloran doesn’t know that drive.";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string errorLine; // how the first line of standard error starts
    };
    const std::vector<Case> cases{
        // The command line.
        {{}, usage, "Usage: pelloran-shortcuts [--json] <action>"},
        {{"frobnicate"}, usage, "pelloran-shortcuts: unknown action “frobnicate”."},
        {{"-"}, usage, "pelloran-shortcuts: unknown action “-”."},
        {{"--json", "Health"}, usage, "pelloran-shortcuts: unknown action “Health”."},
        {{"all", "--bogus"}, usage, "pelloran-shortcuts: unknown option “--bogus”."},
        {{"--refresh-first=yes", "all"}, usage, "pelloran-shortcuts: unknown option “--refresh-first=yes”."},
        {{"health"}, usage, "pelloran-shortcuts: “health” needs one drive: its name or id."},
        {{"open"}, usage, "pelloran-shortcuts: “open” needs one drive: its name or id."},
        {{"eject", "--yes"}, usage, "pelloran-shortcuts: “eject” needs one drive: its name or id."},
        {{"health", id, "extra"}, usage, "pelloran-shortcuts: “health” needs one drive: its name or id."},
        {{"all", "extra"}, usage, "pelloran-shortcuts: “all” takes no drive."},
        {{"attention", id}, usage, "pelloran-shortcuts: “attention” takes no drive."},
        {{"drives", "extra"}, usage, "pelloran-shortcuts: “drives” takes no drive and no options but --json."},
        {{"drives", "--include-away"}, usage, "pelloran-shortcuts: “drives” takes no drive and no options but --json."},
        {{"attention", "--yes"}, usage, "pelloran-shortcuts: an option given does not apply to “attention”."},
        {{"health", id, "--include-away"}, usage, "pelloran-shortcuts: an option given does not apply to “health”."},
        {{"open", id, "--refresh-first"}, usage, "pelloran-shortcuts: an option given does not apply to “open”."},
        {{"eject", id, "-y", "--refresh-first"}, usage, "pelloran-shortcuts: an option given does not apply to “eject”."},
        // The drive named.
        {{"health", "nobody"}, problem, unknownDrive},
        {{"health", ""}, problem, unknownDrive},
        {{"health", "--", "--json"}, problem, unknownDrive},
        {{"open", "nobody"}, problem, unknownDrive},
        {{"eject", "nobody", "--yes"}, problem, unknownDrive},
        {{"health", "Twin"}, problem, "pelloran-shortcuts: “Twin” matches more than one drive. Name one of them:"},
        {{"open", "twin"}, problem, "pelloran-shortcuts: “twin” matches more than one drive. Name one of them:"},
        {{"eject", "Twin", "--yes"}, problem, "pelloran-shortcuts: “Twin” matches more than one drive. Name one of them:"},
        // The application it needs is not there.
        {{"eject", id, "--yes"}, problem, "pelloran-shortcuts: Pelloran needs to be open to eject a drive."},
    };
    for (const auto& test : cases) {
        const auto shown = fmt::format("pelloran-shortcuts {}", fmt::join(test.arguments, " "));
        const auto ran = runFront(folder.path(), environment, test.arguments);
        EXPECT_EQ(ran.status, test.status) << shown << "\n" << ran.errors;
        EXPECT_EQ(ran.errors.substr(0, test.errorLine.size()), test.errorLine) << shown;
        EXPECT_EQ(ran.output, "") << shown << ": an answer printed for a refusal";
        if (test.status == usage && !test.arguments.empty()) {
            EXPECT_NE(ran.errors.find("\n“pelloran-shortcuts --help” lists the actions and their options.\n"),
                      std::string::npos)
                << shown << "\n" << ran.errors;
        }

        // With --json the status and the line are the same; standard output
        // holds the problem's record, never an answer.
        auto json = test.arguments;
        json.insert(json.begin(), "--json");
        const auto asJson = runFront(folder.path(), environment, json);
        EXPECT_EQ(asJson.status, test.status) << "--json " << shown;
        if (test.status == problem) {
            const auto record = nlohmann::json::parse(asJson.output, nullptr, false);
            ASSERT_TRUE(record.is_object()) << "--json " << shown << ": " << asJson.output;
            EXPECT_TRUE(record.contains("problem")) << "--json " << shown << ": " << asJson.output;
        } else if (!test.arguments.empty()) {
            EXPECT_EQ(asJson.errors.substr(0, test.errorLine.size()), test.errorLine) << "--json " << shown;
            EXPECT_EQ(asJson.output, "") << "--json " << shown;
        }
    }
}
