#include "Support/JsonFile.h"

#include "Support/JsonReader.h"
#include "Support/Logger.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Support;
namespace fs = std::filesystem;

namespace {

struct Settings {
    std::int64_t version = 1;
    std::string name;
};

// Version 1 of a small stored record, refusing newer versions.
JsonFile::Decoded<Settings> decodeSettings(const nlohmann::json& document)
{
    if (JsonFile::isNewerVersion(document, 1)) return failure(std::string("written by a newer version"));
    JsonReader reader(document);
    Settings settings{reader.int64("version"), reader.string("name")};
    if (!reader.ok()) return failure(reader.error());
    return settings;
}

const Date now = dateFromUnixSeconds(1'765'000'000); // 2025-12-06T05:46:40Z

} // namespace

TEST(JsonFile, WritesAtomicallyAndReadsBack)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "nested/settings.json";
    ASSERT_TRUE(JsonFile::write(path, {{"version", 1}, {"name", "Überall/♥"}}).ok());
    // The missing folder was made private, the file is private, and no temporary file is left behind.
    struct stat info {};
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator{}), 1);
    // Slashes are not escaped and non-ASCII text is kept as it is.
    EXPECT_NE(TestSupport::readFile(path).find("\"Überall/♥\""), std::string::npos);

    const auto loaded = JsonFile::load<Settings>(path, decodeSettings, now);
    ASSERT_EQ(loaded.state, JsonFile::LoadState::loaded);
    EXPECT_EQ(loaded.value->name, "Überall/♥");
}

// A file saved for the person to share (an export) is made as any program's
// new file is, readable as far as the user's umask allows; the program's own
// files stay private whatever the umask.
TEST(JsonFile, ExportsFollowTheUsersUmask)
{
    TestSupport::TemporaryFolder folder;
    struct Case {
        mode_t umask;
        JsonFile::FileAccess access;
        mode_t mode;
    };
    const Case cases[] = {
        {022, JsonFile::FileAccess::userMask, 0644},
        {002, JsonFile::FileAccess::userMask, 0664},
        {077, JsonFile::FileAccess::userMask, 0600},
        {022, JsonFile::FileAccess::ownerOnly, 0600},
    };
    const mode_t before = ::umask(022);
    int index = 0;
    for (const auto& c : cases) {
        ::umask(c.umask);
        const auto path = folder / ("readings-" + std::to_string(index++) + ".csv");
        ASSERT_TRUE(JsonFile::writeAtomically(path, "date,drive\n", c.access).ok());
        // Written over an existing file too.
        ASSERT_TRUE(JsonFile::writeAtomically(path, "date,drive,tier\n", c.access).ok());
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.mode) << "umask " << std::oct << c.umask;
        EXPECT_EQ(TestSupport::readFile(path), "date,drive,tier\n");
    }
    ::umask(before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator{}), 4)
        << "no temporary file is left behind";
}

TEST(JsonFile, AMissingFileIsAnEmptyState)
{
    TestSupport::TemporaryFolder folder;
    const auto loaded = JsonFile::load<Settings>(folder / "none.json", decodeSettings, now);
    EXPECT_EQ(loaded.state, JsonFile::LoadState::missing);
    EXPECT_FALSE(loaded.value.has_value());
    EXPECT_TRUE(loaded.safeToWrite());
}

TEST(JsonFile, UnusableFilesAreMovedAsideNeverOverwritten)
{
    struct Case {
        const char* name;
        const char* contents;
        const char* problem;
    };
    const Case cases[] = {
        {"damaged", "{\"version\": 1, \"na", "not valid JSON"},
        {"wrong type", R"({"version": 1, "name": 7})", "not text"},
        {"newer version", R"({"version": 2, "name": "from the future"})", "newer version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TemporaryFolder folder;
        const auto path = folder / "settings.json";
        TestSupport::writeFile(path, c.contents);
        ScopedMemoryLog log;

        const auto loaded = JsonFile::load<Settings>(path, decodeSettings, now);
        EXPECT_EQ(loaded.state, JsonFile::LoadState::setAside);
        EXPECT_NE(loaded.problem.find(c.problem), std::string::npos) << loaded.problem;
        EXPECT_EQ(loaded.setAsidePath, folder / "settings.json.unreadable-20251206T054640Z");
        EXPECT_EQ(TestSupport::readFile(loaded.setAsidePath), c.contents);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(log.sink().contains("moved unreadable file"));

        // A new save goes to the original name; the set-aside copy stays as it was.
        ASSERT_TRUE(JsonFile::write(path, {{"version", 1}, {"name", "fresh"}}).ok());
        EXPECT_EQ(TestSupport::readFile(loaded.setAsidePath), c.contents);
    }
}

TEST(JsonFile, ASecondSetAsideOnTheSameSecondGetsItsOwnName)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "readings.json";
    ScopedMemoryLog log;
    TestSupport::writeFile(path, "first");
    const auto first = JsonFile::load<Settings>(path, decodeSettings, now);
    TestSupport::writeFile(path, "second");
    const auto second = JsonFile::load<Settings>(path, decodeSettings, now);
    EXPECT_NE(first.setAsidePath, second.setAsidePath);
    EXPECT_EQ(TestSupport::readFile(first.setAsidePath), "first");
    EXPECT_EQ(TestSupport::readFile(second.setAsidePath), "second");
}

TEST(JsonFile, RefusesFilesAboveTheSizeLimit)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "big.json";
    TestSupport::writeFile(path, std::string(2048, ' ') + "{}");
    const auto bytes = JsonFile::readBytes(path, 1024);
    ASSERT_FALSE(bytes.ok());
    EXPECT_NE(bytes.error().find("larger than 1024 bytes"), std::string::npos);
}

// A file may hold more than its size said when it was looked at (a file of
// the kernel's says 0): it is read to its end, within the limit all the same.
TEST(JsonFile, ReadsAFileToItsEndWhateverItsSizeSays)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "plain.json";
    const std::string text = std::string(9000, 'x') + "{}";
    TestSupport::writeFile(path, text);
    const auto plain = JsonFile::readBytes(path, 1u << 20);
    ASSERT_TRUE(plain.ok() && plain.value()) << (plain.ok() ? "missing" : plain.error());
    EXPECT_EQ(*plain.value(), text);

    const fs::path kernels = "/proc/self/limits";
    ASSERT_EQ(fs::file_size(kernels), 0u);
    const auto whole = JsonFile::readBytes(kernels, 1u << 20);
    ASSERT_TRUE(whole.ok() && whole.value()) << (whole.ok() ? "missing" : whole.error());
    EXPECT_GT(whole.value()->size(), 200u);
    EXPECT_TRUE(whole.value()->starts_with("Limit")) << *whole.value();
    EXPECT_TRUE(whole.value()->ends_with("\n"));

    const auto cut = JsonFile::readBytes(kernels, 100);
    ASSERT_FALSE(cut.ok());
    EXPECT_NE(cut.error().find("larger than 100 bytes"), std::string::npos);
}

TEST(JsonFile, RefusesAFifoWithoutWaitingForAWriter)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "pipe.json";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const auto bytes = JsonFile::readBytes(path, 1024);
    ASSERT_FALSE(bytes.ok());
    EXPECT_NE(bytes.error().find("not a regular file"), std::string::npos);
}

// A link in a stored file's place is never read through: what it names stays
// unread and untouched, and the link itself is moved aside like any file the
// program cannot use, so the next write puts a real file there.
TEST(JsonFile, ALinkInTheFilesPlaceIsNotFollowed)
{
    TestSupport::TemporaryFolder folder;
    const auto elsewhere = folder / "elsewhere.json";
    const std::string named = R"({"version": 1, "name": "not ours"})";
    TestSupport::writeFile(elsewhere, named);
    const auto path = folder / "settings.json";
    fs::create_symlink(elsewhere, path);

    const auto bytes = JsonFile::readBytes(path, 1024);
    ASSERT_FALSE(bytes.ok());
    EXPECT_NE(bytes.error().find("symbolic link"), std::string::npos);

    ScopedMemoryLog log;
    const auto loaded = JsonFile::load<Settings>(path, decodeSettings, now);
    EXPECT_EQ(loaded.state, JsonFile::LoadState::setAside);
    EXPECT_FALSE(loaded.value);
    EXPECT_TRUE(fs::is_symlink(loaded.setAsidePath));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    ASSERT_TRUE(JsonFile::write(path, {{"version", 1}, {"name", "ours"}}).ok());
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(TestSupport::readFile(elsewhere), named);
}

// A writer flushed ahead of its commit still replaces the file whole; one
// dropped after the flush leaves the old file and no temporary one.
TEST(JsonFile, AFlushedWriterCommitsOrLeavesTheOldFile)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "list.json";
    TestSupport::writeFile(path, "[1]");
    {
        auto writer = JsonFile::AtomicWriter::open(path);
        ASSERT_TRUE(writer.ok());
        ASSERT_TRUE(writer->append("[2"));
        ASSERT_TRUE(writer->flush());
        ASSERT_TRUE(writer->append(",3]")); // a part after the flush is flushed again by the commit
        ASSERT_TRUE(writer->commit().ok());
    }
    EXPECT_EQ(TestSupport::readFile(path), "[2,3]");
    {
        auto writer = JsonFile::AtomicWriter::open(path);
        ASSERT_TRUE(writer.ok());
        ASSERT_TRUE(writer->append("[4]"));
        ASSERT_TRUE(writer->flush());
    }
    EXPECT_EQ(TestSupport::readFile(path), "[2,3]");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(JsonFile, ReportsAWriteIntoAnUnwritablePlace)
{
    TestSupport::TemporaryFolder folder;
    TestSupport::writeFile(folder / "file", "x");
    // A path below a regular file cannot be made.
    const auto written = JsonFile::write(folder / "file/child.json", nlohmann::json::object());
    ASSERT_FALSE(written.ok());
    EXPECT_FALSE(written.error().description.empty());
}
