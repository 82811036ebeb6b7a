// Test helper of the Windows check (.ci/windows.sh): another program that
// holds a file open, as an editor, a viewer or a virus scanner would.
//
//   tolupd_holder FILE SHARING STOPFILE [--when-size TRIGGER BYTES] [--ms N]
//                 [--attributes | --map | --lock shared|exclusive]
//
// SHARING is what the holder lets others do: any of "r" (read), "w"
// (write) and "d" (delete), as "r", "rw", "rd", "rwd", or "none". The
// holder opens FILE for reading, writes "held SIZE" (the size of the file
// it holds) on standard output and keeps it open until STOPFILE exists, or
// for N milliseconds. With --when-size it first waits until the file
// TRIGGER (which may hold the wildcards * and ?: the first file that
// matches) has BYTES bytes (the new file of a conversion written to its
// end) and then takes FILE at once. It never waits longer than two minutes
// for anything. How it holds the file:
//   --attributes  opened for its attributes only (as a file manager or a
//                 backup agent reads times and sizes)
//   --map         a view of the whole file mapped for reading, the file's
//                 handle and the mapping's closed (only the view is left)
//   --lock K      the whole file locked, shared or exclusive (record locking)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr ULONGLONG kLongestMs = 120000;

std::wstring Wide(const char* s) {
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring out(n > 0 ? n - 1 : 0, L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, s, -1, out.data(), n);
  return out;
}

bool Exists(const std::wstring& name) {
  return ::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// SizeOf(): the size of the file `pattern` names (the first match of its
// wildcards), -1 when there is none.
long long SizeOf(const std::wstring& pattern) {
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return -1;
  ::FindClose(search);
  const size_t cut = pattern.find_last_of(L"\\/");
  const std::wstring name =
      (cut == std::wstring::npos ? std::wstring() : pattern.substr(0, cut + 1)) + found.cFileName;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: tolupd_holder FILE r|rw|rd|rwd|none STOPFILE [--when-size F N] [--ms N]"
                 " [--attributes | --map | --lock shared|exclusive]\n");
    return 2;
  }
  const std::wstring file = Wide(argv[1]);
  const std::string sharing = argv[2];
  const std::wstring stop = Wide(argv[3]);
  DWORD share = 0;
  if (sharing.find('r') != std::string::npos) share |= FILE_SHARE_READ;
  if (sharing.find('w') != std::string::npos) share |= FILE_SHARE_WRITE;
  if (sharing.find('d') != std::string::npos) share |= FILE_SHARE_DELETE;
  std::wstring trigger;
  long long triggerSize = -1;
  ULONGLONG holdMs = kLongestMs;
  DWORD access = GENERIC_READ;
  bool map = false;
  std::string lock;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--when-size") == 0 && i + 2 < argc) {
      trigger = Wide(argv[i + 1]);
      triggerSize = std::atoll(argv[i + 2]);
      i += 2;
    } else if (std::strcmp(argv[i], "--ms") == 0 && i + 1 < argc) {
      holdMs = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--attributes") == 0) {
      access = FILE_READ_ATTRIBUTES;
    } else if (std::strcmp(argv[i], "--map") == 0) {
      map = true;
    } else if (std::strcmp(argv[i], "--lock") == 0 && i + 1 < argc) {
      lock = argv[++i];
    }
  }
  const ULONGLONG start = ::GetTickCount64();
  if (!trigger.empty()) {
    while (SizeOf(trigger) != triggerSize) {
      if (::GetTickCount64() - start > kLongestMs) {
        std::fprintf(stderr, "tolupd_holder: the trigger never came\n");
        return 1;
      }
    }
  }
  HANDLE h = INVALID_HANDLE_VALUE;
  while ((h = ::CreateFileW(file.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) ==
         INVALID_HANDLE_VALUE) {
    if (::GetTickCount64() - start > kLongestMs) {
      std::fprintf(stderr, "tolupd_holder: cannot open the file (error %lu)\n", ::GetLastError());
      return 1;
    }
  }
  LARGE_INTEGER size{};
  ::GetFileSizeEx(h, &size);
  const void* view = nullptr;
  if (map) {
    const HANDLE mapping = ::CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
    view = mapping ? ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (mapping) ::CloseHandle(mapping);
    ::CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
    if (!view) {
      std::fprintf(stderr, "tolupd_holder: cannot map the file (error %lu)\n", ::GetLastError());
      return 1;
    }
  }
  OVERLAPPED whole{};
  if (!lock.empty() && !::LockFileEx(h, lock == "exclusive" ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0,
                                     MAXDWORD, MAXDWORD, &whole)) {
    std::fprintf(stderr, "tolupd_holder: cannot lock the file (error %lu)\n", ::GetLastError());
    return 1;
  }
  std::printf("held %lld\n", static_cast<long long>(size.QuadPart));
  std::fflush(stdout);
  const ULONGLONG held = ::GetTickCount64();
  while (!Exists(stop) && ::GetTickCount64() - held < holdMs) ::Sleep(10);
  if (view) ::UnmapViewOfFile(view);
  if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  return 0;
}
