// Test hooks of the Win32 file backend: a Win32 call of the backend made to
// fail with a chosen error code before it reaches the system, for what a
// test machine cannot produce (a share that refuses links with "access
// denied", a directory or file this process may not change). Only tests
// include this.
#pragma once

#include <windows.h>

namespace platform::win32 {

enum class FileCall {
  HardLink,         // CreateHardLinkW of Link()
  Replace,          // MoveFileExW of Replace()
  DirectoryAccess,  // CanReplace(): the open of the directory to make names in it
  DeleteAccess,     // CanReplace() and HeldElsewhere(): the open of the file to take it away
  LockFile,         // LockDir(): the open of the lock file
  ShareProbe,       // FileOpenToReplace: the open with no sharing before the file's own
  kCount
};

// FailFileCallForTest(): the next `times` calls of `call` fail with `error`
// (times 0 switches it off).
void FailFileCallForTest(FileCall call, DWORD error, int times = 1);

}  // namespace platform::win32
