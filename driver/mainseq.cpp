#include "driver/mainseq.h"

#include <algorithm>
#include <array>

#include "base/paths.h"
#include "base/strutil.h"
#include "diag/log.h"
#include "driver/dialogue.h"
#include "driver/screen_need.h"
#include "driver/state.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/system.h"
#include "tui/screen.h"
#include "tui/settings.h"

#ifndef TOLUPD_VERSION
#define TOLUPD_VERSION "0"
#endif

namespace driver {

namespace {

// The names under which "setup.tvn" is looked for in a directory: as
// written, in capitals and in small letters (the last is the first again).
constexpr std::array<std::string_view, 2> kSetupNames = {"setup.tvn", "SETUP.TVN"};

// The screen header's texts.
constexpr std::string_view kHeaderLine1 = " UPDATE TOLVEN version 4.33 to version ";
constexpr std::string_view kHeaderLine2 =
    " Part of TOLVEN. (C) The TOLVEN authors, all rights reserved.";

// The frame characters of the header (code page 437).
constexpr uint8_t kShade = 0xB1;
constexpr uint8_t kDoubleHorizontal = 0xCD;
constexpr uint8_t kVertical = 0xB3;

constexpr std::string_view kUsage =
    "Usage: tolupd [/FORCE DIR | -SFI]\n"
    "       tolupd --check [--json] [DIR]\n"
    "       tolupd --convert [--json] [DIR]\n"
    "       tolupd --dump [--old | --new] FILE\n"
    "       tolupd --undo [--dry-run] [--json] [DIR]\n"
    "       tolupd -h | --help | --version\n"
    "\n"
    "Brings the TOLVEN configuration files MGICFILE.TVN, hatch.tvn, fareas.tvn,\n"
    "grpfile.tvn and nodefile.tvn from the layouts of versions 4.33, 5.x and 6.x\n"
    "to those of version 6.01. Each converted file is first moved to a backup\n"
    "name (.bak, or .ba1 to .ba9).\n"
    "\n"
    "  (none)      interactive; the files are looked for in $TOLVEN\n"
    "  -SFI        interactive, output follows the cursor\n"
    "  /FORCE DIR  batch mode: all five files in DIR, in a set order\n"
    "  --check [DIR]\n"
    "              dry run: one line per file with what a conversion would do;\n"
    "              changes nothing\n"
    "  --convert [DIR]\n"
    "              converts the five files as /FORCE does, without questions or\n"
    "              boxes: one line per file on standard output\n"
    "  --dump FILE every record of FILE field by field, in the layout its name\n"
    "              and size tell; --old or --new forces one\n"
    "  --undo [DIR]\n"
    "              puts back, for each converted file, the backup it was made\n"
    "              from; --dry-run only says what it would do\n"
    "  --json      with --check, --convert, --undo: one JSON object per file\n"
    "              (JSON Lines) instead of the line; see tolupd(1)\n"
    "  -h, --help  this text\n"
    "  --version   version and build\n"
    "\n"
    "DIR is put in front of the file names as it is; a DIR that names a\n"
    "directory gets a separator if it has none. Without DIR, --check, --convert\n"
    "and --undo use $TOLVEN, as the interactive mode does. $TOLVEN is used as\n"
    "given, with a separator added if it has none: the one the value uses (its\n"
    "last / or \\), else the system's own. Options take a value as --opt VALUE\n"
    "or --opt=VALUE; -- ends the options.\n"
    "\n"
    "When the interactive or batch program ends, one line per file it looked\n"
    "at goes to standard error: what was done with it. In every line on\n"
    "standard output or error, a byte of a name that a terminal would act on\n"
    "(a control character, a byte of no UTF-8) is shown as \\xHH.\n"
    "\n"
    "Exit status:\n"
    "  interactive, /FORCE: 0 normal end; 2 the directory is too long or the\n"
    "    terminal too small; 217 a file operation failed during a conversion\n"
    "    (the directory is left as it was before that file); 254 fatal error\n"
    "  --check: 0 nothing stands in the way; 1 a file is corrupt, held, may not\n"
    "    be replaced or has no free backup name, or none of the five is there\n"
    "  --dump: 0; 1 the file is refused or cannot be read\n"
    "  --convert: 0 every file that is there is in the new layout now; 1 a file\n"
    "    was left as it was, or none of the five is there; 217 and the signal's\n"
    "    status as /FORCE\n"
    "  --undo: 0 every file restored or nothing to undo; 1 a file refused, or\n"
    "    none of the five is there\n"
    "  every option: 2 usage error (also a DIR that is not a directory);\n"
    "    1 standard output cannot be written\n"
    "See tolupd(1).\n";

// HasSetupFile(): true when dir holds "setup.tvn" under one of its names.
bool HasSetupFile(const std::string& dir) {
  constexpr uint8_t kOrdinary = platform::attr::kReadOnly | platform::attr::kHidden |
                                platform::attr::kSysFile | platform::attr::kArchive;
  for (std::string_view name : kSetupNames) {
    platform::DropIoResult();
    const bool found = platform::FindFile(dir + std::string(name), kOrdinary).has_value();
    platform::DropIoResult();
    if (found) return true;
  }
  return false;
}

// The header's frame rows on top and the rule and status line at the
// bottom; the texts start in this column of the frame.
constexpr int kHeaderRows = 4;
constexpr int kBottomRows = 2;
constexpr int kHeaderTextColumn = 3;

// Writes the header rows and the bottom rows in absolute screen positions.
void DrawHeaderRows(uint8_t frameAttr, uint8_t lineAttr) {
  const platform::Console& con = platform::TheConsole();
  const int w = con.Width();
  const int h = con.Height();
  const auto width = static_cast<uint8_t>(w);
  const std::string rule = platform::Replicate(kDoubleHorizontal, w - 2);
  const std::string blanks = platform::Replicate(' ', w - 2);
  const auto c = [](uint8_t b) { return std::string(1, static_cast<char>(b)); };
  tui::PutText(1, 1, frameAttr, 0, c(0xD5) + rule + c(0xB8));
  for (int row = 2; row < kHeaderRows; ++row)
    tui::PutText(1, static_cast<uint8_t>(row), frameAttr, 0, c(kVertical) + blanks + c(kVertical));
  tui::PutText(1, kHeaderRows, frameAttr, 0, c(0xD4) + rule + c(0xBE));
  tui::PutText(1, static_cast<uint8_t>(h - kBottomRows + 1), lineAttr, 0,
               platform::Replicate(kDoubleHorizontal, w));
  tui::PutText(1, static_cast<uint8_t>(h), lineAttr, width, "");
}

// DrawBackground(): the shaded screen with its header, at the screen's
// present size.
void DrawBackground() {
  tui::FillScreen(kShade, 0x07);
  DrawScreenHeader();
}

}  // namespace

std::string FitDir(std::string_view dir, size_t capacity) {
  std::string out(dir.substr(0, capacity));
  if (out.empty() || platform::EndsWithSeparator(out)) return out;
  if (out.size() >= capacity) out.pop_back();
  return platform::AddTrailingChar(out, '\\');
}

std::string ProgramDir(std::string_view path) {
  return platform::DirectoryPart(path);
}

std::string LocateSetupDir() {
  std::string current = FitDir(platform::GetCurrentDir(), kSetupDirCapacity);
  if (HasSetupFile(current)) return current;
  std::string program = FitDir(ProgramDir(platform::ProgramPath()), kSetupDirCapacity);
  if (HasSetupFile(program)) return program;
  const auto env = platform::GetEnv("TOLVEN");
  if (env && !env->empty()) return FitDir(*env, kSetupDirCapacity);
  return program;
}

bool IsDirectory(const std::string& name) {
  const uint8_t attributes = platform::GetFileAttr(name);
  return platform::IoResult() == 0 && (attributes & platform::attr::kDirectory) != 0;
}

// The configuration directory of interactive mode: $TOLVEN with a trailing
// separator, the one the value uses (else the system's own), as /FORCE
// gives its directory one. Where names ignore case it is upper-cased, as it
// always was; elsewhere it is used as given, since cfg/ and CFG/ are two
// directories.
std::optional<std::string> InteractiveConfigDir() {
  const auto env = platform::GetEnv("TOLVEN");
  if (!env || env->empty()) return std::string();
  std::string dir = platform::NamesIgnoreCase() ? platform::UpperText(*env) : *env;
  dir = platform::WithSeparatorItUses(dir);
  if (dir.size() > kConfigDirCapacity) return std::nullopt;
  return dir;
}

// The configuration directory of batch mode: the second parameter, given a
// separator when it names a directory without one.
std::optional<std::string> BatchConfigDir(std::span<const std::string> params) {
  if (params.size() < 2) return std::string();
  std::string dir = params[1];
  if (IsDirectory(dir)) dir = platform::WithSeparatorItUses(dir);
  if (dir.size() > kConfigDirCapacity) return std::nullopt;
  return dir;
}

void DrawScreenHeader() {
  // The header sits on the real screen's top rows.
  const tui::ScopedCentring onTheScreen(tui::ScopedCentring::kBoth);
  const bool color = tui::Layout().IsColor;
  DrawHeaderRows(color ? 0x71 : 0x70, color ? 0x01 : 0x07);
  tui::PutText(kHeaderTextColumn, 2, 0x70, 0,
               std::string(kHeaderLine1) + std::string(kUpgradeVersion));
  tui::PutText(kHeaderTextColumn, 3, 0x70, 0, kHeaderLine2);
}

int ScreenHeaderRows() {
  return kHeaderRows;
}

int ScreenBottomRows() {
  return kBottomRows;
}

platform::ScreenSize ScreenHeaderNeed() {
  // The longer text, from its column to the frame's right edge after it.
  const size_t text = std::max(kHeaderLine1.size() + kUpgradeVersion.size(), kHeaderLine2.size());
  return {static_cast<int>(text) + kHeaderTextColumn, kHeaderRows + kBottomRows};
}

void SetColourScheme() {
  if (tui::Layout().IsColor) {
    tui::SetInputColors(0x21, 0x03);
    tui::SetWindowColors(0x0B, 0x01, 0x1E, 0x71, 0x07, 0x03, 0x07, 0x0E);
    tui::SetBoxColors(0x70, 0x1E, 0x10, 0x70);
  } else {
    tui::SetWindowColors(0x0F, 0x07, 0x0F, 0x70, 0x07, 0x0F, 0x07, 0x0F);
    tui::SetBoxColors(0x70, 0x0F, 0x07, 0x70);
  }
}

std::string UsageText() {
  return std::string(kUsage);
}

std::string VersionText() {
  return "tolupd " + std::string(kUpgradeVersion) +
         " (build " TOLUPD_VERSION ", " __DATE__ " " __TIME__ ")\n";
}

std::optional<std::string> InformationText(std::span<const std::string> params) {
  if (params.empty()) return std::nullopt;
  if (params[0] == "--help") return UsageText();
  if (params[0] == "--version") return VersionText();
  return std::nullopt;
}

std::string DirTooLongText(bool fromTolven) {
  return std::string(fromTolven ? "the directory in TOLVEN" : "the directory given") +
         " is longer than " + std::to_string(kConfigDirCapacity) + " characters; nothing was done";
}

int MainSequence(std::span<const std::string> params, const MainOptions& options) {
  const std::string param1 = params.empty() ? std::string() : params[0];
  DriverState& state = State();
  state.BatchMode = param1 == "/FORCE";
  // A directory name that does not fit is refused before anything is
  // touched: cut, it would name another directory.
  const auto configDir = state.BatchMode ? BatchConfigDir(params) : InteractiveConfigDir();
  if (!configDir) {
    platform::WriteStdErr("tolupd: " + DirTooLongText(!state.BatchMode) + "\n");
    return kConfigDirTooLong;
  }

  // A screen too small to show the dialogue whole is refused before
  // anything is touched; output that is not drawn has no size to check.
  bool drawn = false;  // the run draws on a terminal
  if (options.OwnConsole) {
    if (const auto size = platform::DrawnScreenSize()) {
      drawn = true;
      const platform::ScreenSize need = RequiredScreen();
      if (size->Width < need.Width || size->Height < need.Height) {
        const auto x = [](int a, int b) { return std::to_string(a) + "x" + std::to_string(b); };
        platform::WriteStdErr("tolupd: the terminal is " + x(size->Width, size->Height) +
                              "; it needs at least " + x(need.Width, need.Height) + "\n");
        return kTerminalTooSmall;
      }
    }
  }

  if (options.OwnConsole) platform::StartConsole();
  tui::InitToolkit();
  diag::SetSetupDir(LocateSetupDir());
  if (platform::UpperText(param1) == "-SFI") tui::SetCursorFollowOutput(true);

  if (options.OwnConsole) {
    // The screens are laid out again at any size they fit; an end the
    // program did not prepare keeps the header.
    platform::ConsoleDevice& device = platform::TheConsole().Device();
    const platform::ScreenSize need = RequiredScreen();
    device.SetMinimumSize(need.Width, need.Height);
    device.SetKeptRows(state.BatchMode ? 0 : kHeaderRows);
  }
  if (!state.BatchMode) {
    tui::CursorOff();
    platform::TheConsole().ClrScr();
    DrawBackground();
    tui::SetBackdrop(DrawBackground);
  }
  SetColourScheme();
  state.ConfigDir = *configDir;

  RunUpgradeDialogue();

  // The terminal is given back with the working area cleared and the
  // cursor at its top, where the record of the run goes: below the header
  // in interactive mode; in batch mode, which has none, the whole screen
  // (its status line would still say a file is being converted). A piped
  // run's transcript stays as it was.
  if (!state.BatchMode || drawn) {
    platform::Console& con = platform::TheConsole();
    const int top = state.BatchMode ? 1 : 5;
    tui::CursorOn();
    con.SetWindow(1, top, con.Width(), con.Height());
    con.SetTextAttr(0x07);
    con.ClrScr();
    con.GotoXY(1, top);
  }
  if (options.OwnConsole) platform::StopConsole();
  return 0;
}

}  // namespace driver
