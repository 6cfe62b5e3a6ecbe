/*
 * Reads whole files up to a size limit and replaces files so that their name leads to either the
 * old contents or the complete new ones. A write goes to a temporary file beside the target, which
 * is synced, closed and renamed over it; a writer given up before the rename removes its temporary
 * file and leaves the target alone. JSON and one-piece writes both pass through AtomicWriter.
 * Files that cannot be used are moved aside under a dated name, and a version check recognises
 * documents newer than the caller supports.
 */
#include "Support/JsonFile.h"

#include "Support/Logger.h"
#include "Support/MappedFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace Support::JsonFile {

namespace fs = std::filesystem;

namespace {

const Logger& log()
{
    static const Logger logger{"files"};
    return logger;
}

// Reads errno, so call it straight after the failed call, before a close or unlink can change it.
std::string errnoText(std::string_view what, const fs::path& path)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

bool writeAll(int fd, std::string_view contents)
{
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // One write may take fewer bytes than asked, so the next continues where it stopped.
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// A rename is recorded in the folder, so it is sure to outlast a power cut only once the folder is
// synced. Errors are not reported, because the new contents are already in place by then.
void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string compactDate(Date now)
{
    std::string text = formatIsoDate(now); // 2026-12-13T18:29:10Z
    std::string compact;
    for (char c : text) {
        if (c != '-' && c != ':') compact.push_back(c);
    }
    return compact; // 20261213T182910Z
}

// Creates a new file from a name ending in "XXXXXX" (replaced in place) with
// mode 0666, which the kernel narrows by the process's umask, as mkostemp
// does with 0600. -1 with errno set when no free name is found.
int openWithUserMask(std::string& name)
{
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::size_t at = name.size() - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = 0; i < 6; ++i) name[at + i] = letters[random() % letters.size()];
        // O_EXCL makes the test for a free name and the creation one step; an existing link counts
        // as taken too.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Only a taken name is worth another try; any other error goes to the caller with its
        // errno.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

Result<AtomicWriter, WriteFailure> AtomicWriter::open(const fs::path& path, FileAccess access)
{
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code error;
    if (!fs::exists(folder, error)) {
        fs::create_directories(folder, error);
        if (error) return failure(WriteFailure{"cannot create " + folder.string() + ": " + error.message()});
        // Only a folder created here is narrowed to its owner; one that existed keeps its
        // permissions.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    }
    // The temporary file shares the target's folder because a rename cannot cross file systems.
    // For "a.json" the name begins "a.json.tmp-".
    std::string temporary = (folder / (path.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = access == FileAccess::ownerOnly ? ::mkostemp(temporary.data(), O_CLOEXEC)
                                                   : openWithUserMask(temporary);
    if (fd < 0) return failure(WriteFailure{errnoText("cannot create a temporary file for", path)});
    return AtomicWriter(path, std::move(temporary), fd);
}

AtomicWriter::AtomicWriter(fs::path path, std::string temporary, int fd)
    : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd)
{
}

AtomicWriter::AtomicWriter(AtomicWriter&& other) noexcept
    : path_(std::move(other.path_)), temporary_(std::move(other.temporary_)), fd_(other.fd_),
      flushed_(other.flushed_), failure_(std::move(other.failure_))
{
    // The moved-from writer must own nothing, or its destructor would close the descriptor and
    // delete the file now in use here.
    other.fd_ = -1;
    other.temporary_.clear();
}

AtomicWriter::~AtomicWriter() { discard(); }

// May be called repeatedly. After a successful commit both members are already empty, so the
// destructor does nothing.
void AtomicWriter::discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

// The first failure sticks: later appends and flushes return false, and `commit` reports the
// stored text.
bool AtomicWriter::append(std::string_view part)
{
    if (!failure_.empty() || fd_ < 0) return false;
    // New bytes are not covered by an earlier sync.
    flushed_ = false;
    if (!writeAll(fd_, part)) {
        failure_ = errnoText("cannot write", path_);
        return false;
    }
    return true;
}

bool AtomicWriter::flush()
{
    if (fd_ < 0 || !failure_.empty()) return false;
    if (!flushed_ && ::fsync(fd_) != 0) failure_ = errnoText("cannot write", path_);
    flushed_ = failure_.empty();
    return flushed_;
}

Result<void, WriteFailure> AtomicWriter::commit()
{
    if (fd_ < 0) return failure(WriteFailure{"nothing to commit for " + path_.string()});
    // Synced before the rename; otherwise a power cut could leave the target's name on a file
    // whose contents never reached the disk.
    if (failure_.empty() && !flushed_ && ::fsync(fd_) != 0) failure_ = errnoText("cannot write", path_);
    if (!failure_.empty()) {
        const std::string text = failure_;
        discard();
        return failure(WriteFailure{text});
    }
    const int fd = fd_;
    // Forgotten before the close, so `discard` cannot close the same number again: Linux frees it
    // even when close fails, and another thread may already have it.
    fd_ = -1;
    if (::close(fd) != 0) {
        // The text is made first because `discard` may change errno.
        const std::string text = errnoText("cannot close", path_);
        discard();
        return failure(WriteFailure{text});
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const std::string text = errnoText("cannot replace", path_);
        discard();
        return failure(WriteFailure{text});
    }
    // The temporary name no longer exists, so the destructor has nothing to delete.
    temporary_.clear();
    syncFolder(path_.has_parent_path() ? path_.parent_path() : fs::path("."));
    return {};
}

Result<void, WriteFailure> writeAtomically(const fs::path& path, std::string_view contents, FileAccess access)
{
    auto writer = AtomicWriter::open(path, access);
    if (!writer.ok()) return failure(writer.error());
    // The result can be ignored here: a failed append is remembered and returned by `commit`.
    writer->append(contents);
    return writer->commit();
}

Result<void, WriteFailure> write(const fs::path& path, const nlohmann::json& value, int indent)
{
    std::string text;
    try {
        // Invalid UTF-8 becomes the replacement character instead of an exception. A negative
        // indent gives compact text, which gets no final newline.
        text = value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception& exception) {
        return failure(WriteFailure{std::string("cannot encode ") + path.string() + ": " + exception.what()});
    }
    if (indent >= 0) text.push_back('\n');
    return writeAtomically(path, text);
}

Result<std::optional<std::string>, std::string> readBytes(const fs::path& path, std::uintmax_t maxBytes)
{
    // A link in the file's place is refused (and so moved aside), never
    // followed to whatever it names.
    auto opened = ReadableFile::open(path, maxBytes);
    if (!opened.ok()) return failure(opened.error());
    if (!opened.value()) return std::optional<std::string>{};
    const int fd = opened.value()->descriptor();
    std::string bytes;
    // The size is only a first estimate: the loop reads on if the file has grown, and the last
    // resize cuts the text if it has shrunk.
    bytes.resize(opened.value()->size());
    std::size_t done = 0;
    // A file that grew since it was looked at is read on to its end, so the
    // end is found by a read into a small buffer of its own: growing the
    // whole text by a page just to meet the end would copy it every time.
    std::array<char, 4096> more{};
    while (true) {
        const bool full = done == bytes.size();
        // For a file of 100 bytes, the first read can fill the text and the second goes to the
        // small buffer, where 0 means the end. If it brings 20 more, the text grows to 120 and the
        // buffer is used again.
        char* into = full ? more.data() : bytes.data() + done;
        const std::size_t room = full ? more.size() : bytes.size() - done;
        const ssize_t count = ::read(fd, into, room);
        if (count < 0) {
            if (errno == EINTR) continue;
            return failure(errnoText("cannot read", path));
        }
        if (count == 0) break;
        if (full) {
            bytes.append(more.data(), static_cast<std::size_t>(count));
            // Stops as soon as the limit is passed, so a file that keeps growing cannot fill
            // memory; the test after the loop then turns this into the error.
            if (bytes.size() > maxBytes) {
                done = bytes.size();
                break;
            }
        }
        done += static_cast<std::size_t>(count);
    }
    if (done > maxBytes) return failure("file is larger than " + std::to_string(maxBytes) + " bytes: " + path.string());
    bytes.resize(done);
    return std::optional<std::string>{std::move(bytes)};
}

fs::path setAside(const fs::path& path, std::string_view problem, Date now)
{
    const std::string base = path.string() + ".unreadable-" + compactDate(now);
    fs::path target = base;
    std::error_code error;
    // A rename replaces an existing target, so a second file set aside in the same second gets
    // "-2", the next "-3".
    for (int attempt = 2; fs::exists(target, error) && attempt < 1000; ++attempt) {
        target = base + "-" + std::to_string(attempt);
    }
    fs::rename(path, target, error);
    if (error) {
        log().error("cannot move unreadable file {} aside: {}", path.string(), error.message());
        // An empty path tells the caller that the file is still in its old place.
        return {};
    }
    log().error("moved unreadable file {} to {}: {}", path.string(), target.string(), problem);
    return target;
}

// Anything without a numeric version under `key`, including a document that is not an object,
// counts as not newer.
bool isNewerVersion(const nlohmann::json& document, std::int64_t supported, std::string_view key)
{
    if (!document.is_object()) return false;
    const auto found = document.find(key);
    if (found == document.end()) return false;
    if (found->is_number_integer()) {
        // Compared as unsigned so that a number beyond the signed range counts as newer instead of
        // wrapping to a negative one. This needs a `supported` that is not negative.
        if (found->is_number_unsigned()) return found->get<std::uint64_t>() > static_cast<std::uint64_t>(supported);
        return found->get<std::int64_t>() > supported;
    }
    // With 2 supported, 2.5 is newer and 2.0 is not.
    if (found->is_number_float()) return found->get<double>() > static_cast<double>(supported);
    return false;
}

} // namespace Support::JsonFile
