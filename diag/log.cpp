/*
 * Echoes each message on the console and, when its log is open and the mask allows, writes it to a
 * text file behind a stamp. LogWrite picks the log, opens the area-manager log through OpenLog on
 * first need, then echoes, filters, stamps and flushes. All calls share one process-wide state:
 * the log name and setup directory must be set before that first open, while LogStyle and LogMask
 * are read afresh for each message. The log's file work runs with the caller's pending I/O result
 * set aside.
 */
#include "diag/log.h"

#include <array>

#include "base/run_errors.h"
#include "base/strutil.h"
#include "platform/checked_io.h"
#include "platform/console.h"
#include "platform/io_result.h"
#include "viewer/textpos.h"

namespace diag {

namespace {

// The version and build shown in the area-manager log's opening banner.
constexpr int kVersionMajor = 6;
constexpr int kVersionMinor = 1;
constexpr int kVersionBuild = 7;
constexpr const char* kRevisionTag = "-20ec2bd";
constexpr const char* kBuildStamp = "2026/03/17 11:53:34";

constexpr size_t kSetupDirMax = 79;

constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

struct LogState {
  LogSettings settings;
  Log main;
  Log areaMgr;
  // Kept apart from areaMgr.open, which is false both before the first try and after a failed one.
  bool areaMgrTried = false;
  std::string setupDir;
};

LogState& State() {
  static LogState state;
  return state;
}

std::string Two(int v) {
  return platform::TwoDigits(static_cast<uint16_t>(v < 0 ? 0 : v));
}
std::string Mon(const platform::DateTime& t) {
  return t.month >= 1 && t.month <= 12 ? kMonthNames[static_cast<size_t>(t.month - 1)] : "???";
}
std::string Ddd(const platform::DateTime& t) {
  return t.weekday >= 0 && t.weekday <= 6 ? kDayNames[static_cast<size_t>(t.weekday)] : "???";
}
// The remainder keeps the sign of the year, so 100 is added before the second one: 2026 gives
// "26", -1 gives "99".
std::string YY(const platform::DateTime& t) {
  return Two(((t.year % 100) + 100) % 100);
}
// "MM/DD/YY", "DD-Mon", "DD-Mon-YY", "hh:mm", "hh:mm:ss".
std::string UsDate(const platform::DateTime& t) {
  return Two(t.month) + "/" + Two(t.day) + "/" + YY(t);
}
std::string DayMon(const platform::DateTime& t) {
  return Two(t.day) + "-" + Mon(t);
}
std::string HourMin(const platform::DateTime& t) {
  return Two(t.hour) + ":" + Two(t.minute);
}
std::string HourMinSec(const platform::DateTime& t) {
  return HourMin(t) + ":" + Two(t.second);
}

// A colon counts too, so "C:x.log" does not get the setup directory in front.
bool HasDirectoryPart(std::string_view name) {
  return name.find_first_of("\\/:") != std::string_view::npos;
}

// PendingResult: takes a caller's pending I/O result out of the way while
// the log does its own file work, and puts it back afterwards, so a message
// written between a failing operation and its check neither loses that
// result nor is mistaken for it.
class PendingResult {
 public:
  PendingResult() : code_(platform::IoResult()) {
    if (code_ != 0) file_ = platform::IoResultFile();
  }
  // A result the log's own work left pending wins; the saved one is put back only into an empty
  // slot.
  ~PendingResult() {
    if (code_ != 0 && !platform::IoPending()) platform::SetIoResult(code_, file_);
  }
  PendingResult(const PendingResult&) = delete;
  PendingResult& operator=(const PendingResult&) = delete;

 private:
  int code_;
  std::string file_;
};

}  // namespace

const LogSettings& GetLogSettings() {
  return State().settings;
}
// A name set after the area-manager log was tried is stored, but LogWrite opens nothing under it
// until StartLogModule clears the flag.
void SetLogSettings(const LogSettings& settings) {
  State().settings = settings;
  State().settings.AreaMgrLogName = platform::Cap255(settings.AreaMgrLogName);
}

Log& MainLog() {
  return State().main;
}
Log& AreaMgrLog() {
  return State().areaMgr;
}
bool AreaMgrLogTried() {
  return State().areaMgrTried;
}

const std::string& SetupDir() {
  return State().setupDir;
}
void SetSetupDir(std::string_view dir) {
  State().setupDir = std::string(dir.substr(0, kSetupDirMax));
}

void StartLogModule() {
  // Must come first: the fresh Log objects below reset the open flags by which CloseLogFiles finds
  // what to close.
  CloseLogFiles();
  State().main = Log{};
  State().areaMgr = Log{};
  State().areaMgrTried = false;
}

std::string AreaMgrBannerHeader() {
  return "TOLVEN AreaMgr " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
         "." + std::to_string(kVersionBuild) + kRevisionTag + " " + kBuildStamp;
}

// Styles 1 to 3 ignore the mark. For 17 March 2026, 11:53:34 and mark '!', style 3 gives
// "17-Mar-26 11:53  " and the default "! 11:53:34  ".
std::string LineStamp(uint8_t style, char mark, const platform::DateTime& t) {
  const std::string c(1, mark);
  switch (style) {
    case 1:
      return UsDate(t) + " " + HourMin(t) + "  ";
    case 2:
      return "> " + DayMon(t) + " " + HourMinSec(t) + " TOLVEN ";
    case 3:
      return DayMon(t) + "-" + YY(t) + " " + HourMin(t) + "  ";
    case 4:
    case 5:
      return c + " " + Two(t.day) + " " + Mon(t) + " " + HourMinSec(t) + " " +
             (style == 4 ? "TLVN " : "TOLVEN ");
    case 6:
      return "      " + c + " ";
    default:
      return c + " " + HourMinSec(t) + "  ";
  }
}

// An empty first string becomes a blank line that sets this run apart from older text in an
// appended file; styles 3 and 6 draw a rule instead.
std::vector<std::string> BannerLines(uint8_t style, std::string_view header,
                                     const platform::DateTime& t) {
  const std::string h(header);
  switch (style) {
    case 1:
      return {UsDate(t) + " " + HourMin(t) + "  " + h};
    case 2:
      return {"", "> " + DayMon(t) + " " + HourMinSec(t) + " " + h};
    case 3: {
      const std::string stamp = DayMon(t) + "-" + YY(t) + " " + HourMin(t) + "  ";
      return {stamp + std::string(50, '*'), stamp + h};
    }
    case 4:
    case 5:
      return {"", "+ " + Two(t.day) + " " + Mon(t) + " " + HourMinSec(t) + " " +
                      (style == 4 ? "TLVN " : "TOLVEN ") + h};
    case 6:
      return {std::string(79, '-'), HourMin(t) + " " + h + ", " + UsDate(t)};
    default:
      return {"",
              "----------  " + Ddd(t) + " " + Two(t.day) + " " + Mon(t) + " " + YY(t) + ", " + h};
  }
}

// With LOGS set to "D:\T", "%LOGS%\a.log" becomes "D:\T\a.log". The inserted value is not searched
// for further % pairs, and a single % stays as it is.
std::string ExpandLogName(std::string_view name) {
  std::string out = platform::Cap255(name);
  const size_t open = out.find('%');
  if (open != std::string::npos) {
    const size_t close = out.find('%', open + 1);
    if (close != std::string::npos) {
      const std::string var = platform::UpperText(out.substr(open + 1, close - open - 1));
      const std::string value = platform::GetEnv(var).value_or("");
      out = platform::Cap255(out.substr(0, open) + value + out.substr(close + 1));
    }
  }
  // Tested after the expansion, so the variable may supply the directory. The parts are joined
  // without a separator, which is why SetupDir must end with a backslash.
  if (!HasDirectoryPart(out)) out = platform::Cap255(SetupDir() + out);
  return out;
}

void OpenLog(Log& log, std::string_view name, std::string_view header) {
  if (name.empty()) return;
  const std::string full = ExpandLogName(name);
  PendingResult keep;
  platform::TextAppend(log.file, full);
  // Reading the result also clears it; left pending, it would turn the TextRewrite below into a
  // no-op.
  int r = platform::IoResult();
  // Only a missing file (or directory) is created: an existing log that
  // cannot be opened is never emptied.
  if (r == platform::run_error::kFileNotFound || r == platform::run_error::kPathNotFound) {
    platform::TextRewrite(log.file, full);
    r = platform::IoResult();
  }
  if (r != 0) {
    platform::TheConsole().WriteLn("Unable to create log file: '" + full + "'; IO error " +
                                   std::to_string(r & 0xFF));
    return;
  }
  // Set before the banner is written, so CloseLogFiles still closes the file if the flush below
  // raises.
  log.open = true;
  viewer::TextSeekEnd(log.file);
  // Read once, so that all banner lines carry the same time.
  const platform::DateTime now = platform::Now();
  for (const std::string& line : BannerLines(GetLogSettings().LogStyle, header, now))
    platform::TextWriteLn(log.file, line);
  platform::checked::TextFlush(log.file);
}

void LogWrite(uint32_t mask, uint8_t channel, char mark, std::string_view text) {
  LogState& st = State();
  Log* log = &st.main;
  // Channel 1 falls back to the main log when no name is set. Channels from 2 up do not: with an
  // empty name their log stays closed and the message reaches the console only.
  if (channel >= 2 || (channel == kAreaMgrChannel && !st.settings.AreaMgrLogName.empty())) {
    log = &st.areaMgr;
    if (!st.areaMgrTried) {
      // Set before the open, so one that fails or raises is not repeated with every later message.
      st.areaMgrTried = true;
      OpenLog(st.areaMgr, st.settings.AreaMgrLogName, AreaMgrBannerHeader());
    }
  }
  const std::string line = platform::Cap255(text);
  platform::TheConsole().WriteLn(line);
  if (!log->open) return;
  const uint32_t enabled = st.settings.LogMask;
  // Every bit of mask must be enabled: with LogMask 5, mask 4 passes and mask 6 does not, as bit
  // value 2 is off. The console echo above is not filtered.
  if ((mask & ~enabled) != 0 && (enabled & kLogMaskAll) == 0) return;
  const platform::DateTime now = platform::Now();
  // Needed before the first write: a result pending from the caller would suppress the writes and
  // look like a failure of the log.
  PendingResult keep;
  platform::TextWrite(log->file, LineStamp(st.settings.LogStyle, mark, now));
  platform::TextWriteLn(log->file, line);
  // Each message reaches the disk at once, so a later crash keeps it.
  platform::checked::TextFlush(log->file);
}

// Clearing the open flag makes a repeated call harmless. When neither log is open, a pending
// result stays untouched.
void CloseLogFiles() {
  for (Log* log : {&State().main, &State().areaMgr}) {
    if (!log->open) continue;
    // A pending result would make the close do nothing; at this point it has
    // no reader left.
    platform::DropIoResult();
    platform::TextClose(log->file);
    platform::DropIoResult();
    log->open = false;
  }
}

}  // namespace diag
