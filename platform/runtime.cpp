// The process-end sequence of the run-time support: the exit-procedure
// slot, the exit code, the error address of a fatal run-time error and the
// report of a failure that no caller caught.
#include "platform/runtime.h"
#include "base/quote.h"
#include "base/run_errors.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string_view>

#include "platform/io_result.h"
#include "platform/system.h"

namespace platform {

namespace {

struct RuntimeState {
  ExitProc slot = nullptr;
  int exitCode = 0;
  uint32_t errorAddress = 0;
  bool ending = false;  // the exit procedures are running
  ErrorTextFn errorText = nullptr;
};

RuntimeState& State() {
  static RuntimeState state;
  return state;
}

// Thrown by a Halt() inside an exit procedure: ends that procedure and
// returns to the sequence, which goes on with the slot.
struct HaltSignal {};

constexpr std::string_view kProgramName = "tolupd";

// A stable error address for a source position: the high 16 bits are a hash
// of the file's base name, the low 16 bits the line. Never 0.
uint32_t AddressOf(const SourceLocation& where) {
  std::string_view file = where.file_name();
  const size_t cut = file.find_last_of("/\\");
  if (cut != std::string_view::npos) file.remove_prefix(cut + 1);
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : file) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  const uint32_t address = ((hash ^ (hash >> 16)) << 16) | (where.line() & 0xFFFFu);
  return address != 0 ? address : 1;
}

// The end note: two buffers, the one in use behind an atomic pointer. The
// other is filled while a signal handler may still read the one in use.
std::string g_noteBuffers[2];
std::atomic<const std::string*> g_note{nullptr};
std::atomic<bool> g_noteWritten{false};

}  // namespace

void SetEndNote(std::string_view text) {
  std::string* next = g_note.load() == &g_noteBuffers[0] ? &g_noteBuffers[1] : &g_noteBuffers[0];
  next->assign(text);
  g_note.store(next);
}

void WriteEndNote() {
  const std::string* note = g_note.load();
  if (note == nullptr || note->empty() || g_noteWritten.exchange(true)) return;
  WriteStdErr(*note);
}

ExitProc GetExitProc() {
  return State().slot;
}
void SetExitProc(ExitProc proc) {
  State().slot = proc;
}

int ExitCode() {
  return State().exitCode;
}
void SetExitCode(int code) {
  State().exitCode = code;
}
uint32_t ErrorAddress() {
  return State().errorAddress;
}

void Halt(int code) {
  RuntimeState& s = State();
  s.exitCode = code;
  if (s.ending) throw HaltSignal{};
  s.ending = true;
  while (const ExitProc proc = s.slot) {
    s.slot = nullptr;
    try {
      proc();
    } catch (...) {
      // A Halt() inside the procedure (HaltSignal), or anything it let
      // escape: the procedure has ended either way.
    }
  }
  try {
    // A run that ends with a failure code leaves the screen as it stood,
    // with the cursor on a fresh line below it for what follows.
    if (s.exitCode != 0)
      StopConsoleAfterFailure();
    else
      StopConsole();
  } catch (...) {
  }
  WriteEndNote();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(s.exitCode);
}

void RunError(int code, SourceLocation where) {
  State().errorAddress = AddressOf(where);
  Halt(code);
}

std::string DescribeFailure(int code, const std::string& what, const std::string& file,
                            const std::string& detail) {
  std::string line(kProgramName);
  line += ": ";
  line += what.empty() ? "Run-time error" : what;
  line += ' ';
  line += std::to_string(code);
  if (const ErrorTextFn text = State().errorText) {
    const std::string t = text(static_cast<uint16_t>(code));
    if (!t.empty()) line += " (" + t + ")";
  }
  if (!file.empty()) line += " on file \"" + file + "\"";
  if (!detail.empty()) line += ": " + detail;
  return QuoteName(line);
}

void SetErrorTextSource(ErrorTextFn fn) {
  State().errorText = fn;
}

void RunProgram(int (*body)(int, char**), int argc, char** argv) {
  InitProcess();
  int code = 0;
  std::string report;
  try {
    code = body(argc, argv);
  } catch (const IoFailure& e) {
    report = DescribeFailure(e.Code(), "I/O error", e.File(), e.Detail());
  } catch (const RunFailure& e) {
    report = DescribeFailure(e.Code(), "Run-time error", {}, e.what());
  } catch (const std::bad_alloc&) {
    report = DescribeFailure(run_error::kHeapOverflow, "Run-time error", {});
  } catch (const std::out_of_range& e) {
    report = DescribeFailure(run_error::kRangeCheck, "Run-time error", {}, e.what());
  } catch (const std::exception& e) {
    report = DescribeFailure(217, "Unhandled exception", {}, e.what());
  } catch (...) {
    report = DescribeFailure(217, "Unhandled exception", {});
  }
  if (report.empty()) Halt(code);
  try {
    StopConsoleAfterFailure();
  } catch (...) {
  }
  report += '\n';
  std::fflush(stdout);
  WriteEndNote();
  WriteStdErr(report);
  Halt(217);
}

}  // namespace platform
