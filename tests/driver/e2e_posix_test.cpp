// End-to-end: the built program in a tmux terminal at 80x25 and 120x30 (the
// frame, the welcome box, the menu, a conversion, the closing box, the
// screen and the terminal after the end), a piped batch run, and the
// texts of --help and --version. Skipped when tmux is missing.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

#include "driver_support.h"
#include "support/tmux.h"

namespace {

using namespace drivertest;

using namespace tmuxtest;
using Tmux = TmuxSession;

// A whole interactive run at one size: W x H, the 80 x 25 layout moved by
// (dx, dy).
void InteractiveRun(int w, int h) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  const fs::path cfg = work / "cfg";
  MakeSample(cfg);
  const fs::path rc = work / "rc";
  const fs::path stty = work / "stty";
  const std::string command =
      "cd " + Quote(work.Path().string()) + " && LANG=C.UTF-8 TOLVEN=" + Quote(cfg.string() + "/") +
      " " + Quote(TOLUPD_BINARY) + "; echo $? > rc; stty -a > stty; exec sleep 600";
  Tmux tmux(w, h, command);
  ASSERT_TRUE(tmux.Started());
  const int dx = (w - 80) / 2;
  const int dy = (h - 25) / 2;

  // The frame and the welcome box.
  auto s = tmux.WaitFor("Welcome to the TOLVEN update utility");
  if (testing::Test::HasFailure()) return;
  EXPECT_EQ(s[0], "╒" + Repeat("═", w - 2) + "╕");
  const std::string line1 = "│  UPDATE TOLVEN version 4.33 to version 6.01";
  EXPECT_EQ(Columns(s[1], 1, 45), line1);
  EXPECT_EQ(Columns(s[1], 46, w), Repeat(" ", w - 46) + "│");
  EXPECT_EQ(Columns(s[2], 1, 3), "│  ");
  EXPECT_EQ(Columns(s[2], w, w), "│");
  EXPECT_EQ(s[3], "╘" + Repeat("═", w - 2) + "╛");
  EXPECT_EQ(s[h - 2], Repeat("═", w));
  EXPECT_EQ(s[4], Repeat("▒", w));
  EXPECT_EQ(s[h - 3], Repeat("▒", w));
  // The shade shows beside the box on every row of the working area.
  for (int r = 5; r <= h - 2; ++r) {
    EXPECT_EQ(Columns(s[r - 1], 1, 5 + dx), Repeat("▒", 5 + dx)) << "row " << r;
    EXPECT_EQ(Columns(s[r - 1], w - 5 - dx, w), Repeat("▒", 6 + dx)) << "row " << r;
  }
  EXPECT_NE(Tmux::Join(s).find("Do you want to update the TOLVEN version 4.33/5.x/6.x"),
            std::string::npos);

  // The menu: frame (24, 9)-(55, 17) with its title, items at column 26 on
  // rows 11 to 15, the help line of item 1 on the status line.
  tmux.Keys("y");
  s = tmux.WaitFor("Convert -> 6.01");
  tmux.WaitGone("Welcome to the TOLVEN");
  if (testing::Test::HasFailure()) return;
  s = tmux.Capture();
  EXPECT_EQ(Columns(s[8 + dy], 24 + dx, 55 + dx), "╒" + Repeat("═", 13) + " Convert -> 6.01 ╕");
  EXPECT_EQ(Columns(s[16 + dy], 24 + dx, 55 + dx), "╘" + Repeat("═", 30) + "╛");
  const char* const items[] = {"Convert Magicfile names", "Convert Hatch entries",
                               "Convert File Manager entries", "Convert Group entries",
                               "Convert Node entries"};
  for (int i = 0; i < 5; ++i) {
    const std::string item = items[i];
    EXPECT_EQ(Columns(s[10 + dy + i], 26 + dx, 25 + dx + static_cast<int>(item.size())), item);
  }
  EXPECT_EQ(Trim(s[h - 1]), "Convert the Magic filename configuration to 6.01 format");

  // Down to the hatch entries: its help line; Enter converts.
  tmux.Keys("Down");
  tmux.WaitFor("Convert the Hatch configuration to 6.01 format");
  tmux.Keys("Enter");
  s = tmux.WaitFor("Update procedure completed");
  EXPECT_EQ(Trim(s[h - 1]), "Converting HATCH.TVN, please wait");
  tmux.Keys("Enter");
  tmux.WaitFor("Convert the Hatch configuration to 6.01 format");
  tmux.WaitGone("Update procedure completed");

  // Esc leaves the menu; the closing box; Enter ends the program.
  tmux.Keys("Escape");
  tmux.WaitFor("Please finish the updating procedure with the following steps");
  tmux.Keys("Enter");
  EXPECT_EQ(WaitForLine(work / "rc"), "0\n");

  // Rows 1 to 4 keep the header; from row 5, where the program left the
  // cursor, the record of the run on standard error: one line for the file
  // the run looked at. Below it the rows are blank and the cursor is at
  // row 6, column 1.
  s = tmux.Capture();
  EXPECT_EQ(s[0], "╒" + Repeat("═", w - 2) + "╕");
  EXPECT_EQ(Columns(s[1], 1, 45), line1);
  EXPECT_EQ(s[3], "╘" + Repeat("═", w - 2) + "╛");
  EXPECT_EQ(Trim(s[4]), "hatch.tvn: converted, 2 records, old file kept as hatch.bak");
  for (int r = 6; r <= h; ++r) EXPECT_EQ(Trim(s[r - 1]), "") << "row " << r;
  EXPECT_EQ(tmux.Cursor(), std::make_pair(1, 6));

  // The terminal is handed back in its normal modes.
  const std::string modes = " " + WaitForLine(stty);
  EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;

  // Only the hatch file was converted.
  EXPECT_TRUE(fs::exists(cfg / "hatch.bak"));
  EXPECT_EQ(fs::file_size(cfg / "hatch.tvn") % 242, 0u);
  EXPECT_EQ(fs::file_size(cfg / "hatch.bak") % 214, 0u);
  EXPECT_EQ(fs::file_size(cfg / "hatch.tvn") / 242, fs::file_size(cfg / "hatch.bak") / 214);
  EXPECT_FALSE(fs::exists(cfg / "nodefile.bak"));
}

TEST(EndToEnd, InteractiveAt80x25) {
  InteractiveRun(80, 25);
}
TEST(EndToEnd, InteractiveAt120x30) {
  InteractiveRun(120, 30);
}

// WaitCursor(): waits (bounded) until the terminal's cursor is at (col,
// row), 1-based; returns where it is at the end.
std::pair<int, int> WaitCursor(const Tmux& tmux, int col, int row) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::pair<int, int> at = tmux.Cursor();
  while (at != std::make_pair(col, row) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    at = tmux.Cursor();
  }
  return at;
}

// With -SFI (any case) the terminal's own cursor follows the focus while the
// program waits, although it is hidden: the first cell of the selected
// button's face, then the selected menu item, after Down and after Up, Up
// (wrapping to the last item).
void FollowedCursorRun(int w, int h, const std::string& option) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  const fs::path cfg = work / "cfg";
  MakeSample(cfg);
  const std::string command = "cd " + Quote(work.Path().string()) +
                              " && LANG=C.UTF-8 TOLVEN=" + Quote(cfg.string() + "/") + " " +
                              Quote(TOLUPD_BINARY) + " " + option + "; exec sleep 600";
  Tmux tmux(w, h, command);
  ASSERT_TRUE(tmux.Started());
  const int dx = (w - 80) / 2;
  const int dy = (h - 25) / 2;

  const auto s = tmux.WaitFor("Welcome to the TOLVEN update utility");
  if (testing::Test::HasFailure()) return;
  // The face of a 3-character button set is 7 cells wide: two blanks, the
  // text, blanks; the box is centred on the real height.
  int buttonRow = 0, yes = 0, no = 0;
  for (int r = 0; r < h && buttonRow == 0; ++r) {
    const auto cells = Cells(s[static_cast<size_t>(r)]);
    for (size_t c = 0; c + 2 < cells.size(); ++c) {
      if (cells[c] == "Y" && cells[c + 1] == "e" && cells[c + 2] == "s")
        yes = static_cast<int>(c) + 1;
      if (cells[c] == "N" && cells[c + 1] == "o" && cells[c + 2] == " ")
        no = static_cast<int>(c) + 1;
    }
    if (yes != 0 && no != 0) buttonRow = r + 1;
  }
  ASSERT_NE(buttonRow, 0) << Tmux::Join(s);
  EXPECT_EQ(std::make_pair(yes - 2, buttonRow), std::make_pair(25 + dx, (h - 8) / 2 + 6));
  EXPECT_EQ(no - 2, 48 + dx);
  EXPECT_EQ(WaitCursor(tmux, yes - 2, buttonRow), std::make_pair(yes - 2, buttonRow)) << "Yes";
  tmux.Keys("Tab");
  EXPECT_EQ(WaitCursor(tmux, no - 2, buttonRow), std::make_pair(no - 2, buttonRow)) << "No";
  tmux.Keys("BTab");
  EXPECT_EQ(WaitCursor(tmux, yes - 2, buttonRow), std::make_pair(yes - 2, buttonRow)) << "Yes";

  // The menu: items at column 26 on rows 11 to 15 of the layout.
  tmux.Keys("y");
  tmux.WaitFor("Convert -> 6.01");
  EXPECT_EQ(WaitCursor(tmux, 26 + dx, 11 + dy), std::make_pair(26 + dx, 11 + dy)) << "item 1";
  tmux.Keys("Down");
  EXPECT_EQ(WaitCursor(tmux, 26 + dx, 12 + dy), std::make_pair(26 + dx, 12 + dy)) << "item 2";
  tmux.Keys("Up");
  EXPECT_EQ(WaitCursor(tmux, 26 + dx, 11 + dy), std::make_pair(26 + dx, 11 + dy)) << "item 1";
  tmux.Keys("Up");
  EXPECT_EQ(WaitCursor(tmux, 26 + dx, 15 + dy), std::make_pair(26 + dx, 15 + dy)) << "item 5";
  tmux.Keys("Escape");
}

TEST(EndToEnd, FollowedCursorAt80x25) {
  FollowedCursorRun(80, 25, "-SFI");
}
TEST(EndToEnd, FollowedCursorAt120x30) {
  FollowedCursorRun(120, 30, "-SFI");
}
TEST(EndToEnd, FollowedCursorLowerCaseOptionAt80x25) {
  FollowedCursorRun(80, 25, "-sfi");
}
TEST(EndToEnd, FollowedCursorLowerCaseOptionAt120x30) {
  FollowedCursorRun(120, 30, "-sfi");
}

// The row of the screen that contains text, or -1.
int RowWith(const std::vector<std::string>& s, const std::string& text) {
  for (size_t r = 0; r < s.size(); ++r)
    if (s[r].find(text) != std::string::npos) return static_cast<int>(r);
  return -1;
}

// After a signal the header stays and the rows below it are the
// terminal's own again: erased in its default colours, the cursor at the
// first of them, where what the shell prints next starts.
TEST(EndToEnd, ScreenAfterSigtermKeepsTheHeaderAndGivesTheRestBack) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  const fs::path cfg = work / "cfg";
  MakeSample(cfg);
  const std::string command =
      "cd " + Quote(work.Path().string()) + " && LANG=C.UTF-8 TOLVEN=" + Quote(cfg.string() + "/") +
      " sh -c 'echo $$ > pid; exec " + Quote(TOLUPD_BINARY) + "'; echo AFTER-$?; exec sleep 600";
  Tmux tmux(80, 25, command);
  ASSERT_TRUE(tmux.Started());
  const auto before = tmux.WaitFor("Welcome to the TOLVEN update utility");
  const std::string pid = WaitForLine(work / "pid");
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(::kill(std::stoi(pid), SIGTERM), 0);
  const auto after = tmux.WaitFor("AFTER-143");
  for (int r = 0; r < 4; ++r) EXPECT_EQ(after[r], before[r]) << "row " << r + 1;
  // Under the header: the shell's word on the signal ("Terminated"), then
  // its next line; nothing of the drawn screen below them.
  const int line = RowWith(after, "AFTER-143");
  EXPECT_GE(line, 4) << Tmux::Join(after);
  EXPECT_LE(line, 5) << Tmux::Join(after);
  for (int r = line + 1; r < 25; ++r) EXPECT_EQ(Trim(after[r]), "") << "row " << r + 1;
}

// After a failure report (exit code 217: the disk fills up while a file is
// converted) in batch mode, which has no header, the whole screen is the
// terminal's own again: the record and the report start on its first row,
// the prompt follows. Needs a small tmpfs of its own; skipped where
// mounting is not allowed.
TEST(EndToEnd, ScreenAfterAFailureReportStartsOnAClearedScreen) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  const fs::path sample = work / "sample";
  MakeSample(sample);
  // Room for the sample and one page more: the first file of the batch
  // (hatch, one page) is converted, the second runs out of space.
  uintmax_t pages = 0;
  for (const auto& e : fs::directory_iterator(sample)) pages += (e.file_size() + 4095) / 4096;
  const fs::path mnt = work / "mnt";
  fs::create_directory(mnt);
  const std::string size = std::to_string((pages + 1) * 4) + "k";
  if (Shell("mount -t tmpfs -o size=" + size + " tmpfs " + Quote(mnt.string()) + " 2>/dev/null")
          .Status != 0)
    GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  struct Unmount {
    fs::path dir;
    ~Unmount() { Shell("umount " + Quote(dir.string()) + " 2>/dev/null"); }
  } unmount{mnt};
  fs::create_directory(mnt / "cfg");
  for (const auto& e : fs::directory_iterator(sample))
    fs::copy_file(e.path(), mnt / "cfg" / e.path().filename());

  const std::string command = "cd " + Quote(work.Path().string()) + " && LANG=C.UTF-8 " +
                              Quote(TOLUPD_BINARY) +
                              " /FORCE mnt/cfg/; echo AFTER-$?; exec sleep 600";
  Tmux tmux(80, 25, command);
  ASSERT_TRUE(tmux.Started());
  tmux.WaitFor("Do you want to update");
  tmux.Keys("y");
  tmux.WaitFor("Update procedure completed");
  tmux.Keys("Enter");
  const auto after = tmux.WaitFor("AFTER-217");
  const int report = RowWith(after, "tolupd: I/O error 101");
  ASSERT_GE(report, 1) << Tmux::Join(after);
  EXPECT_EQ(after[static_cast<size_t>(report)].rfind("tolupd: I/O error 101", 0), 0u)
      << Tmux::Join(after);
  // The report (wrapped where it is longer than a row) ends with what it says
  // of the file; the shell's next line follows it.
  const int end = RowWith(after, "was left as it was");
  ASSERT_GE(end, report) << Tmux::Join(after);
  EXPECT_EQ(Trim(after[static_cast<size_t>(end + 1)]), "AFTER-217") << Tmux::Join(after);
  // Above the report, on the first row: the record of the file finished
  // before the failure; nothing of the drawn screen is left.
  EXPECT_EQ(report, 1) << Tmux::Join(after);
  EXPECT_EQ(Trim(after[0]), "hatch.tvn: converted, 2 records, old file kept as hatch.bak")
      << Tmux::Join(after);
  for (size_t r = static_cast<size_t>(end) + 2; r < after.size(); ++r)
    EXPECT_EQ(Trim(after[r]), "") << "row " << r + 1 << "\n" << Tmux::Join(after);
}

// The record of a batch run over the sample: every file converted.
const std::string kSampleRecord =
    "hatch.tvn: converted, 2 records, old file kept as hatch.bak\n"
    "MGICFILE.TVN: converted, 3 records, old file kept as MGICFILE.BAK\n"
    "fareas.tvn: converted, 4 records, old file kept as fareas.bak\n"
    "grpfile.tvn: converted, 3 records, old file kept as grpfile.bak\n"
    "nodefile.tvn: converted, 5 records, old file kept as nodefile.bak\n";

// The piped batch run of the README: keys from standard input, a plain
// transcript on standard output, all five files converted.
TEST(EndToEnd, PipedBatchRun) {
  TempDir work;
  const fs::path cfg = work / "cfg";
  MakeSample(cfg);
  const auto before = Snapshot(cfg);
  const Output o =
      Shell("cd " + Quote(work.Path().string()) + " && printf 'y\\n\\n\\n\\n\\n\\n\\n' | " +
            Quote(TOLUPD_BINARY) + " /FORCE cfg/ > log 2> err; echo $?");
  EXPECT_EQ(o.Text, "0\n");
  // The record of the run on standard error; the transcript has none of it.
  const Bytes errBytes = ReadBytes(work / "err");
  EXPECT_EQ(std::string(errBytes.begin(), errBytes.end()), kSampleRecord);
  const Bytes logBytes = ReadBytes(work / "log");
  const std::string log(logBytes.begin(), logBytes.end());
  const auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t p = log.find(what); p != std::string::npos; p = log.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Do you want to update the TOLVEN version 4.33/5.x/6.x"), 1u) << log;
  EXPECT_EQ(count("Welcome to the TOLVEN update utility"), 0u);
  // The transcript reads as a log: the welcome box, then for each file in
  // the batch order its status line followed by its own completion box,
  // then the closing instructions.
  EXPECT_EQ(count("Update procedure completed"), 5u) << log;
  size_t at = log.find("Do you want to update the TOLVEN version 4.33/5.x/6.x");
  for (const char* shown :
       {"HATCH.TVN", "MGICFILE.TVN", "fareas.tvn", "grpfile.tvn", "nodefile.tvn"}) {
    const size_t status = log.find(std::string("Converting ") + shown + ", please wait", at);
    ASSERT_NE(status, std::string::npos) << shown << " missing or out of order:\n" << log;
    // The box comes whole after its status line: its top border, the
    // message, its bottom border, before the next status line.
    const size_t top = log.find("\u2552", status);
    const size_t done = log.find("Update procedure completed", status);
    const size_t bottom = log.find("\u2558", status);
    const size_t next = log.find("Converting ", status + 1);
    EXPECT_TRUE(top < done && done < bottom && bottom < next) << shown << ":\n" << log;
    at = bottom;
  }
  EXPECT_NE(log.find("Please finish the updating procedure with the following steps", at),
            std::string::npos);
  EXPECT_EQ(count("Please finish the updating procedure with the following steps"), 1u);
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << "the transcript holds escape sequences";

  const auto after = Snapshot(cfg);
  const struct {
    const char* Name;
    const char* Backup;
    size_t OldSize, NewSize;
  } files[] = {{"MGICFILE.TVN", "MGICFILE.BAK", 2500, 2556},
               {"hatch.tvn", "hatch.bak", 214, 242},
               {"fareas.tvn", "fareas.bak", 2535, 2539},
               {"grpfile.tvn", "grpfile.bak", 2561, 2565},
               {"nodefile.tvn", "nodefile.bak", 388, 398}};
  EXPECT_EQ(after.size(), 10u);
  for (const auto& f : files) {
    SCOPED_TRACE(f.Name);
    ASSERT_TRUE(after.count(f.Backup));
    ASSERT_TRUE(after.count(f.Name));
    EXPECT_EQ(after.at(f.Backup), before.at(f.Name));
    EXPECT_EQ(after.at(f.Name).size() / f.NewSize, before.at(f.Name).size() / f.OldSize);
    EXPECT_EQ(after.at(f.Name).size() % f.NewSize, 0u);
  }

  // A second run finds every file updated and shows no closing box.
  const Output again =
      Shell("cd " + Quote(work.Path().string()) + " && printf 'y\\n\\n\\n\\n\\n\\n' | " +
            Quote(TOLUPD_BINARY) + " /FORCE cfg/ > log2 2> err2; echo $?");
  EXPECT_EQ(again.Text, "0\n");
  const Bytes err2 = ReadBytes(work / "err2");
  EXPECT_EQ(std::string(err2.begin(), err2.end()),
            "hatch.tvn: already updated, left as it was\n"
            "MGICFILE.TVN: already updated, left as it was\n"
            "fareas.tvn: already updated, left as it was\n"
            "grpfile.tvn: already updated, left as it was\n"
            "nodefile.tvn: already updated, left as it was\n");
  const Bytes log2 = ReadBytes(work / "log2");
  const std::string second(log2.begin(), log2.end());
  EXPECT_EQ(second.find("Please finish the updating procedure"), std::string::npos) << second;
  EXPECT_NE(second.find("has already been updated or does not need to be updated."),
            std::string::npos);
  EXPECT_EQ(Snapshot(cfg), after);
}

// A transcript that cannot be written (a full disk) does not stop the
// conversions; the run ends with one line on standard error that says the
// transcript is incomplete and why, then the record of the run.
TEST(EndToEnd, TranscriptToAFullDeviceEndsWithOneLineOnStandardError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir work;
  const fs::path cfg = work / "cfg";
  MakeSample(cfg);
  const Output o =
      Shell("cd " + Quote(work.Path().string()) + " && printf 'y\\n\\n\\n\\n\\n\\n\\n' | " +
            Quote(TOLUPD_BINARY) + " /FORCE cfg/ > /dev/full 2> err; echo $?");
  EXPECT_EQ(o.Text, "0\n");
  const Bytes err = ReadBytes(work / "err");
  EXPECT_EQ(std::string(err.begin(), err.end()),
            "tolupd: the transcript on standard output is incomplete: No space left on device\n" +
                kSampleRecord);
  for (const char* backup :
       {"MGICFILE.BAK", "hatch.bak", "fareas.bak", "grpfile.bak", "nodefile.bak"})
    EXPECT_TRUE(fs::exists(cfg / backup)) << backup;

  // A closed standard output is the caller's choice: nothing is said of
  // it; the record is there.
  TempDir again;
  MakeSample(again / "cfg");
  const Output closed =
      Shell("cd " + Quote(again.Path().string()) + " && printf 'y\\n\\n\\n\\n\\n\\n\\n' | " +
            Quote(TOLUPD_BINARY) + " /FORCE cfg/ >&- 2> err; echo $?");
  EXPECT_EQ(closed.Text, "0\n");
  const Bytes closedErr = ReadBytes(again / "err");
  EXPECT_EQ(std::string(closedErr.begin(), closedErr.end()), kSampleRecord);
}

// Input that ends early: every further key is Esc, so the run ends.
TEST(EndToEnd, PipedRunWithoutInputEnds) {
  TempDir work;
  const fs::path cfg = work / "cfg";
  MakeSample(cfg);
  const auto before = Snapshot(cfg);
  const Output o = Shell("cd " + Quote(work.Path().string()) + " && " + Quote(TOLUPD_BINARY) +
                         " /FORCE cfg/ < /dev/null > log; echo $?");
  EXPECT_EQ(o.Text, "0\n");
  EXPECT_EQ(Snapshot(cfg), before);
}

TEST(EndToEnd, HelpAndVersionOnStandardOutput) {
  const Output version = Shell(Quote(TOLUPD_BINARY) + " --version </dev/null");
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Text.rfind("tolupd 6.01 (build " TOLUPD_VERSION, 0), 0u) << version.Text;
  EXPECT_EQ(version.Text.find('\x1b'), std::string::npos);
  const Output help = Shell(Quote(TOLUPD_BINARY) + " --help </dev/null");
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Text.rfind("Usage: tolupd", 0), 0u) << help.Text;
  EXPECT_EQ(help.Text.find('\x1b'), std::string::npos);
}

}  // namespace
