#pragma once

#include <sys/types.h>

// Test files in progress, kept where a termination signal handler can reach
// them: on SIGTERM, SIGINT and SIGHUP, and at exit, every registered file is
// removed (when the name in its folder still is the same file) before the
// signal takes its course. A killed process cannot clean up; the journal of
// test files sweeps what such a process left.
namespace Pelloran::TestFileCleanup {

// Registers a file by a folder descriptor (which the table duplicates), its
// name and its identity. Gives a slot, or −1 when the table is full.
int add(int folderDescriptor, const char* name, dev_t device, ino_t inode);
// Forgets a slot once its file is removed.
void forget(int slot);

// Removes every registered file now, and tells running benchmarks to stop:
// what the app calls when it quits.
void removeAll();
bool quitting();

// Installs the signal handlers and the exit hook, once per process; handlers
// installed before are called after the files are removed.
void install();

} // namespace Pelloran::TestFileCleanup
