// Helpers of the driver tests: temporary configuration directories, file
// contents, screen snapshots and the message boxes found in them.
#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "driver/convert.h"
#include "driver/state.h"
#include "formats/catalog.h"
#include "platform/console.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "support/scratch.h"
#include "tools/sample.h"
#include "tui/frame.h"
#include "tui/screen.h"
#include "tui/settings.h"

namespace drivertest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test_support::ReadBytes;
using test_support::WriteBytes;

// TempDir: a fresh directory under the system's temporary directory,
// removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tolupd-driver-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& Path() const { return path_; }
  // The directory as the driver's ConfigDir: with its trailing separator.
  std::string ConfigDir() const { return path_.string() + "/"; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Snapshot(): every entry of a directory with its bytes ("<dir>" for
// subdirectories), to compare a directory before and after.
inline std::map<std::string, Bytes> Snapshot(const fs::path& dir) {
  std::map<std::string, Bytes> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_directory())
      out[name] = Bytes{'<', 'd', 'i', 'r', '>'};
    else
      out[name] = ReadBytes(e.path());
  }
  return out;
}

// WithoutLeftLock(): a snapshot without the empty lock file that a run
// ended by a signal or killed while it held the directory's lock leaves
// behind (the next run takes it and removes it); a lock file with any
// bytes in it stays, so that shows.
inline std::map<std::string, Bytes> WithoutLeftLock(std::map<std::string, Bytes> snap) {
  const auto it = snap.find("tolupd.lck");
  if (it != snap.end() && it->second.empty()) snap.erase(it);
  return snap;
}

// RestoreDir(): puts a directory back to a snapshot (regular files only).
inline void RestoreDir(const TempDir& dir, const std::map<std::string, Bytes>& snap) {
  for (const auto& e : fs::directory_iterator(dir.Path())) fs::remove_all(e.path());
  for (const auto& [name, bytes] : snap) WriteBytes(dir / name, bytes);
}

inline std::vector<std::string> Names(const std::map<std::string, Bytes>& snap) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : snap) out.push_back(name);
  return out;
}

// The new file that a correct conversion writes for `old`: each record
// zero-filled and built by the descriptor's converter, in order.
inline Bytes ExpectedNewFile(const driver::FileConversion& c, const Bytes& old) {
  Bytes out;
  Bytes rec(c.NewSize);
  for (size_t pos = 0; pos + c.OldSize <= old.size(); pos += c.OldSize) {
    std::fill(rec.begin(), rec.end(), uint8_t{0});
    c.ConvertRecord(old.data() + pos, rec.data());
    out.insert(out.end(), rec.begin(), rec.end());
  }
  return out;
}

// Screen: one snapshot of the console as rows of UTF-8 text and attributes.
struct Screen {
  int Width = 0, Height = 0;
  std::vector<platform::Cell> Cells;

  platform::Cell At(int col, int row) const {
    return Cells[static_cast<size_t>(row - 1) * Width + (col - 1)];
  }
  uint8_t Char(int col, int row) const { return platform::CellChar(At(col, row)); }
  uint8_t Attr(int col, int row) const { return platform::CellAttr(At(col, row)); }
  // Row text in UTF-8, columns from..to (inclusive).
  std::string Text(int row, int from = 1, int to = 0) const {
    if (to == 0) to = Width;
    std::string s;
    for (int c = from; c <= to; ++c)
      platform::AppendUtf8(s, platform::kCp437ToUnicode[Char(c, row)]);
    return s;
  }
  // Row text with trailing blanks removed.
  std::string Trimmed(int row) const {
    std::string s = Text(row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

inline Screen CurrentScreen() {
  const platform::Console& con = platform::TheConsole();
  return Screen{con.Width(), con.Height(),
                std::vector<platform::Cell>(con.Cells(), con.Cells() + con.CellCount())};
}

inline std::vector<Screen> Waits(const platform::MemoryDevice& dev) {
  std::vector<Screen> out;
  for (const auto& cells : dev.waits) out.push_back(Screen{dev.Width(), dev.Height(), cells});
  return out;
}

inline std::string Trim(std::string s) {
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  s.erase(0, b);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// ShownBox: the message box on a screen, found by its frame in the box
// colour: its lines (trimmed) and its button texts.
struct ShownBox {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // the frame
  std::vector<std::string> Lines;
  std::vector<std::string> RawLines;  // untrimmed, the whole interior width
  std::vector<std::string> Buttons;
};

inline std::optional<ShownBox> FindBox(const Screen& s) {
  const tui::BoxCharSet& bc = tui::BoxChars();
  const uint8_t attr = tui::Colors().Box;
  for (int y1 = 1; y1 <= s.Height; ++y1) {
    for (int x1 = 1; x1 <= s.Width; ++x1) {
      if (s.Char(x1, y1) != bc.TopLeft || s.Attr(x1, y1) != attr) continue;
      int x2 = x1 + 1;
      while (x2 <= s.Width && s.Char(x2, y1) == bc.Horizontal) ++x2;
      if (x2 > s.Width || s.Char(x2, y1) != bc.TopRight) continue;
      int y2 = y1 + 1;
      while (y2 <= s.Height && s.Char(x1, y2) == bc.Vertical) ++y2;
      if (y2 > s.Height || s.Char(x1, y2) != bc.BottomLeft) continue;
      // Interior rows: a blank row, the lines, a blank row, the buttons and
      // their shadow row.
      std::vector<std::string> rows;
      for (int r = y1 + 1; r < y2; ++r) rows.push_back(s.Text(r, x1 + 1, x2 - 1));
      if (rows.size() < 4) return std::nullopt;
      ShownBox box;
      box.X1 = x1, box.Y1 = y1, box.X2 = x2, box.Y2 = y2;
      for (size_t i = 1; i + 3 < rows.size(); ++i) {
        box.Lines.push_back(Trim(rows[i]));
        box.RawLines.push_back(rows[i]);
      }
      // Buttons: stretches of the button row outside the box colour.
      const int br = y2 - 2;
      std::string cur;
      for (int c = x1 + 1; c < x2; ++c) {
        if (s.Attr(c, br) != attr) {
          cur += static_cast<char>(s.Char(c, br));
        } else if (!cur.empty()) {
          box.Buttons.push_back(Trim(cur));
          cur.clear();
        }
      }
      if (!cur.empty()) box.Buttons.push_back(Trim(cur));
      return box;
    }
  }
  return std::nullopt;
}

// The boxes shown at every key wait, in order (waits without a box are
// skipped).
inline std::vector<ShownBox> BoxesShown(const platform::MemoryDevice& dev) {
  std::vector<ShownBox> out;
  for (const Screen& s : Waits(dev))
    if (auto b = FindBox(s)) out.push_back(*b);
  return out;
}

// ShownBoxesText(): the lines of every box shown, one per line, a blank
// line after each box.
inline std::string ShownBoxesText(const platform::MemoryDevice& dev) {
  std::string text;
  for (const ShownBox& b : BoxesShown(dev)) {
    for (const std::string& l : b.Lines) text += l + "\n";
    text += "\n";
  }
  return text;
}

// A fresh in-memory console with the toolkit started and the driver's
// state at its start values; every wait is recorded.
inline platform::MemoryDevice& FreshConsole(int width = 80, int height = 25) {
  platform::MemoryDevice& dev = platform::UseMemoryConsole(width, height);
  dev.recordWaits = true;
  tui::InitToolkit();
  driver::ResetState();
  platform::IoResult();
  return dev;
}

// The five conversions with the kind of record file each converts, in the
// order of the interactive menu.
struct ConversionKind {
  formats::FileKind Kind;
  const driver::FileConversion* Conversion;
};
inline const ConversionKind kKinds[] = {
    {formats::FileKind::MgicFile, &driver::kMagicFilesConversion},
    {formats::FileKind::Hatch, &driver::kHatchConversion},
    {formats::FileKind::FArea, &driver::kFileAreasConversion},
    {formats::FileKind::Group, &driver::kGroupsConversion},
    {formats::FileKind::Node, &driver::kNodesConversion},
};

// OperationsOf(): the file operations that `body` performs, recorded.
inline std::vector<platform::FileOperation> OperationsOf(const std::function<void()>& body) {
  platform::RecordFileOperations(true);
  body();
  std::vector<platform::FileOperation> ops = platform::RecordedFileOperations();
  platform::RecordFileOperations(false);
  return ops;
}

// NthOperation(): the number (1 = the first of `ops`) of the k-th operation
// called `op` whose file name contains `file`; 0 when there is none.
inline int NthOperation(const std::vector<platform::FileOperation>& ops, std::string_view op,
                        int k = 1, std::string_view file = {}) {
  for (size_t i = 0; i < ops.size(); ++i)
    if (ops[i].op == op && ops[i].file.find(file) != std::string::npos && --k == 0)
      return static_cast<int>(i) + 1;
  return 0;
}

#ifndef _WIN32
// ChildHolder: another process that holds something (a file open, a lock)
// until the holder goes or Release() is called: `take` runs in the child
// and says whether it holds; `letGo`, when given, runs there before it
// ends. Its end is waited for; it also ends by itself after a minute.
class ChildHolder {
 public:
  explicit ChildHolder(const std::function<bool()>& take, const std::function<void()>& letGo = {}) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      ::alarm(60);
      const char c = take() ? 'y' : 'n';
      if (::write(ready[1], &c, 1) != 1) ::_exit(1);
      char got;
      while (::read(release[0], &got, 1) > 0) {
      }
      if (letGo) letGo();
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char c = 0;
    holds_ = ::read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
  }
  ~ChildHolder() { Release(); }
  ChildHolder(const ChildHolder&) = delete;
  ChildHolder& operator=(const ChildHolder&) = delete;
  bool Holds() const { return holds_; }
  void Release() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holds_ = false;
};

// RunInChild(): runs fn in a forked child and returns its exit status
// (the exit code, or 1000 + the signal that ended it).
inline int RunInChild(const std::function<void()>& fn) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    fn();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return -1;
}
#endif

}  // namespace drivertest
