// The log module: every message of the program goes through LogWrite, is
// echoed as a console line and, when the log file of its channel is open,
// written into that file behind a date and time stamp in one of seven
// styles. Two channels: the main log (never opened in this program) and
// the area-manager log, opened at its first use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"
#include "platform/textfile.h"

namespace diag {

// The three log settings. The program loads no configuration, so they keep
// these defaults unless a configuration loader fills them in.
struct LogSettings {
  std::string AreaMgrLogName;  // file name of the area-manager log; may be empty
  uint8_t LogStyle = 0;        // 1..6 select a style, every other value the default
  uint32_t LogMask = 0;        // enabled message categories; bit 31 enables all
};

// GetLogSettings() / SetLogSettings(): the process-wide log settings.
const LogSettings& GetLogSettings();
void SetLogSettings(const LogSettings& settings);

// Channel numbers: 0 the main log; 1 the area-manager log when
// AreaMgrLogName is set, else the main log; 2..255 the area-manager log.
inline constexpr uint8_t kMainChannel = 0;
inline constexpr uint8_t kAreaMgrChannel = 1;

// LogMaskAll: bit 31 of LogMask, which enables every category.
inline constexpr uint32_t kLogMaskAll = 0x80000000u;

// One log: its text file and whether it is open.
struct Log {
  platform::TextFile file;
  bool open = false;
};

// MainLog() / AreaMgrLog(): the two logs of the process.
Log& MainLog();
Log& AreaMgrLog();

// AreaMgrLogTried(): true once the area-manager log's open was attempted
// (it is attempted at most once per run, successful or not).
bool AreaMgrLogTried();

// SetupDir(): the directory in which "setup.tvn" was found at start-up, at
// most 79 characters, ending with a backslash when not empty. Set once by
// the driver; read by the log and the auto-adders. SetSetupDir() cuts the
// text to 79 characters.
const std::string& SetupDir();
void SetSetupDir(std::string_view dir);

// StartLogModule(): the log module's start-up step (first in the start-up
// sequence): both logs closed, AreaMgrLogTried false. Settings and SetupDir
// are left as they are.
void StartLogModule();

// LogWrite(): writes one message: chooses the channel's log (opening the
// area-manager log at its first use), echoes `text` (cut to 255
// characters) as a console line and, when the log is open and the mask is
// enabled by LogMask (mask 0 always is; bit 31 of LogMask enables all),
// writes the line stamp of LogStyle and the text as one line. A failing
// write into the log raises platform::IoFailure.
void LogWrite(uint32_t mask, uint8_t channel, char mark, std::string_view text);

// OpenLog(): opens `log` under `name`: an empty name leaves it closed; the
// first %NAME% pair is replaced by the environment variable NAME (upper
// case; empty when not set); a name without a directory part gets
// SetupDir() in front. Appends to an existing file or creates it; when
// both fail, writes "Unable to create log file: '<name>'; IO error <n>" on
// the console and leaves the log closed. An opened log gets the opening
// banner of LogStyle with `header`.
void OpenLog(Log& log, std::string_view name, std::string_view header);

// CloseLogFiles(): closes the main log, then the area-manager log, each
// only if open; failures to close are ignored. Called by the exit handler.
void CloseLogFiles();

// ExpandLogName(): steps 2 and 3 of OpenLog: the name as it is opened.
std::string ExpandLogName(std::string_view name);

// AreaMgrBannerHeader(): "TOLVEN AreaMgr 6.1.7-20ec2bd 2026/03/17 11:53:34".
std::string AreaMgrBannerHeader();

// LineStamp(): the text written in front of a message in `style`.
std::string LineStamp(uint8_t style, char mark, const platform::DateTime& t);
// BannerLines(): the lines of the opening banner of `style` with `header`.
std::vector<std::string> BannerLines(uint8_t style, std::string_view header,
                                     const platform::DateTime& t);

}  // namespace diag
