/*
 * Creates the benchmark's test file on a real file system and does its reads, writes and flushes
 * through POSIX calls. Storage opens the folder, creates the file inside it, with direct I/O if
 * the file system accepts it, and hands both descriptors to a file object. That object registers
 * the file with TestFileCleanup, and on removal deletes the name only while it still leads to the
 * same device and inode. Failures come back as errno values, negated in reads and writes so they
 * can share the return value with byte counts.
 */
#include "Pelloran/rules/benchmark/BenchStorage.h"

#include "Pelloran/rules/benchmark/TestFileCleanup.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pelloran {

namespace {

// Owns both descriptors until destruction. The folder stays open so that the file is checked and
// unlinked relative to it, even if the folder's path has changed since.
class HostBenchFile final : public BenchFile {
public:
    HostBenchFile(int fd, int folder, std::string name, bool direct, const struct stat& info)
        : fd_(fd), folder_(folder), name_(std::move(name)), direct_(direct), device_(info.st_dev), inode_(info.st_ino)
    {
        slot_ = TestFileCleanup::add(folder_, name_.c_str(), device_, inode_);
    }

    ~HostBenchFile() override
    {
        // Must come before the closes, because removal looks the name up through the folder
        // descriptor.
        remove();
        ::close(fd_);
        ::close(folder_);
    }

    HostBenchFile(const HostBenchFile&) = delete;
    HostBenchFile& operator=(const HostBenchFile&) = delete;

    std::int64_t readAt(std::byte* buffer, std::size_t count, std::int64_t offset) override
    {
        while (true) {
            const ssize_t done = ::pread(fd_, buffer, count, static_cast<off_t>(offset));
            if (done >= 0) return done;
            // An interrupted call is repeated; another error is returned as a negative errno.
            // Short counts, and 0 at the end of the file, go to the caller as they are.
            if (errno != EINTR) return -errno;
        }
    }

    std::int64_t writeAt(const std::byte* buffer, std::size_t count, std::int64_t offset) override
    {
        while (true) {
            const ssize_t done = ::pwrite(fd_, buffer, count, static_cast<off_t>(offset));
            if (done >= 0) return done;
            if (errno != EINTR) return -errno;
        }
    }

    int flush() override
    {
        while (::fsync(fd_) != 0) {
            if (errno != EINTR) return errno;
        }
        return 0;
    }

    // The kernel drops only pages that are already written back, so freshly written data needs a
    // flush first or it stays cached.
    void dropCache(std::int64_t offset, std::int64_t length) override
    {
        ::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
    }

    void adviseRandomAccess(bool random) override
    {
        ::posix_fadvise(fd_, 0, 0, random ? POSIX_FADV_RANDOM : POSIX_FADV_NORMAL);
    }

    bool isDirect() const override { return direct_; }

    bool setDirect(bool direct) override
    {
        if (direct == direct_) return true;
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0) return false;
        // The stored state changes only after the kernel accepts the flag, so isDirect keeps
        // telling the mode really in force.
        if (::fcntl(fd_, F_SETFL, direct ? (flags | O_DIRECT) : (flags & ~O_DIRECT)) != 0) return false;
        direct_ = direct;
        return true;
    }

    void remove() override
    {
        if (removed_) return;
        // Set before the work, so an explicit removal followed by the one in the destructor
        // unlinks and gives up the slot once.
        removed_ = true;
        // Only the file this object made: the name may have been replaced meanwhile.
        struct stat info {};
        if (::fstatat(folder_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == device_ &&
            info.st_ino == inode_) {
            ::unlinkat(folder_, name_.c_str(), 0);
        }
        TestFileCleanup::forget(slot_);
    }

private:
    int fd_;
    int folder_;
    std::string name_;
    bool direct_;
    dev_t device_;
    ino_t inode_;
    int slot_ = -1;
    bool removed_ = false;
};

// After a refused direct open the kernel may already have made the file: an
// empty regular file of ours under the name it just created exclusively.
void removeRefusedFile(int folder, const std::string& name)
{
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (S_ISREG(info.st_mode) && info.st_size == 0 && info.st_uid == ::geteuid()) ::unlinkat(folder, name.c_str(), 0);
}

} // namespace

HostBenchStorage& HostBenchStorage::shared()
{
    static HostBenchStorage storage;
    return storage;
}

Support::Result<std::unique_ptr<BenchFile>, int> HostBenchStorage::create(const std::filesystem::path& folder,
                                                                          const std::string& name)
{
    // Cleanup is installed before there is a file that could be left behind.
    TestFileCleanup::install();
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return Support::failure(errno);
    constexpr int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    bool direct = true;
    int fd = ::openat(directory, name.c_str(), flags | O_DIRECT, 0600);
    // EINVAL is how a file system without direct I/O refuses the flag. The leftover has to go
    // first, since O_EXCL would make the second open fail with EEXIST.
    if (fd < 0 && errno == EINVAL) {
        removeRefusedFile(directory, name);
        direct = false;
        fd = ::openat(directory, name.c_str(), flags, 0600);
    }
    if (fd < 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(directory);
        return Support::failure(error);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlinkat(directory, name.c_str(), 0);
        ::close(directory);
        return Support::failure(error);
    }
    // Held for the file's life, so a sweep in another process leaves it alone.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return std::unique_ptr<BenchFile>(std::make_unique<HostBenchFile>(fd, directory, name, direct, info));
}

} // namespace Pelloran
