/*
 * Gives a descriptor one owner: a move hands the number over and leaves -1, so the source closes
 * nothing.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace Platform {

// An open file descriptor, closed with the object.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        // Without this check, a self-move would close the descriptor it should keep.
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    void reset()
    {
        if (fd_ >= 0) ::close(fd_);
        // A later reset or the destructor then closes nothing, even if the system has reused the
        // number.
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

} // namespace Platform
