// Environment, child processes, code page and clock on Windows.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/win32/command_line.h"
#include "platform/win32/wide.h"

namespace platform {

namespace {

std::optional<DateTime>& FixedClock() {
  static std::optional<DateTime> fixed;
  return fixed;
}

// While a child shares the console, Ctrl-C and Ctrl-Break are its business.
BOOL WINAPI IgnoreInterrupts(DWORD type) {
  return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// The command line that starts `program` with no arguments: the name in
// quotes, so that a path with blanks stays one word.
std::wstring CommandLineOf(const std::wstring& program) {
  return L"\"" + program + L"\"";
}

}  // namespace

bool NamesIgnoreCase() {
  return true;
}

std::optional<std::string> GetEnv(std::string_view name) {
  if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos)
    return std::nullopt;
  const auto wide = win32::ToWide(name);
  if (!wide) return std::nullopt;
  // GetEnvironmentVariableW matches names without regard to case.
  std::vector<wchar_t> buf(256);
  for (;;) {
    ::SetLastError(NO_ERROR);
    const DWORD n =
        ::GetEnvironmentVariableW(wide->c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();  // set, but empty
    }
    if (n < buf.size()) return win32::FromWide(std::wstring_view(buf.data(), n));
    buf.resize(n);  // n counts the terminating NUL when the buffer was short
  }
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  if (const wchar_t* line = ::GetCommandLineW()) {
    for (const std::wstring& arg : win32::SplitCommandLine(line))
      args.push_back(win32::FromWide(arg));
    return args;
  }
  for (int i = 0; i < argc && argv != nullptr; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return args;
}

std::string ProgramPath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return win32::FromWide(std::wstring_view(buf.data(), n));
    if (buf.size() >= (1u << 16)) return {};
    buf.resize(buf.size() * 2);
  }
}

int RunChild(const std::string& shell) {
  if (shell.empty()) return -1;
  const auto program = win32::ToWide(shell);
  if (!program || program->find(L'"') != std::wstring::npos) return -1;
  std::wstring commandLine = CommandLineOf(*program);
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child;
  ZeroMemory(&child, sizeof child);

  ::SetConsoleCtrlHandler(IgnoreInterrupts, TRUE);
  // The child inherits the console and the standard handles.
  const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &child);
  int status = -1;
  if (started) {
    ::CloseHandle(child.hThread);
    DWORD code = 0;
    if (::WaitForSingleObject(child.hProcess, INFINITE) == WAIT_OBJECT_0 &&
        ::GetExitCodeProcess(child.hProcess, &code))
      status = static_cast<int>(code);
    ::CloseHandle(child.hProcess);
  }
  ::SetConsoleCtrlHandler(IgnoreInterrupts, FALSE);
  return status;
}

int AnsiCodePage() {
  return static_cast<int>(::GetACP());
}

DateTime Now() {
  if (FixedClock()) return *FixedClock();
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  return DateTime{
      t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10, t.wDayOfWeek};
}

void SetClockForTest(std::optional<DateTime> fixed) {
  FixedClock() = fixed;
}

}  // namespace platform
