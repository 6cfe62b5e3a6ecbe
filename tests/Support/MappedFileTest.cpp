/*
 * Checks that opening a mapped file yields its exact text, and which paths it refuses. The result
 * has two layers: an error for a refused path, and otherwise an optional that is empty when the
 * file does not exist. Callers must therefore test both before reading the text.
 */
#include "Support/MappedFile.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

using Support::MappedFile;
namespace fs = std::filesystem;

TEST(MappedFile, GivesAWholeFileAsItWas)
{
    TestSupport::TemporaryFolder folder;
    const auto path = folder / "state.json";
    // 10,007 bytes, more than one 4,096-byte page, so the text has to be right across a page
    // boundary.
    const std::string first = std::string(10000, 'a') + "{\"x\":1}";
    TestSupport::writeFile(path, first);
    auto mapped = MappedFile::open(path, 1u << 20);
    ASSERT_TRUE(mapped.ok() && mapped.value()) << (mapped.ok() ? "missing" : mapped.error());
    EXPECT_EQ(mapped.value()->text(), first);

    // Replaced whole, as the application writes: the mapping keeps its text.
    const auto beside = folder / "state.json.new";
    TestSupport::writeFile(beside, "{}");
    // A rename swaps the directory entry only. The old file's data lives on while it is mapped,
    // whereas writing into the same file could change the mapped text.
    fs::rename(beside, path);
    EXPECT_EQ(mapped.value()->text(), first);
    auto moved = std::move(*mapped.value());
    EXPECT_EQ(moved.text(), first);

    const auto empty = folder / "empty.json";
    TestSupport::writeFile(empty, "");
    // mmap refuses a length of zero, so an empty file needs its own path. It counts as present
    // with empty text, not as missing.
    const auto none = MappedFile::open(empty, 10);
    ASSERT_TRUE(none.ok() && none.value());
    EXPECT_TRUE(none.value()->text().empty());
}

TEST(MappedFile, RefusesWhatIsNotAWholeRegularFileWithinTheLimit)
{
    TestSupport::TemporaryFolder folder;
    const auto file = folder / "big.json";
    TestSupport::writeFile(file, std::string(2048, ' '));
    const auto link = folder / "link.json";
    fs::create_symlink(file, link);
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a blocking
    // open would hang this test.
    const auto fifo = folder / "pipe.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const struct {
        fs::path path;
        const char* says;
    } refused[] = {
        {file, "larger than 1024 bytes"},
        {link, "symbolic link"},
        {fifo, "not a regular file"},
        {folder.path(), "not a regular file"},
    };
    for (const auto& [path, says] : refused) {
        const auto mapped = MappedFile::open(path, 1024);
        ASSERT_FALSE(mapped.ok()) << path;
        EXPECT_NE(mapped.error().find(says), std::string::npos) << mapped.error();
    }
    // A missing file is a success without a value, which lets a caller tell "not there yet" from
    // "there but refused".
    const auto missing = MappedFile::open(folder / "missing.json", 1024);
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing.value().has_value());
}
