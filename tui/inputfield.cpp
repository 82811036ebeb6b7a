#include "tui/inputfield.h"

#include <algorithm>

#include "base/keys.h"
#include "base/paths.h"
#include "base/run_errors.h"
#include "base/strutil.h"
#include "platform/io_result.h"
#include "tui/editline.h"
#include "tui/msgbox.h"
#include "tui/screen.h"
#include "tui/settings.h"

namespace tui {

namespace {

// A directory value of this length or more gets no trailing backslash.
constexpr size_t kDirectorySlashLimit = 60;

// A drive root: a letter A to Z, a colon and a backslash.
bool IsDriveRoot(std::string_view v) {
  return v.size() == 3 && v[0] >= 'A' && v[0] <= 'Z' && v[1] == ':' && v[2] == '\\';
}

// The drive letter's free-space query succeeds. The first character counts
// as the drive letter whatever it is (its code minus 64 is the drive number,
// A is 1); numbers outside 1 to 26 name no drive. The query goes to the
// drive's root, which on POSIX (where drive letters are dropped) is the root
// of the one file system.
bool DriveValid(char first) {
  const int drive = static_cast<uint8_t>(first) - 64;
  if (drive < 1 || drive > 26) return false;
  const std::string root = std::string(1, first) + ":\\";
  const int64_t free = platform::DiskFree(root);
  const int err = platform::IoResult();
  return err == 0 && free >= 0;
}

// Creates `path` and every missing parent; false when a level could not be
// made.
bool MakeDirectories(std::string path) {
  while (!path.empty() && platform::IsPathSeparator(path.back()) && !IsDriveRoot(path) &&
         path.size() > 1)
    path.pop_back();
  if (path.empty()) return false;
  // Levels end before each separator and at the end of the path; a leading
  // separator and a drive prefix are not levels of their own.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && !platform::IsPathSeparator(path[i])) continue;
    const std::string level = path.substr(0, i);
    if (level.size() == 2 && level[1] == ':') continue;
    if (platform::IsPathSeparator(level.back())) continue;  // a doubled separator
    DirectorySearch s = SearchFirst(level, platform::attr::kDirectory);
    const bool exists = s.found;
    CloseSearch(s);
    if (exists) continue;
    platform::MakeDir(level);
    if (platform::IoResult() != 0) return false;
  }
  DirectorySearch s = SearchFirst(path, platform::attr::kDirectory);
  const bool made = s.found && (s.entry.attr & platform::attr::kDirectory);
  CloseSearch(s);
  return made;
}

// Runs a box with key set {Enter, Esc}, the given lines and one button.
void RunLinesBox(const std::vector<std::string>& lines, std::string_view button) {
  MessageBox box;
  BoxInit(box, MakeCharSet({keys::kEnter, keys::kEsc}));
  for (const auto& l : lines) BoxAddLine(box, l);
  BoxAddButton(box, button);
  BoxRun(box);
  BoxDone(box);
}

}  // namespace

DirectorySearch SearchFirst(std::string_view name, uint8_t mask) {
  DirectorySearch s;
  const auto found = platform::FindFile(name, mask);
  s.error = platform::IoResult();
  if (found && s.error == 0) {
    s.entry = *found;
    s.found = true;
    // Hidden, system and volume-label entries do not count as found unless
    // the mask asks for them.
    const uint8_t hiddenKinds =
        platform::attr::kHidden | platform::attr::kSysFile | platform::attr::kVolumeId;
    if (s.entry.attr & hiddenKinds & ~mask) {
      s.found = false;
      s.error = platform::run_error::kNoMoreFiles;
    }
  } else if (s.error == 0) {
    s.error = platform::run_error::kNoMoreFiles;
  }
  return s;
}

void CloseSearch(DirectorySearch& search) {
  search = DirectorySearch{};
}

void FieldInit(InputField& field, std::string_view value, uint8_t col, uint8_t row, uint8_t maxLen,
               std::string_view picture) {
  field = InputField{};
  field.Col = col;
  field.Row = row;
  field.ExitKeys =
      FlushKeyboard()
          ? MakeCharSet({edit_key::kEnter, edit_key::kF10, edit_key::kF9, edit_key::kEsc})
          : MakeCharSet({edit_key::kEnter, edit_key::kEsc});
  field.Value = platform::Cap255(value);
  field.MaxLen = maxLen;
  // One column more than the value can fill; a maximum of 255 keeps 255
  // rather than wrapping to 0 (which would mean no field at all).
  field.Width = maxLen < 255 ? static_cast<uint8_t>(maxLen + 1) : 255;
  field.Picture = platform::Cap255(picture);
}

void FieldRun(InputField& field) {
  if (field.Skip) return;
  std::string v = field.Value;
  if (field.Picture.empty()) field.Picture.assign(field.MaxLen, field.IsDirectory ? 'A' : 'X');
  EditLine(v, field.MaxLen, field.Width, field.Col, field.Row, field.ExitKeys, field.ExitKey,
           field.Picture);
  if (field.ExitKey != edit_key::kEsc && field.ExitKey != edit_key::kF9) field.Value = v;

  std::string& value = field.Value;
  if (field.IsDirectory && !value.empty()) {
    if (FlushKeyboard()) DiscardKeys();
    if (value.size() > 1 && value.back() == '\\' && !IsDriveRoot(value)) value.pop_back();
    bool exists = false;
    if (!value.empty()) {
      DirectorySearch s = SearchFirst(value, platform::attr::kDirectory);
      exists = s.found;
      const int error = s.error;
      CloseSearch(s);
      if (!exists && value.back() == '\\' && error == platform::run_error::kNoMoreFiles)
        exists = true;
    }
    if (!exists) {
      // A name from the root of the current drive ("/" counts like "\") has
      // no drive to check.
      if (!platform::IsPathSeparator(value[0]) && !DriveValid(value[0]))
        ShowOkBox("Invalid drive");
      else
        AskCreateDir(field);
    }
    if (value.size() < kDirectorySlashLimit && !platform::IsPathSeparator(value.back()))
      value += '\\';
  } else if (field.SortChars) {
    bool present[256] = {};
    for (char c : value) present[static_cast<uint8_t>(c)] = true;
    std::string sorted;
    for (int c = 1; c <= 255; ++c)
      if (present[c]) sorted += static_cast<char>(c);
    value = sorted;
  }
  if (field.MustExist && !value.empty() && !FileFound(value)) ShowWarning("Unable to find file!");
  PutText(field.Col, field.Row, WindowColor(6), field.Width, value);
}

bool FileFound(std::string_view name) {
  const platform::FileHandle h = platform::FileOpen(name, platform::OpenMode::ReadWrite);
  if (platform::IoResult() != 0 || h == platform::kNoFile) return false;
  platform::FileClose(h);
  platform::DropIoResult();
  return true;
}

void AskCreateDir(InputField& field) {
  MessageBox box;
  BoxInit(box, MakeCharSet({'Y', 'N'}));
  BoxAddLine(box, "Create directory?");
  BoxAddButton(box, "Yes");
  BoxAddButton(box, "No ");
  const uint8_t answer = BoxRun(box);
  BoxDone(box);
  if (answer != 'Y') return;
  if (MakeDirectories(field.Value)) return;
  BoxInit(box, MakeCharSet({keys::kEnter, keys::kEsc}));
  BoxAddLine(box, "Error creating directory");
  BoxAddButton(box, "Ok");
  BoxRun(box);
  BoxDone(box);
}

void ShowOkBox(std::string_view text) {
  RunLinesBox({std::string(text)}, "Ok");
}

void ShowTextBox(std::string_view text) {
  std::vector<std::string> lines;
  if (!text.empty() && text[0] == '/') {
    lines.emplace_back(text.substr(1));
  } else {
    size_t slash;
    while ((slash = text.find('/')) != std::string_view::npos) {
      lines.emplace_back(text.substr(0, slash));
      text.remove_prefix(slash + 1);
    }
    lines.emplace_back(text);
  }
  RunLinesBox(lines, "Ok");
}

void ShowWarning(std::string_view text) {
  ShowTextBox("WARNING!//" + std::string(text));
}

}  // namespace tui
