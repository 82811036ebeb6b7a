// Internals of the POSIX file backend that the tests reach directly.
#pragma once

#include <cstdint>
#include <string>

namespace platform::backend {

// RenameByLink(): the rename used where the file system has no atomic
// no-replace rename: a second name (link), then the first one removed. An
// existing target gives 5 and both files stay as they were; when the old
// name cannot be removed the new one is taken away again.
int RenameByLink(const std::string& from, const std::string& to);

// DropLockFileAtEnd(): removes the lock file of the directory lock this
// process holds, as UnlockDir() would, for a process that ends by a signal;
// only calls that are safe in a signal handler.
void DropLockFileAtEnd();

// DirectoryReads(): how many times a directory was read for a lookup of a
// name without regard to case (each directory is read once and kept while
// it is unchanged).
uint64_t DirectoryReads();
// DirectoryReadNs(): the time those reads took, in nanoseconds (the listing
// built from each read included).
uint64_t DirectoryReadNs();

}  // namespace platform::backend
