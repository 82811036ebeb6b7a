// The types that the file layer and its backends share: handles, open
// modes, attributes and the identity of a file.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using FileHandle = intptr_t;
inline constexpr FileHandle kNoFile = -1;

enum class OpenMode { Read, Write, ReadWrite };

// File attributes as the PC file system names them.
namespace attr {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSysFile = 0x04;
inline constexpr uint8_t kVolumeId = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
inline constexpr uint8_t kAnyFile = 0x3F;
}  // namespace attr

// FileId: which file an entry or an open handle is (device and file
// number on POSIX, volume and file index on Windows). `written` says when
// its bytes were last written (POSIX: the modification time in
// nanoseconds; Windows: the last write time; 0 where the backend does not
// tell); it is no part of the
// identity, which a file keeps when it is written.
struct FileId {
  uint64_t device = 0;
  uint64_t number = 0;
  uint64_t written = 0;
  bool operator==(const FileId& o) const { return device == o.device && number == o.number; }
};

// The owner of a file where the platform keeps none (or it cannot be read).
inline constexpr int64_t kNoOwner = -1;

// What a look at one entry sees: the entry itself (a symbolic link as the
// link) or the file a name leads to.
struct EntryLook {
  enum class Kind { File, Link, Directory, Other };
  std::string name;  // the name as found on disk (last component)
  FileId id;
  Kind kind = Kind::Other;
  int64_t size = 0;  // of a file; 0 for any other kind
  int64_t owner = kNoOwner;
};

struct FoundFile {
  std::string name;  // the name as found on disk (last component)
  FileId id;
  int64_t size = 0;
  uint8_t attr = 0;
};

}  // namespace platform
