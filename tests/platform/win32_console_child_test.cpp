// The program on this process's own console, as a child that shares it:
// the console's screen and cursor are read here while the child draws, and
// keys are written into the console's input, as an operator types them.
// Needs a real console (the Windows check runs these in Wine's console in
// tmux); without one they are skipped.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win32/wide.h"
#include "win32_input.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

BOOL WINAPI LetPass(DWORD type) {
  return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

class ConsoleChild : public testing::Test {
 protected:
  void SetUp() override {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    in_ = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inherit, OPEN_EXISTING, 0, nullptr);
    out_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (in_ == INVALID_HANDLE_VALUE || out_ == INVALID_HANDLE_VALUE ||
        !::GetConsoleScreenBufferInfo(out_, &info))
      GTEST_SKIP() << "no console";
    ::FlushConsoleInputBuffer(in_);
    std::string pattern = (fs::temp_directory_path() / "tolupd-child-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern + "\\";
    dir_ = root_ + "cfg\\";
    fs::create_directory(dir_);
  }
  void TearDown() override {
    if (child_.hProcess != nullptr) {
      if (::WaitForSingleObject(child_.hProcess, 0) == WAIT_TIMEOUT)
        ::TerminateProcess(child_.hProcess, 99);
      ::CloseHandle(child_.hProcess);
      ::CloseHandle(child_.hThread);
    }
    if (out_ != INVALID_HANDLE_VALUE) ::CloseHandle(out_);
    if (in_ != INVALID_HANDLE_VALUE) ::CloseHandle(in_);
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  // Start(): the program with `args` on this console, TOLVEN naming the
  // configuration directory; its standard error goes to a file beside it.
  void Start(const std::wstring& args, DWORD flags = 0) {
    const std::wstring program = *platform::win32::ToWide(TOLUPD_BINARY);
    std::wstring line = L"\"" + program + L"\" " + args;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE err =
        ::CreateFileW(platform::win32::ToWide(root_ + "err")->c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_;
    startup.hStdOutput = out_;
    startup.hStdError = err;
    ::SetEnvironmentVariableW(L"TOLVEN", platform::win32::ToWide(dir_)->c_str());
    const BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                          flags, nullptr, nullptr, &startup, &child_);
    ::SetEnvironmentVariableW(L"TOLVEN", nullptr);
    ::CloseHandle(err);
    ASSERT_TRUE(started) << ::GetLastError();
  }

  // What the child wrote to standard error.
  std::string ErrorText() {
    std::ifstream in(root_ + "err", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The exit status of the child once it has ended (bounded wait).
  std::optional<DWORD> ExitStatus(int seconds) {
    if (::WaitForSingleObject(child_.hProcess, static_cast<DWORD>(seconds) * 1000) != WAIT_OBJECT_0)
      return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(child_.hProcess, &code);
    return code;
  }

  // The window's rows as text, and the cursor, 0-based in the window.
  std::vector<std::wstring> Rows() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    std::vector<std::wstring> rows;
    if (!::GetConsoleScreenBufferInfo(out_, &info)) return rows;
    const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
      std::wstring row(static_cast<size_t>(width), L' ');
      DWORD got = 0;
      ::ReadConsoleOutputCharacterW(out_, row.data(), static_cast<DWORD>(width),
                                    COORD{info.srWindow.Left, y}, &got);
      rows.push_back(row);
    }
    return rows;
  }
  std::pair<int, int> Cursor() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(out_, &info)) return {-1, -1};
    return {info.dwCursorPosition.X - info.srWindow.Left,
            info.dwCursorPosition.Y - info.srWindow.Top};
  }

  // Where `text` first stands on the screen, waiting (bounded) until it
  // does; (-1, -1) when it never does.
  std::pair<int, int> WaitText(const std::wstring& text) {
    const auto until = Clock::now() + std::chrono::seconds(20);
    do {
      const auto rows = Rows();
      for (size_t r = 0; r < rows.size(); ++r)
        if (const size_t c = rows[r].find(text); c != std::wstring::npos)
          return {static_cast<int>(c), static_cast<int>(r)};
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < until);
    return {-1, -1};
  }
  // The cursor once it stands at `at` (bounded wait), else where it is.
  std::pair<int, int> WaitCursor(std::pair<int, int> at) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    std::pair<int, int> now = Cursor();
    while (now != at && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      now = Cursor();
    }
    return now;
  }

  void Press(WORD vk, wchar_t ch, DWORD state = 0) {
    ASSERT_TRUE(win32test::PressKey(in_, vk, ch, state));
  }

  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION child_{};
  std::string root_;
  std::string dir_;  // the configuration directory, in root_
};

// With -SFI the console's cursor stands on the focused element at every
// wait, although it is hidden: the first cell of the selected button's face
// (two cells before its text), then the first cell of the selected menu
// item's text, after Down and after Up, Up (wrapping to the last item).
TEST_F(ConsoleChild, FollowedCursorStandsOnTheFocus) {
  Start(L"-SFI");
  const auto welcome = WaitText(L"Welcome to the TOLVEN update utility");
  ASSERT_NE(welcome.first, -1) << "no welcome box";
  const auto yes = WaitText(L"Yes ");
  const auto no = WaitText(L"No  ");
  ASSERT_NE(yes.first, -1);
  ASSERT_EQ(no.second, yes.second);
  const std::pair<int, int> onYes{yes.first - 2, yes.second};
  const std::pair<int, int> onNo{no.first - 2, no.second};
  EXPECT_EQ(WaitCursor(onYes), onYes) << "Yes";
  Press(VK_TAB, L'\t');
  EXPECT_EQ(WaitCursor(onNo), onNo) << "No";
  Press(VK_TAB, L'\t', SHIFT_PRESSED);
  EXPECT_EQ(WaitCursor(onYes), onYes) << "Yes again";

  Press('Y', L'y');
  ASSERT_NE(WaitText(L"Convert -> 6.01").first, -1) << "no menu";
  const auto first = WaitText(L"Convert Magicfile names");
  ASSERT_NE(first.first, -1);
  EXPECT_EQ(WaitCursor(first), first) << "item 1";
  const std::pair<int, int> second{first.first, first.second + 1};
  const std::pair<int, int> last{first.first, first.second + 4};
  Press(VK_DOWN, 0);
  EXPECT_EQ(WaitCursor(second), second) << "item 2";
  Press(VK_UP, 0);
  EXPECT_EQ(WaitCursor(first), first) << "item 1 again";
  Press(VK_UP, 0);
  EXPECT_EQ(WaitCursor(last), last) << "item 5";

  Press(VK_ESCAPE, 0x1b);
  EXPECT_EQ(ExitStatus(20), std::optional<DWORD>(0));
}

// Ctrl-C typed while a large file is converted: the file is undone, the
// directory holds exactly the old file, one line on standard error names
// it, the status is 130 (positive, so "if errorlevel 1" sees it), and the
// console is given back as it was.
// (Wine's console makes a control event only of Ctrl-C, not Ctrl-Break.)
TEST_F(ConsoleChild, CtrlCDuringALargeConversionUndoesIt) {
  // A million node records of 388 bytes (not a multiple of the new size).
  std::vector<char> block(388 * 1000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('A' + i % 26);
  const std::string live = dir_ + "nodefile.tvn";
  {
    std::ofstream out(live, std::ios::binary);
    for (int i = 0; i < 1000; ++i)
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  const uintmax_t size = fs::file_size(live);
  ASSERT_EQ(size % 388, 0u);
  ASSERT_NE(size % 398, 0u);

  DWORD inMode = 0, outMode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  ASSERT_TRUE(::GetConsoleMode(in_, &inMode));
  ASSERT_TRUE(::GetConsoleMode(out_, &outMode));
  ASSERT_TRUE(::GetConsoleCursorInfo(out_, &cursor));
  Start(L"/FORCE " + *platform::win32::ToWide(dir_));
  // The question, then Enter on each box until the new file is written.
  ASSERT_NE(WaitText(L"Yes ").first, -1);
  Press('Y', L'y');
  // The new file is written under the live name, a mark and a tag.
  const auto writing = [&] {
    for (const auto& e : fs::directory_iterator(fs::path(live).parent_path()))
      if (e.path().filename().string().starts_with("nodefile.tvn.tolupd-tmp-")) return true;
    return false;
  };
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (!writing() && Clock::now() < until) {
    if (::WaitForSingleObject(child_.hProcess, 0) == WAIT_OBJECT_0) break;
    Press(VK_RETURN, L'\r');
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(writing()) << "the conversion did not start";
  // Every process on the console gets the event: this one lets it pass.
  ::SetConsoleCtrlHandler(LetPass, TRUE);
  Press('C', L'\x03', LEFT_CTRL_PRESSED);
  EXPECT_EQ(ExitStatus(60), std::optional<DWORD>(130));
  ::SetConsoleCtrlHandler(LetPass, FALSE);
  // The console as it was before the run.
  DWORD mode = 0;
  CONSOLE_CURSOR_INFO now{};
  EXPECT_TRUE(::GetConsoleMode(in_, &mode) && mode == inMode) << mode << " " << inMode;
  EXPECT_TRUE(::GetConsoleMode(out_, &mode) && mode == outMode) << mode << " " << outMode;
  EXPECT_TRUE(::GetConsoleCursorInfo(out_, &now) && now.bVisible == cursor.bVisible &&
              now.dwSize == cursor.dwSize);

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>{"nodefile.tvn"});
  EXPECT_EQ(fs::file_size(live), size);
  // The record of the run names the files finished before the interruption.
  EXPECT_EQ(ErrorText(),
            "hatch.tvn: not found\nMGICFILE.TVN: not found\nfareas.tvn: not found\n"
            "grpfile.tvn: not found\ntolupd: interrupted; " +
                live + " was left as it was\n");
}

}  // namespace

#endif  // _WIN32
