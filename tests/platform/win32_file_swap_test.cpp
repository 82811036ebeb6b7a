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

// A file that another handle has open for writing is held elsewhere; one
// open only for reading is not.
TEST_F(Win32FileSwap, HeldElsewhereSeesWriters) {
  MakeFile("live.tvn", "old bytes");
  const platform::FileHandle h = platform::FileOpen(root_ + "live.tvn", platform::OpenMode::Read);
  ASSERT_EQ(platform::IoResult(), 0);
  EXPECT_FALSE(platform::FileHeldElsewhere(h));
  const struct {
    DWORD access;
    bool held;
  } cases[] = {{GENERIC_READ, false}, {GENERIC_WRITE, true}, {GENERIC_READ | GENERIC_WRITE, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.access);
    const HANDLE other =
        ::CreateFileW(W(root_ + "live.tvn").c_str(), c.access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(platform::FileHeldElsewhere(h), c.held);
    ::CloseHandle(other);
  }
  EXPECT_FALSE(platform::FileHeldElsewhere(h));
  platform::FileClose(h);
  EXPECT_EQ(platform::IoResult(), 0);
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

  const platform::FileHandle h = platform::FileCreateNew(root_ + "live.tmp");
  ASSERT_EQ(platform::IoResult(), 0);
  platform::FileCopyPermissions(root_ + "live.tvn", h);
  EXPECT_EQ(platform::IoResult(), 0);
  platform::FileClose(h);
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
    const platform::FileHandle h = platform::FileCreateNew(root_ + "live.tmp");
    platform::FileWrite(h, "new bytes", 9);
    platform::FileCopyPermissions(root_ + "live.tvn", h);
    platform::FileClose(h);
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

}  // namespace

#endif  // _WIN32
