// The Win32 calls behind the conversion's file swap: a second name of the
// old file, the replace of the live name, which file a handle is, a file
// open elsewhere, the new file's access list and marks, and the lock on a
// directory. The read-only mark belongs to the file, not to one name of it.
#ifdef _WIN32

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/win32/files_faults.h"
#include "platform/win32/wide.h"
#include "win32_scratch.h"

namespace {

namespace attr = platform::attr;

std::wstring W(const std::string& s) {
  return *platform::win32::ToWide(s);
}

class Win32FileSwap : public win32test::ScratchTest {
 protected:
  platform::FileId IdOf(const std::string& name) {
    const platform::FileHandle h = platform::FileOpen(root_ + name, platform::OpenMode::Read);
    int64_t size = 0;
    const platform::FileId id = platform::FileIdentity(h, size);
    platform::FileClose(h);
    EXPECT_EQ(platform::IoResult(), 0) << name;
    return id;
  }
  DWORD Attributes(const std::string& name) {
    return ::GetFileAttributesW(W(root_ + name).c_str());
  }
  bool ReadOnly(const std::string& name) {
    const DWORD a = Attributes(name);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
  }
};

// The swap as the conversion makes it, for a writable and a read-only old
// file: the backup name is a second name of the old file (a taken name is
// never replaced), the new file replaces the live name, the old file with
// its mark stays under the backup name.
TEST_F(Win32FileSwap, LinkThenReplaceKeepsTheOldFileAndItsMark) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    MakeFile("live.tvn", "old bytes");
    MakeFile("taken.bak", "older backup");
    if (readOnly) ::SetFileAttributesW(W(root_ + "live.tvn").c_str(), FILE_ATTRIBUTE_READONLY);
    const platform::FileId old = IdOf("live.tvn");

    EXPECT_TRUE(platform::FileLink(root_ + "live.tvn", root_ + "taken.bak"));
    EXPECT_EQ(platform::IoResult(), 5) << "a taken name";
    EXPECT_EQ(Contents("taken.bak"), "older backup");
    ASSERT_TRUE(platform::FileLink(root_ + "live.tvn", root_ + "live.bak"));
    ASSERT_EQ(platform::IoResult(), 0);
    EXPECT_EQ(IdOf("live.bak"), old);

    MakeFile("live.tmp", "new bytes");
    platform::FileReplace(root_ + "live.tmp", root_ + "live.tvn");
    ASSERT_EQ(platform::IoResult(), 0);
    EXPECT_EQ(Contents("live.tvn"), "new bytes");
    EXPECT_EQ(Contents("live.bak"), "old bytes");
    EXPECT_EQ(IdOf("live.bak"), old);
    EXPECT_NE(IdOf("live.tvn"), old);
    EXPECT_EQ(Attributes("live.tmp"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadOnly("live.tvn"), readOnly);
    EXPECT_EQ(ReadOnly("live.bak"), readOnly);
    TearDown();
    SetUp();
  }
}

// The same swap named without a directory (an empty ConfigDir: the current
// directory): the backup name keeps the old file's read-only mark.
TEST_F(Win32FileSwap, ReadOnlyMarkKeptInTheCurrentDirectory) {
  MakeFile("live.tvn", "old bytes");
  MakeFile("live.tmp", "new bytes");
  ::SetFileAttributesW(W(root_ + "live.tvn").c_str(), FILE_ATTRIBUTE_READONLY);
  const std::string before = platform::GetCurrentDir();
  platform::ChangeDir(root_);
  ASSERT_EQ(platform::IoResult(), 0);
  ASSERT_TRUE(platform::FileLink("live.tvn", "live.bak"));
  EXPECT_EQ(platform::IoResult(), 0);
  platform::FileReplace("live.tmp", "live.tvn");
  EXPECT_EQ(platform::IoResult(), 0);
  platform::ChangeDir(before);
  EXPECT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(Contents("live.tvn"), "new bytes");
  EXPECT_EQ(Contents("live.bak"), "old bytes");
  EXPECT_TRUE(ReadOnly("live.tvn"));
  EXPECT_TRUE(ReadOnly("live.bak"));
}

// The undo of a backup name: one name of a read-only file with two names
// goes, the file keeps its mark and bytes under the other; the last name of
// a read-only file is not erased (5), as before.
TEST_F(Win32FileSwap, ErasingOneNameOfAReadOnlyFile) {
  MakeFile("live.tvn", "old bytes");
  ::SetFileAttributesW(W(root_ + "live.tvn").c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(platform::FileLink(root_ + "live.tvn", root_ + "live.bak"));
  ASSERT_EQ(platform::IoResult(), 0);
  platform::FileErase(root_ + "live.bak");
  EXPECT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(Attributes("live.bak"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(ReadOnly("live.tvn"));
  EXPECT_EQ(Contents("live.tvn"), "old bytes");

  platform::FileErase(root_ + "live.tvn");
  EXPECT_EQ(platform::IoResult(), 5);
  EXPECT_EQ(Contents("live.tvn"), "old bytes");
}

// Every holder that would stop the swap is found before anything is made:
// the replace of a name is refused over any handle open on it, whatever
// sharing that handle gives (a reader that shares everything too), so the
// file to be replaced is probed before it is opened; a range locked
// elsewhere, shared or exclusive, is found too. The probe leaves no name
// behind, and the conversion's own read handle is no holder. A holder that
// comes after the open and shares everything is found only by the system's
// list of processes (another process; not this one): the replace's wait is
// for it.
TEST_F(Win32FileSwap, HeldElsewhereFindsEveryHolderThatStopsTheSwap) {
  MakeFile("live.tvn", "old bytes");
  constexpr DWORD kAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  enum Lock { kNoLock, kShared, kExclusive };
  const struct {
    const char* what;
    DWORD access, share;
    Lock lock;
    bool before;  // opened before the file is opened to be replaced
    bool held;
  } cases[] = {
      {"no other handle", 0, 0, kNoLock, true, false},
      {"reader, read sharing", GENERIC_READ, FILE_SHARE_READ, kNoLock, true, true},
      {"reader, read and write sharing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, kNoLock,
       true, true},
      {"reader, read and delete sharing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
       kNoLock, true, true},
      {"reader sharing everything", GENERIC_READ, kAll, kNoLock, true, true},
      {"writer sharing everything", GENERIC_WRITE, kAll, kNoLock, true, true},
      {"reader and writer", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
       kNoLock, true, true},
      {"a shared range lock", GENERIC_READ, kAll, kShared, true, true},
      {"an exclusive range lock", GENERIC_READ, kAll, kExclusive, true, true},
      {"reader without delete sharing, after the open", GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE, kNoLock, false, true},
      {"writer, after the open", GENERIC_WRITE, kAll, kNoLock, false, true},
      {"an exclusive range lock, after the open", GENERIC_READ, kAll, kExclusive, false, true},
      {"reader sharing everything, after the open", GENERIC_READ, kAll, kNoLock, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE other = INVALID_HANDLE_VALUE;
    const auto take = [&] {
      if (c.access == 0) return;
      other = ::CreateFileW(W(root_ + "live.tvn").c_str(), c.access, c.share, nullptr,
                            OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(other, INVALID_HANDLE_VALUE);
      OVERLAPPED range{};
      if (c.lock != kNoLock) {
        ASSERT_TRUE(::LockFileEx(other, c.lock == kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 4, 0,
                                 &range));
      }
    };
    if (c.before) take();
    const platform::FileHandle h = platform::FileOpenToReplace(root_ + "live.tvn");
    ASSERT_EQ(platform::IoResult(), 0);
    if (!c.before) take();
    EXPECT_EQ(platform::FileHeldElsewhere(h), c.held);
    EXPECT_EQ(platform::IoResult(), 0);
    if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
    EXPECT_EQ(platform::FileHeldElsewhere(h), c.before && c.held) << "once the holder is gone";
    platform::FileClose(h);
    EXPECT_EQ(platform::IoResult(), 0);
  }
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(root_))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"live.tvn"});
}

// The write time beside a file's identity is the last write time in its
// own units (100 ns): two writes within the same second give two times,
// from the open file and from the search alike; the identity stays.
TEST_F(Win32FileSwap, WriteTimesWithinTheSameSecondDiffer) {
  const struct {
    const char* what;
    ULONGLONG first, then;  // 100 ns ticks past a whole second
  } cases[] = {
      {"one tick apart", 10, 11},
      {"at either end of the second", 0, 9999999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFile("live.tvn", "abcd");
    const HANDLE other = ::CreateFileW(
        W(root_ + "live.tvn").c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // A whole second a minute ago.
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const ULONGLONG second =
        ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32 | now.dwLowDateTime) / 10000000 - 60) *
        10000000;
    const auto setTime = [&](ULONGLONG ticks) {
      const ULONGLONG t = second + ticks;
      const FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
      return ::SetFileTime(other, nullptr, nullptr, &ft) != 0;
    };
    ASSERT_TRUE(setTime(c.first));
    const platform::FileHandle h = platform::FileOpen(root_ + "live.tvn", platform::OpenMode::Read);
    int64_t size = 0;
    const platform::FileId before = platform::FileIdentity(h, size);
    ASSERT_EQ(platform::IoResult(), 0);
    EXPECT_EQ(before.written, second + c.first);
    DWORD n = 0;
    ASSERT_TRUE(::WriteFile(other, "wxyz", 4, &n, nullptr));
    ASSERT_TRUE(setTime(c.then));
    const platform::FileId after = platform::FileIdentity(h, size);
    EXPECT_EQ(after, before);
    EXPECT_NE(after.written, before.written);
    EXPECT_EQ(after.written, second + c.then);
    const auto found = platform::FindFile(root_ + "live.tvn", platform::attr::kArchive);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id.written, after.written);
    ::CloseHandle(other);
    platform::FileClose(h);
    EXPECT_EQ(platform::IoResult(), 0);
    TearDown();
    SetUp();
  }
}

// What the probe before the open makes of its refusals (injected): a
// sharing violation is a holder; any other refusal (rights) is left to the
// open and to CanReplace.
TEST_F(Win32FileSwap, ProbeRefusalsBeforeTheOpen) {
  MakeFile("live.tvn", "old bytes");
  const struct {
    DWORD error;
    bool held;
  } cases[] = {{ERROR_SHARING_VIOLATION, true}, {ERROR_ACCESS_DENIED, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    platform::win32::FailFileCallForTest(platform::win32::FileCall::ShareProbe, c.error);
    const platform::FileHandle h = platform::FileOpenToReplace(root_ + "live.tvn");
    ASSERT_EQ(platform::IoResult(), 0);
    EXPECT_EQ(platform::FileHeldElsewhere(h), c.held);
    platform::FileClose(h);
    EXPECT_EQ(platform::IoResult(), 0);
  }
  platform::win32::FailFileCallForTest(platform::win32::FileCall::ShareProbe, 0, 0);
}

// A file held without any sharing cannot be opened: result 5, the case of
// a file held elsewhere.
TEST_F(Win32FileSwap, AFileHeldExclusivelyIsAccessDenied) {
  MakeFile("live.tvn", "old bytes");
  const HANDLE other = ::CreateFileW(W(root_ + "live.tvn").c_str(), GENERIC_READ, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const platform::FileHandle h = platform::FileOpenToReplace(root_ + "live.tvn");
  EXPECT_EQ(h, platform::kNoFile);
  EXPECT_EQ(platform::IoResult(), 5);
  ::CloseHandle(other);
}

// The replace waits for a holder of the live name for about a second: one
// that lets go within that time (a virus scanner, an indexer) is waited
// for; one that stays makes it fail with 5 and changes nothing, whatever
// sharing it gives (the replace of a name is refused over any open handle).
TEST_F(Win32FileSwap, ReplaceWaitsForAShortHolder) {
  const struct {
    const char* what;
    DWORD share;
    int releasedAfterMs;  // -1: held throughout
  } cases[] = {
      {"reader without delete sharing, gone after 300 ms", FILE_SHARE_READ | FILE_SHARE_WRITE, 300},
      {"reader without delete sharing, staying", FILE_SHARE_READ | FILE_SHARE_WRITE, -1},
      {"exclusive holder, staying", 0, -1},
      {"reader sharing everything, staying", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFile("live.tvn", "old bytes");
    MakeFile("live.tmp", "new bytes");
    const HANDLE other = ::CreateFileW(W(root_ + "live.tvn").c_str(), GENERIC_READ, c.share,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    std::thread release;
    if (c.releasedAfterMs >= 0)
      release = std::thread([&] {
        ::Sleep(static_cast<DWORD>(c.releasedAfterMs));
        ::CloseHandle(other);
      });
    const ULONGLONG start = ::GetTickCount64();
    platform::FileReplace(root_ + "live.tmp", root_ + "live.tvn");
    const int result = platform::IoResult();
    const ULONGLONG waited = ::GetTickCount64() - start;
    if (release.joinable()) {
      release.join();
      EXPECT_EQ(result, 0);
      EXPECT_GE(waited, 250u) << "the replace did not wait for the holder";
      EXPECT_EQ(Contents("live.tvn"), "new bytes");
      EXPECT_EQ(Attributes("live.tmp"), INVALID_FILE_ATTRIBUTES);
    } else {
      ::CloseHandle(other);
      EXPECT_EQ(result, 5);
      EXPECT_GE(waited, 900u) << "given up before about a second";
      EXPECT_EQ(Contents("live.tvn"), "old bytes");
      EXPECT_EQ(Contents("live.tmp"), "new bytes");
    }
    TearDown();
    SetUp();
  }
}

// What the backend makes of the answers of CreateHardLinkW (injected: a
// share on FAT or exFAT answers "access denied"): "no links here" (the
// conversion then goes without a link) or the outcome of a link, with no
// name made either way.
TEST_F(Win32FileSwap, LinksRefusedAsAccessDeniedAreNoLinks) {
  const struct {
    DWORD error;
    bool linkable;
    int result;
  } cases[] = {
      {ERROR_ACCESS_DENIED, false, 0},   {ERROR_INVALID_FUNCTION, false, 0},
      {ERROR_NOT_SAME_DEVICE, false, 0}, {ERROR_ALREADY_EXISTS, true, 5},
      {ERROR_DISK_FULL, true, 101},
  };
  MakeFile("live.tvn", "old bytes");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    platform::win32::FailFileCallForTest(platform::win32::FileCall::HardLink, c.error);
    EXPECT_EQ(platform::FileLink(root_ + "live.tvn", root_ + "live.bak"), c.linkable);
    EXPECT_EQ(platform::IoResult(), c.result);
    EXPECT_EQ(Attributes("live.bak"), INVALID_FILE_ATTRIBUTES);
  }
  platform::win32::FailFileCallForTest(platform::win32::FileCall::HardLink, 0, 0);
}

// A file this process may not replace, or a directory it may not make names
// in, is refused before anything is made (injected: Wine, run as root, lets
// everything); a file that is only held, read-only or missing is no such
// case.
TEST_F(Win32FileSwap, CanReplaceSaysWhatRightsForbid) {
  using platform::win32::FileCall;
  MakeFile("live.tvn", "old bytes");
  MakeFile("ro.tvn", "old bytes");
  ::SetFileAttributesW(W(root_ + "ro.tvn").c_str(), FILE_ATTRIBUTE_READONLY);
  const struct {
    const char* what;
    const char* name;
    FileCall call;
    DWORD error;
    int result;
  } cases[] = {
      {"an ordinary file", "live.tvn", FileCall::kCount, 0, 0},
      {"a read-only file", "ro.tvn", FileCall::kCount, 0, 0},
      {"a missing file", "gone.tvn", FileCall::kCount, 0, 0},
      {"a directory that makes no names", "live.tvn", FileCall::DirectoryAccess,
       ERROR_ACCESS_DENIED, 5},
      {"a file that may not be taken away", "live.tvn", FileCall::DeleteAccess, ERROR_ACCESS_DENIED,
       5},
      {"a file held elsewhere", "live.tvn", FileCall::DeleteAccess, ERROR_SHARING_VIOLATION, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.call != FileCall::kCount) platform::win32::FailFileCallForTest(c.call, c.error);
    platform::FileCheckReplace(root_ + c.name);
    EXPECT_EQ(platform::IoResult(), c.result);
    if (c.call != FileCall::kCount) platform::win32::FailFileCallForTest(c.call, 0, 0);
  }
  EXPECT_EQ(Contents("live.tvn"), "old bytes");
}

// The access entries of a file: (trustee SID as text, mask, flags) in order.
struct Entry {
  std::wstring sid;
  DWORD mask;
  BYTE flags;
  bool operator==(const Entry&) const = default;
};
std::vector<Entry> EntriesOf(const std::wstring& name, bool* isProtected = nullptr) {
  std::vector<Entry> out;
  DWORD need = 0;
  ::GetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &need);
  if (need == 0) return out;
  std::vector<char> buf(need);
  if (!::GetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, buf.data(), need, &need))
    return out;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(buf.data(), &control, &revision);
  if (isProtected) *isProtected = (control & SE_DACL_PROTECTED) != 0;
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  if (!::GetSecurityDescriptorDacl(buf.data(), &present, &acl, &defaulted) || !present || !acl)
    return out;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(acl, i, &ace)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    LPWSTR text = nullptr;
    std::wstring sid;
    if (::ConvertSidToStringSidW(&allowed->SidStart, &text)) {
      sid = text;
      ::LocalFree(text);
    }
    out.push_back({sid, allowed->Mask, allowed->Header.AceFlags});
  }
  return out;
}

// The new file gets the old file's access list as it is: an explicit entry
// for a service account, the protection from the directory's entries, and
// the hidden mark (the read-only mark comes with the replace).
TEST_F(Win32FileSwap, NewFileGetsTheOldAccessListAndMarks) {
  MakeFile("live.tvn", "old bytes");
  const std::wstring live = W(root_ + "live.tvn");
  // Only the local service account may read, and the everyone group do all.
  EXPLICIT_ACCESSW entries[2]{};
  PSID service = nullptr, everyone = nullptr;
  ASSERT_TRUE(::ConvertStringSidToSidW(L"S-1-5-19", &service));
  ASSERT_TRUE(::ConvertStringSidToSidW(L"S-1-1-0", &everyone));
  const PSID sids[2] = {service, everyone};
  const DWORD masks[2] = {FILE_GENERIC_READ, FILE_ALL_ACCESS};
  for (int i = 0; i < 2; ++i) {
    entries[i].grfAccessPermissions = masks[i];
    entries[i].grfAccessMode = SET_ACCESS;
    entries[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entries[i].Trustee.ptstrName = static_cast<LPWSTR>(sids[i]);
  }
  PACL acl = nullptr;
  ASSERT_EQ(::SetEntriesInAclW(2, entries, nullptr, &acl), ERROR_SUCCESS);
  SECURITY_DESCRIPTOR sd;
  ::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  ::SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
  ::SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  const bool set = ::SetFileSecurityW(live.c_str(), DACL_SECURITY_INFORMATION, &sd) != 0;
  ::LocalFree(acl);
  ::LocalFree(service);
  ::LocalFree(everyone);
  const std::vector<Entry> old = EntriesOf(live);
  const bool kept = set && std::any_of(old.begin(), old.end(),
                                       [](const Entry& e) { return e.sid == L"S-1-5-19"; });
  ::SetFileAttributesW(live.c_str(), FILE_ATTRIBUTE_HIDDEN);

  const platform::FileHandle from = platform::FileOpenToReplace(root_ + "live.tvn");
  ASSERT_EQ(platform::IoResult(), 0);
  const platform::FileHandle h = platform::FileCreateNew(root_ + "live.tmp");
  ASSERT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(platform::FileCopyPermissions(from, h), "");
  EXPECT_EQ(platform::IoResult(), 0);
  platform::FileClose(h);
  platform::FileClose(from);
  ASSERT_EQ(platform::IoResult(), 0);
  EXPECT_TRUE(Attributes("live.tmp") & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(ReadOnly("live.tmp"));
  // Whatever the file system keeps of the old list, the new file has it.
  bool isProtected = false;
  EXPECT_EQ(EntriesOf(W(root_ + "live.tmp"), &isProtected), old);
  if (!kept) GTEST_SKIP() << "this file system keeps no explicit access entries";
  EXPECT_TRUE(isProtected);
}

// The new file of a read-only old file stays removable until the swap (the
// undo erases it; a file system that maps access lists to its own bits may
// make it read-only on the way), and the swap gives it the mark.
TEST_F(Win32FileSwap, NewFileOfAReadOnlyFileIsMarkedOnlyByTheSwap) {
  for (const bool swap : {false, true}) {
    SCOPED_TRACE(swap ? "swapped" : "undone");
    MakeFile("live.tvn", "old bytes");
    ::SetFileAttributesW(W(root_ + "live.tvn").c_str(), FILE_ATTRIBUTE_READONLY);
    const platform::FileHandle from = platform::FileOpenToReplace(root_ + "live.tvn");
    const platform::FileHandle h = platform::FileCreateNew(root_ + "live.tmp");
    platform::FileWrite(h, "new bytes", 9);
    platform::FileCopyPermissions(from, h);
    platform::FileClose(h);
    platform::FileClose(from);
    ASSERT_EQ(platform::IoResult(), 0);
    EXPECT_FALSE(ReadOnly("live.tmp"));
    if (swap) {
      platform::FileReplace(root_ + "live.tmp", root_ + "live.tvn");
      EXPECT_EQ(platform::IoResult(), 0);
      EXPECT_EQ(Contents("live.tvn"), "new bytes");
      EXPECT_TRUE(ReadOnly("live.tvn"));
    } else {
      platform::FileErase(root_ + "live.tmp");
      EXPECT_EQ(platform::IoResult(), 0);
      EXPECT_EQ(Contents("live.tvn"), "old bytes");
    }
    EXPECT_EQ(Attributes("live.tmp"), INVALID_FILE_ATTRIBUTES);
    TearDown();
    SetUp();
  }
}

// The new file's marks come from the open old file, not from its name:
// once the name stands for another file, what that file bears counts for
// nothing.
TEST_F(Win32FileSwap, PermissionsComeFromTheOpenFileNotItsName) {
  MakeFile("live.tvn", "old bytes");
  ::SetFileAttributesW(W(root_ + "live.tvn").c_str(), FILE_ATTRIBUTE_HIDDEN);
  const platform::FileHandle from = platform::FileOpenToReplace(root_ + "live.tvn");
  ASSERT_EQ(platform::IoResult(), 0);
  ASSERT_TRUE(::MoveFileW(W(root_ + "live.tvn").c_str(), W(root_ + "moved.tvn").c_str()));
  MakeFile("live.tvn", "another file");
  ::SetFileAttributesW(W(root_ + "live.tvn").c_str(), FILE_ATTRIBUTE_SYSTEM);
  const platform::FileHandle h = platform::FileCreateNew(root_ + "live.tmp");
  EXPECT_EQ(platform::FileCopyPermissions(from, h), "");
  platform::FileClose(h);
  platform::FileClose(from);
  ASSERT_EQ(platform::IoResult(), 0);
  EXPECT_TRUE(Attributes("live.tmp") & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(Attributes("live.tmp") & FILE_ATTRIBUTE_SYSTEM);
}

// One run at a time per directory, under whatever name it is given; the
// lock is another thread's to take once it is given back.
TEST_F(Win32FileSwap, DirectoryLockUnderAnyName) {
  std::string other = root_;
  std::transform(other.begin(), other.end(), other.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  platform::DirLock mine;
  ASSERT_EQ(mine.Try(root_), platform::DirLock::Outcome::Taken);
  auto elsewhere = [&other] {
    platform::DirLock theirs;
    return theirs.Try(other);
  };
  platform::DirLock::Outcome seen{};
  std::thread([&] { seen = elsewhere(); }).join();
  EXPECT_EQ(seen, platform::DirLock::Outcome::Busy);
  mine.Release();
  std::thread([&] { seen = elsewhere(); }).join();
  EXPECT_EQ(seen, platform::DirLock::Outcome::Taken);
}

// The lock is a file in the directory, held without sharing (another
// session or another machine on a share cannot open it either) and gone
// with its handle; one left by a run that lost its power is taken and
// removed; one held elsewhere is busy, never skipped; a directory that
// lets no file be made has no lock to give, and needs none (no run can
// change it).
TEST_F(Win32FileSwap, DirectoryLockIsAFileInTheDirectory) {
  using Outcome = platform::DirLock::Outcome;
  const std::wstring lockFile = W(root_ + "tolupd.lck");
  {
    platform::DirLock mine;
    ASSERT_EQ(mine.Try(root_), Outcome::Taken);
    EXPECT_NE(::GetFileAttributesW(lockFile.c_str()), INVALID_FILE_ATTRIBUTES);
    const HANDLE other = ::CreateFileW(lockFile.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(::GetFileAttributesW(lockFile.c_str()), INVALID_FILE_ATTRIBUTES);

  MakeFile("tolupd.lck", "left by a run that lost its power");
  {
    platform::DirLock mine;
    EXPECT_EQ(mine.Try(root_), Outcome::Taken);
  }
  EXPECT_EQ(::GetFileAttributesW(lockFile.c_str()), INVALID_FILE_ATTRIBUTES);

  using platform::win32::FileCall;
  platform::win32::FailFileCallForTest(FileCall::LockFile, ERROR_SHARING_VIOLATION);
  {
    platform::DirLock mine;
    EXPECT_EQ(mine.Try(root_), Outcome::Busy);
    EXPECT_FALSE(mine.Held());
  }
  platform::win32::FailFileCallForTest(FileCall::LockFile, ERROR_ACCESS_DENIED);
  {
    platform::DirLock mine;
    EXPECT_EQ(mine.Try(root_), Outcome::NotNeeded);
  }
  platform::win32::FailFileCallForTest(FileCall::LockFile, 0, 0);
}

// A name under the lock's name that is no lock of a run: a read-only
// leftover (no run makes one so), a directory, a file this user may not
// open (refused with access denied for longer than a lock file takes to
// go). Each is refused at once or after that short while, never waited
// for, and left as it is; a later run is refused the same way, never let
// through unlocked.
TEST_F(Win32FileSwap, ANameThatIsNoLockIsRefusedNeverWaitedFor) {
  using Outcome = platform::DirLock::Outcome;
  using Problem = platform::DirLock::Problem;
  const std::wstring lockFile = W(root_ + "tolupd.lck");
  enum class Kind { ReadOnlyLeftover, Directory, NotOpenable };
  struct Case {
    const char* what;
    Kind kind;
    bool inject;  // the open is refused by injection (Wine has no other user)
  };
  const Case cases[] = {
      {"a read-only leftover", Kind::ReadOnlyLeftover, false},
      {"a directory", Kind::Directory, false},
      {"a file this user may not open", Kind::NotOpenable, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.kind == Kind::Directory) {
      ::CreateDirectoryW(lockFile.c_str(), nullptr);
    } else {
      MakeFile("tolupd.lck", "left");
      if (c.kind == Kind::ReadOnlyLeftover)
        ::SetFileAttributesW(lockFile.c_str(), FILE_ATTRIBUTE_READONLY);
    }
    const DWORD before = ::GetFileAttributesW(lockFile.c_str());
    ASSERT_NE(before, INVALID_FILE_ATTRIBUTES);
    {
      // The dry runs' look sees what the lock would meet, where the name
      // tells it (a file this user may not open shows only when opened).
      platform::DirLock look;
      EXPECT_EQ(look.Look(root_), c.inject ? Outcome::Taken : Outcome::Refused);
      EXPECT_EQ(look.Why(), c.inject ? Problem::None : Problem::Foreign);
      EXPECT_FALSE(look.Held());
    }
    for (const bool wait : {false, true}) {
      if (c.inject)
        platform::win32::FailFileCallForTest(platform::win32::FileCall::LockFile,
                                             ERROR_ACCESS_DENIED, 1000);
      platform::DirLock mine;
      EXPECT_EQ(wait ? mine.Wait(root_) : mine.Try(root_), Outcome::Refused);
      EXPECT_EQ(mine.Why(), Problem::Foreign);
      EXPECT_FALSE(mine.Held());
      platform::win32::FailFileCallForTest(platform::win32::FileCall::LockFile, 0, 0);
      EXPECT_EQ(::GetFileAttributesW(lockFile.c_str()), before) << "left as it was";
    }
    if (c.kind == Kind::Directory) {
      EXPECT_TRUE(::RemoveDirectoryW(lockFile.c_str()));
    } else {
      ::SetFileAttributesW(lockFile.c_str(), FILE_ATTRIBUTE_NORMAL);
      EXPECT_TRUE(::DeleteFileW(lockFile.c_str()));
    }
  }
}

// Wait() takes the lock once the run that holds it lets go.
TEST_F(Win32FileSwap, WaitTakesTheLockWhenItIsGivenBack) {
  platform::DirLock theirs;
  ASSERT_EQ(theirs.Try(root_), platform::DirLock::Outcome::Taken);
  std::thread release([&] {
    ::Sleep(300);
    theirs.Release();
  });
  // A look while it is held neither waits nor takes it away.
  platform::DirLock look;
  EXPECT_EQ(look.Look(root_), platform::DirLock::Outcome::Taken);
  EXPECT_FALSE(look.Held());
  platform::DirLock mine;
  EXPECT_EQ(mine.Wait(root_), platform::DirLock::Outcome::Taken);
  release.join();
  EXPECT_TRUE(mine.Held());
}

}  // namespace

#endif  // _WIN32
