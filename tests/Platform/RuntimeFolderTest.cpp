#include "Platform/Paths.h"

#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace Platform;
namespace fs = std::filesystem;

// Without XDG_RUNTIME_DIR the lock and sockets live in "pelloran-<uid>" in
// the shared temporary folder, unless that name is not this user's folder:
// another user's folder (made first, to shut this user out), a link or a
// file. Then they live in a private folder under the person's home, and the
// log says so once. Once that folder exists it stays the one, also when the
// shared name is free again, so the user's processes started before and after
// meet in one folder.
TEST(RuntimeFolder, WithoutXDGAFolderTakenByAnotherUserLeadsToAPrivateOne)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& predictable, const fs::path& fallback)> setUp;
        bool fallsBack;
    };
    const bool root = ::getuid() == 0;
    std::vector<Case> cases{
        {"the name is free", [](const fs::path&, const fs::path&) {}, false},
        {"the user's own folder", [](const fs::path& p, const fs::path&) { fs::create_directory(p); }, false},
        {"a link to a folder of the user's",
         [](const fs::path& p, const fs::path&) {
             fs::create_directory(p.parent_path() / "elsewhere");
             fs::create_directory_symlink(p.parent_path() / "elsewhere", p);
         },
         true},
        {"a file", [](const fs::path& p, const fs::path&) { std::ofstream(p) << "x"; }, true},
        {"free again, the private folder made before",
         [](const fs::path&, const fs::path& f) { ASSERT_TRUE(Paths::ensurePrivateFolder(f).ok()); }, true},
    };
    if (root) {
        cases.push_back({"another user's folder",
                         [](const fs::path& p, const fs::path&) {
                             fs::create_directory(p);
                             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
                         },
                         true});
    }
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        TestSupport::TemporaryFolder shared;
        TestSupport::TemporaryFolder home;
        const fs::path predictable = shared.path() / ("pelloran-" + std::to_string(::getuid()));
        const fs::path fallback = home.path() / ".cache" / "pelloran" / "runtime-host";
        each.setUp(predictable, fallback);
        Support::ScopedMemoryLog log;
        const fs::path chosen = Paths::runtimeFolderWithoutXDG(shared.path(), fallback);
        EXPECT_EQ(chosen, each.fallsBack ? fallback : predictable);
        // Asked again (another of the user's processes): the same folder, said once.
        EXPECT_EQ(Paths::runtimeFolderWithoutXDG(shared.path(), fallback), chosen);
        const auto records = log.sink().records();
        ASSERT_EQ(records.size(), each.fallsBack ? 1u : 0u);
        if (each.fallsBack) {
            EXPECT_NE(records.front().message.find(fallback.string()), std::string::npos);
        }
        // The folder chosen can be made private and used.
        EXPECT_TRUE(Paths::ensurePrivateFolder(chosen).ok());
    }
}
