#include "driver/dump.h"

#include <algorithm>
#include <vector>

#include "base/paths.h"
#include "base/quote.h"
#include "diag/errhandler.h"
#include "driver/convert.h"
#include "driver/verdict.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/system.h"

namespace driver {

namespace {

// Bytes read at a time, and output gathered before it is written.
constexpr size_t kReadChunk = 256 * 1024;
// A threshold, not a limit: the buffer is tested after each whole record, so it can pass this size
// by part of one record's text.
constexpr size_t kWriteChunk = 64 * 1024;

// Folds ASCII letters only; other bytes must match exactly.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// MatchesConversion(): the search name or one of the ten backup names.
bool MatchesConversion(const FileConversion& c, std::string_view name) {
  if (SameNameNoCase(name, c.SearchName)) return true;
  for (int i = 0; i < kBackupNames; ++i)
    if (SameNameNoCase(name, BackupNameAt(c, i))) return true;
  return false;
}

std::string RecordsText(int64_t n) {
  return std::to_string(n) + (n == 1 ? " record" : " records");
}

}  // namespace

// Only the last part of the path counts. A backup name leads to the same format as the live file,
// because the lookup goes through the conversion's SearchName. An unknown name gives null.
const formats::RecordFormat* FormatFromName(std::string_view path) {
  const std::string_view name = platform::LastPart(path);
  for (const FileConversion* c : FileConversions()) {
    if (!MatchesConversion(*c, name)) continue;
    for (const formats::RecordFormat& f : formats::AllRecordFormats())
      if (f.fileName == c->SearchName) return &f;
  }
  return nullptr;
}

// A forced side is never swapped for the other: if the size does not fit it, the result is empty.
// By size, new wins when both fit: with records of 100 and 120 bytes, a 600-byte file is taken as
// new. An empty file fits both, so it also counts as new.
std::optional<formats::LayoutSide> ChooseSide(const formats::RecordFormat& format, int64_t size,
                                              LayoutChoice choice) {
  const bool fitsNew = size % format.newSize == 0;
  const bool fitsOld = size % format.oldSize == 0;
  switch (choice) {
    case LayoutChoice::Old:
      if (fitsOld) return formats::LayoutSide::Old;
      break;
    case LayoutChoice::New:
      if (fitsNew) return formats::LayoutSide::New;
      break;
    case LayoutChoice::BySize:
      if (fitsNew) return formats::LayoutSide::New;
      if (fitsOld) return formats::LayoutSide::Old;
      break;
  }
  return std::nullopt;
}

int DumpFile(std::string_view path, LayoutChoice choice,
             const std::function<bool(std::string_view)>& write, std::string& error,
             const std::function<void(std::string_view)>& about) {
  const formats::RecordFormat* format = FormatFromName(path);
  if (!format) {
    error = std::string(path) +
            ": not a name of the files tolupd converts or of their backups, so its record "
            "layout is unknown";
    return 1;
  }
  platform::DropIoResult();
  const platform::FileHandle h = platform::FileOpen(path, platform::OpenMode::Read);
  if (const int r = platform::IoResult(); r != 0) {
    // The system's reason where it gives one, as the other options' lines do.
    const std::string why = platform::LastSystemErrorText();
    error = std::string(path) + ": cannot be opened: " +
            (why.empty() ? diag::RunErrorText(static_cast<uint16_t>(r)) : why);
    return 1;
  }
  // The handle is closed on every way out.
  struct Closer {
    platform::FileHandle h;
    ~Closer() {
      platform::DropIoResult();
      platform::FileClose(h);
      platform::DropIoResult();
    }
  } closer{h};

  const int64_t size = platform::FileSize(h);
  if (const int r = platform::IoResult(); r != 0) {
    error = std::string(path) +
            ": its size cannot be read: " + diag::RunErrorText(static_cast<uint16_t>(r));
    return 1;
  }
  const auto side = ChooseSide(*format, size, choice);
  const std::string sizes = "record size " + std::to_string(format->oldSize) + " (old) or " +
                            std::to_string(format->newSize) + " (new)";
  if (!side) {
    const char* what = choice == LayoutChoice::Old   ? "the old record size "
                       : choice == LayoutChoice::New ? "the new record size "
                                                     : nullptr;
    const uint32_t forced = choice == LayoutChoice::Old ? format->oldSize : format->newSize;
    error = std::string(path) + ": " + std::to_string(size) + " bytes is not a multiple of " +
            (what ? std::string(what) + std::to_string(forced)
                  : "the " + sizes + " of " + format->fileName) +
            "; it is truncated or not such a file";
    return 1;
  }
  const bool old = *side == formats::LayoutSide::Old;
  const uint32_t recSize = old ? format->oldSize : format->newSize;
  const int64_t records = size / recSize;
  if (about)
    about(std::string(format->fileName) + ", " + (old ? "old" : "new") + " layout (" +
          std::to_string(recSize) + "-byte records), " + RecordsText(records));

  const size_t perChunk = std::max<size_t>(1, kReadChunk / recSize);
  std::vector<uint8_t> buf(perChunk * recSize);
  std::string out;
  out.reserve(kWriteChunk * 2);
  int64_t done = 0;
  while (done < records) {
    const int64_t want = std::min<int64_t>(static_cast<int64_t>(perChunk), records - done);
    const int64_t got = platform::FileRead(h, buf.data(), want * recSize);
    if (const int r = platform::IoResult(); r != 0) {
      error = std::string(path) + ": read failed at record " + std::to_string(done + 1) + ": " +
              diag::RunErrorText(static_cast<uint16_t>(r));
      return 1;
    }
    if (got != want * recSize) {
      error = std::string(path) + ": the file became shorter while it was read (" +
              RecordsText(done + got / recSize) + " of " + std::to_string(records) + ")";
      return 1;
    }
    for (int64_t i = 0; i < want; ++i) {
      formats::AppendRecordDump(*format->layout, *side, static_cast<uint64_t>(done + i + 1),
                                buf.data() + i * recSize, out);
      if (out.size() >= kWriteChunk) {
        if (!write(out)) {
          error = "standard output cannot be written";
          return 1;
        }
        out.clear();
      }
    }
    done += want;
  }
  if (!out.empty() && !write(out)) {
    error = "standard output cannot be written";
    return 1;
  }
  return 0;
}

int RunDump(const std::string& path, LayoutChoice choice) {
  std::string error;
  const int status = DumpFile(
      path, choice, [](std::string_view text) { return platform::WriteStdOut(text); }, error,
      [&](std::string_view layout) {
        platform::WriteStdErr("tolupd: " + platform::QuoteName(path) + ": " + std::string(layout) +
                              "\n");
      });
  // A failed write is reported by the caller, with the system's reason.
  if (status != 0 && platform::StdOutFailure().empty())
    platform::WriteStdErr("tolupd: " + platform::QuoteName(error) + "\n");
  return status;
}

}  // namespace driver
