// The log module: line stamps and banners of every style on a fixed clock,
// the mask rule, channel selection, log name expansion, continuing and
// creating a log, and the create failure reported once.
#include "diag/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/fault_injection.h"
#include "platform/io_result.h"
#include "platform/system.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

// Sunday 20 December 2026, 09:05:07.
constexpr platform::DateTime kSunday{2026, 12, 20, 9, 5, 7, 0, 0};

// Header part of the banner, written out in full. LogBanner.EveryStyle compares it with
// AreaMgrBannerHeader(), and the file tests build their expected text from it, so a new program
// version means changing this string too.
const std::string kHeader = "TOLVEN AreaMgr 6.1.7-20ec2bd 2026/03/17 11:53:34";

using test_support::ReadFile;
using test_support::WriteFile;

class TempDir : public test_support::ScratchDir {
 public:
  TempDir() : ScratchDir("tolupd-log-") {}
};

// SetEnvVar(): sets (or, with nullptr, removes) an environment variable of
// this process.
void SetEnvVar(const char* name, const char* value) {
#ifdef _WIN32
  // An empty value removes the variable on Windows, so null and "" come to the same thing here,
  // while the POSIX branch would set an empty variable for "".
  _putenv_s(name, value ? value : "");
#else
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
#endif
}

// The text rows of the in-memory console, trailing blanks removed, up to
// the last row that is not empty.
std::vector<std::string> ConsoleLines() {
  std::vector<std::string> rows;
  const platform::Console& con = platform::TheConsole();
  // Console rows count from 1, so the last one is Height() itself.
  for (int r = 1; r <= con.Height(); ++r) {
    std::string row = platform::RowBytes(con, r);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    // Blank rows between two messages are kept, so an unexpected empty line shows up as a
    // difference. Only the unused rows at the bottom are dropped, by the loop below.
    rows.push_back(row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// Every log test starts with a fresh console, a fixed clock, default
// settings and both logs closed; it puts all of it back at its end.
class LogTest : public testing::Test {
 protected:
  // The settings and the setup directory are saved before they are replaced, so that TearDown()
  // can give back exactly what was there. The memory console is 80 by 25, which the expected rows
  // of the long failure reports depend on.
  void SetUp() override {
    platform::UseMemoryConsole(80, 25);
    platform::SetClockForTest(kSunday);
    savedSettings_ = diag::GetLogSettings();
    savedSetupDir_ = diag::SetupDir();
    diag::SetLogSettings({});
    diag::SetSetupDir(dir_.Dir());
    diag::StartLogModule();
  }
  // Open logs are closed first, while the settings and the scratch directory of the test still
  // hold; dir_ is destroyed only after this method. The clock goes back to the real one with
  // nullopt, so no later test sees kSunday by accident.
  void TearDown() override {
    diag::CloseLogFiles();
    diag::StartLogModule();
    diag::SetLogSettings(savedSettings_);
    diag::SetSetupDir(savedSetupDir_);
    platform::SetClockForTest(std::nullopt);
    platform::UseMemoryConsole(80, 25);
  }
  // Starts from default settings and replaces the whole set, so nothing of an earlier call is
  // carried over. It opens nothing: the log is opened by the first LogWrite() that goes to it,
  // which is why tests may still change the setup directory or inject a failure afterwards.
  void UseAreaLog(const std::string& name, uint8_t style = 0, uint32_t mask = 0) {
    diag::LogSettings s;
    s.AreaMgrLogName = name;
    s.LogStyle = style;
    s.LogMask = mask;
    diag::SetLogSettings(s);
  }

  // A member of the fixture, so it exists before SetUp() hands its path to SetSetupDir() and
  // outlives TearDown(). Names without a directory, such as "area.log", therefore end up in it.
  TempDir dir_;

 private:
  diag::LogSettings savedSettings_;
  std::string savedSetupDir_;
};

// ---------------------------------------------------------------------------
// Stamps and banners.

TEST(LogStamp, EveryStyle) {
  struct Case {
    uint8_t style;
    const char* stamp;
  };
  // The '?' passed in appears in styles 4, 5, 6 and the default, but styles 1 and 3 drop it and
  // style 2 prints '>' in its place. Styles 7 and 255 have no format of their own and must give
  // the same stamp as 0.
  const Case cases[] = {
      {1, "12/20/26 09:05  "},
      {2, "> 20-Dec 09:05:07 TOLVEN "},
      {3, "20-Dec-26 09:05  "},
      {4, "? 20 Dec 09:05:07 TLVN "},
      {5, "? 20 Dec 09:05:07 TOLVEN "},
      {6, "      ? "},
      {0, "? 09:05:07  "},
      {7, "? 09:05:07  "},
      {255, "? 09:05:07  "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(diag::LineStamp(c.style, '?', kSunday), c.stamp) << "style " << int{c.style};
}

// A stamp brings its own trailing blanks, so a complete line is the stamp and the text simply put
// together, with nothing in between.
TEST(LogStamp, DocumentedExamples) {
  const std::string text = "Msg  New area added to BBS";
  EXPECT_EQ(diag::LineStamp(1, '?', kSunday) + text, "12/20/26 09:05  Msg  New area added to BBS");
  EXPECT_EQ(diag::LineStamp(4, '?', kSunday) + text,
            "? 20 Dec 09:05:07 TLVN Msg  New area added to BBS");
  EXPECT_EQ(diag::LineStamp(0, '?', kSunday) + text, "? 09:05:07  Msg  New area added to BBS");
}

// The year is cut to its last two digits and padded with a zero: 2100 gives "00" and 2009 gives
// "09". The day is padded in the same way, 4 becoming "04".
TEST(LogStamp, YearsAsTwoDigits) {
  platform::DateTime t = kSunday;
  t.year = 2100;
  EXPECT_EQ(diag::LineStamp(1, '!', t), "12/20/00 09:05  ");
  t.year = 2009;
  t.month = 3;
  t.day = 4;
  EXPECT_EQ(diag::LineStamp(3, '!', t), "04-Mar-09 09:05  ");
}

TEST(LogBanner, EveryStyle) {
  struct Case {
    uint8_t style;
    std::vector<std::string> lines;
  };
  // An empty first string is a blank line ahead of the banner, which sets it off from earlier text
  // in a continued log. Styles 1, 3 and 6 have none; 3 and 6 open with a rule of 50 asterisks or
  // 79 dashes instead. Styles 4 and 5 show '+' where a message line shows its own character.
  const Case cases[] = {
      {1, {"12/20/26 09:05  " + kHeader}},
      {2, {"", "> 20-Dec 09:05:07 " + kHeader}},
      {3, {"20-Dec-26 09:05  " + std::string(50, '*'), "20-Dec-26 09:05  " + kHeader}},
      {4, {"", "+ 20 Dec 09:05:07 TLVN " + kHeader}},
      {5, {"", "+ 20 Dec 09:05:07 TOLVEN " + kHeader}},
      {6, {std::string(79, '-'), "09:05 " + kHeader + ", 12/20/26"}},
      {0, {"", "----------  Sun 20 Dec 26, " + kHeader}},
      {7, {"", "----------  Sun 20 Dec 26, " + kHeader}},
      {255, {"", "----------  Sun 20 Dec 26, " + kHeader}},
  };
  EXPECT_EQ(diag::AreaMgrBannerHeader(), kHeader);
  for (const Case& c : cases)
    EXPECT_EQ(diag::BannerLines(c.style, kHeader, kSunday), c.lines) << "style " << int{c.style};
}

TEST(LogBanner, WeekdayOfTheDate) {
  platform::DateTime sat{2026, 12, 26, 23, 59, 59, 0, 6};
  EXPECT_EQ(diag::BannerLines(0, "H", sat)[1], "----------  Sat 26 Dec 26, H");
  platform::DateTime jan{2027, 1, 4, 0, 0, 0, 0, 1};
  EXPECT_EQ(diag::BannerLines(0, "H", jan)[1], "----------  Mon 04 Jan 27, H");
}

// ---------------------------------------------------------------------------
// Name expansion.

TEST_F(LogTest, NameExpansion) {
  // The variables cover one with a directory, one with only a drive, and one that must not be
  // expanded because another stands before it in the name.
  SetEnvVar("TOLUPD_TEST_LOGS", "D:\\LOGS");
  SetEnvVar("TOLUPD_TEST_A", "x:");
  SetEnvVar("TOLUPD_TEST_B", "never");
  // Removed explicitly, so that a value in the environment of whoever runs the tests cannot change
  // the result.
  SetEnvVar("TOLUPD_TEST_UNSET", nullptr);
  diag::SetSetupDir("C:\\TOLVEN\\");
  struct Case {
    const char* name;
    const char* full;
  };
  // Only the first %NAME% is replaced, and its case does not matter. An unset variable or an empty
  // "%%" vanishes, while a single '%' as in "50%.log" stays. The setup directory is put in front
  // only when the expanded name has no '\', '/' or ':', so "%TOLUPD_TEST_UNSET%area.log" becomes
  // "area.log" and then gets it, but "d:area.log" does not.
  const Case cases[] = {
      {"area.log", "C:\\TOLVEN\\area.log"},
      {"%TOLUPD_TEST_LOGS%\\area.log", "D:\\LOGS\\area.log"},
      {"%tolupd_test_logs%\\area.log", "D:\\LOGS\\area.log"},
      {"%TOLUPD_TEST_A%\\%TOLUPD_TEST_B%.log", "x:\\%TOLUPD_TEST_B%.log"},
      {"%TOLUPD_TEST_UNSET%area.log", "C:\\TOLVEN\\area.log"},
      {"50%.log", "C:\\TOLVEN\\50%.log"},
      {"%%area.log", "C:\\TOLVEN\\area.log"},
      {"logs/area.log", "logs/area.log"},
      {"d:area.log", "d:area.log"},
      {"\\area.log", "\\area.log"},
  };
  for (const Case& c : cases) EXPECT_EQ(diag::ExpandLogName(c.name), c.full) << c.name;
  diag::SetSetupDir("");
  EXPECT_EQ(diag::ExpandLogName("area.log"), "area.log");
  // TearDown() does not restore the environment, so the test removes its variables itself.
  SetEnvVar("TOLUPD_TEST_LOGS", nullptr);
  SetEnvVar("TOLUPD_TEST_A", nullptr);
  SetEnvVar("TOLUPD_TEST_B", nullptr);
}

TEST_F(LogTest, SetupDirHoldsAtMost79Characters) {
  // The longer text is cut without an error: of 100 characters the first 79 remain.
  diag::SetSetupDir(std::string(100, 'd'));
  EXPECT_EQ(diag::SetupDir(), std::string(79, 'd'));
}

// ---------------------------------------------------------------------------
// Writing.

TEST_F(LogTest, EveryMessageIsEchoedOnTheConsole) {
  // With default settings no log has a name, so the console is the one place these messages reach.
  // They appear there as bare text, without a stamp and without the '!' or '?'. A mask of 7 does
  // not hold back the echo either.
  diag::LogWrite(0, diag::kMainChannel, '!', "first");
  diag::LogWrite(7, diag::kMainChannel, '?', "second");
  diag::LogWrite(0, diag::kAreaMgrChannel, '?', "third");  // no name: the main log
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"first", "second", "third"}));
  // With an empty name, channel 1 falls back to the main log without even trying the area manager
  // log, so the tried flag stays false. Channels above 1 behave differently, see
  // EmptyNameOnHigherChannelStaysClosedSilently.
  EXPECT_FALSE(diag::AreaMgrLogTried());
  EXPECT_FALSE(diag::MainLog().open);
}

TEST_F(LogTest, ChannelOneWithANameOpensTheAreaManagerLog) {
  UseAreaLog("area.log");
  diag::LogWrite(0, diag::kAreaMgrChannel, '?', "Msg  New area added to BBS");
  EXPECT_TRUE(diag::AreaMgrLogTried());
  // Checked before CloseLogFiles(), which sets the flag back to false.
  EXPECT_TRUE(diag::AreaMgrLog().open);
  diag::CloseLogFiles();
  // The leading line break is the blank line of the style 0 banner. The banner goes into the file
  // alone; the console check below finds just the message.
  EXPECT_EQ(ReadFile(dir_.File("area.log")), "\r\n----------  Sun 20 Dec 26, " + kHeader +
                                                 "\r\n? 09:05:07  Msg  New area added to BBS\r\n");
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"Msg  New area added to BBS"}));
}

TEST_F(LogTest, HigherChannelsUseTheAreaManagerLog) {
  UseAreaLog("area.log", 1);
  diag::LogWrite(0, 2, '?', "two");
  diag::LogWrite(0, 255, '?', "many");
  diag::LogWrite(0, diag::kMainChannel, '!', "main");
  diag::CloseLogFiles();
  // One banner for two messages: it is written when the log opens, not with each line. "main" went
  // to the other channel and must be missing here, though the console shows it.
  EXPECT_EQ(ReadFile(dir_.File("area.log")), "12/20/26 09:05  " + kHeader +
                                                 "\r\n12/20/26 09:05  two"
                                                 "\r\n12/20/26 09:05  many\r\n");
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"two", "many", "main"}));
}

TEST_F(LogTest, EmptyNameOnHigherChannelStaysClosedSilently) {
  diag::LogWrite(0, 2, '?', "echo only");
  diag::LogWrite(0, 3, '?', "again");
  // Here the attempt counts as made even though there is no name to open. No failure is reported,
  // as the console holds nothing but the two messages.
  EXPECT_TRUE(diag::AreaMgrLogTried());
  EXPECT_FALSE(diag::AreaMgrLog().open);
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"echo only", "again"}));
}

TEST_F(LogTest, MaskRule) {
  struct Case {
    uint32_t mask;
    uint32_t logMask;
    bool written;
  };
  // A message is written when every bit of its mask is set in LogMask, or when LogMask has its top
  // bit, 0x80000000, which lets everything through. So mask 3 fails against 1, since bit 2 is
  // missing, but mask 1 passes against 3. Mask 0 asks for no bit and always passes. With mask
  // 0x80000000 and LogMask 0 the bit is missing, and the message is left out.
  const Case cases[] = {
      {0, 0, true},           {0, 0xFFFFFFFF, true},
      {3, 1, false},          {1, 1, true},
      {1, 3, true},           {2, 1, false},
      {3, 0x80000000, true},  {0xFFFFFFFF, 0x80000000, true},
      {0x80000000, 0, false}, {0x80000000, 0x80000000, true},
      {4, 0x80000001, true},
  };
  for (const Case& c : cases) {
    const std::string ctx =
        "mask " + std::to_string(c.mask) + " LogMask " + std::to_string(c.logMask);
    // Each round expects a complete new file with its banner in front, so the old file must go and
    // the module must start over before the next write.
    fs::remove(dir_.File("mask.log"));
    diag::StartLogModule();
    UseAreaLog("mask.log", 6, c.logMask);
    diag::LogWrite(c.mask, 2, '?', "the message");
    diag::CloseLogFiles();
    const std::string banner = std::string(79, '-') + "\r\n09:05 " + kHeader + ", 12/20/26\r\n";
    // The banner is expected even when the message is masked out: the log is opened before the
    // mask decides about the line.
    EXPECT_EQ(ReadFile(dir_.File("mask.log")),
              banner + (c.written ? "      ? the message\r\n" : ""))
        << ctx;
    EXPECT_EQ(ConsoleLines().back(), "the message") << ctx;  // echoed either way
  }
}

TEST_F(LogTest, ExistingLogIsContinuedAtItsEnd) {
  WriteFile(dir_.File("area.log"), "earlier run\r\n");
  UseAreaLog("area.log", 4);
  diag::LogWrite(0, 2, '!', "now");
  diag::CloseLogFiles();
  // The old text stays untouched. Its own line end and the blank line of the style 4 banner
  // together make the gap before the new run.
  EXPECT_EQ(ReadFile(dir_.File("area.log")), "earlier run\r\n\r\n+ 20 Dec 09:05:07 TLVN " +
                                                 kHeader + "\r\n! 20 Dec 09:05:07 TLVN now\r\n");
}

TEST_F(LogTest, MissingLogIsCreated) {
  UseAreaLog(dir_.File("new.log"), 2);  // a name with its directory: SetupDir is not used
  // A directory that does not exist, so the creation would fail if it were put in front of the
  // name after all.
  diag::SetSetupDir("/nonexistent/");
  diag::LogWrite(0, 2, '?', "created");
  diag::CloseLogFiles();
  EXPECT_EQ(ReadFile(dir_.File("new.log")),
            "\r\n> 20-Dec 09:05:07 " + kHeader + "\r\n> 20-Dec 09:05:07 TOLVEN created\r\n");
}

TEST_F(LogTest, EachLineReadsTheClockAgain) {
  UseAreaLog("area.log", 0);
  diag::LogWrite(0, 2, '?', "one");
  platform::DateTime later = kSunday;
  later.second = 59;
  platform::SetClockForTest(later);
  diag::LogWrite(0, 2, '?', "two");
  diag::CloseLogFiles();
  EXPECT_EQ(ReadFile(dir_.File("area.log")), "\r\n----------  Sun 20 Dec 26, " + kHeader +
                                                 "\r\n? 09:05:07  one\r\n? 09:05:59  two\r\n");
}

TEST_F(LogTest, CreateFailureIsReportedOnceAndNeverRetried) {
  const std::string name = dir_.File("missing-dir/area.log");
  UseAreaLog(name);
  diag::LogWrite(0, 2, '?', "first");
  diag::LogWrite(0, 2, '?', "second");
  // Channel 1 has a name this time and so goes to the same log. It too must take the failed
  // attempt as final, without another report.
  diag::LogWrite(0, diag::kAreaMgrChannel, '?', "third");
  EXPECT_FALSE(diag::AreaMgrLog().open);
  EXPECT_FALSE(fs::exists(dir_.File("missing-dir")));
  const std::string report = "Unable to create log file: '" + name + "'; IO error 3";
  // The console wraps long lines at 80 columns.
  std::vector<std::string> want;
  // The report is cut into pieces of 80 as the console shows them; one of 100 characters gives
  // rows of 80 and 20. It stands ahead of "first", because opening the log comes before the echo
  // of the message that caused it.
  for (size_t i = 0; i < report.size(); i += 80) want.push_back(report.substr(i, 80));
  want.insert(want.end(), {"first", "second", "third"});
  EXPECT_EQ(ConsoleLines(), want);
}

TEST_F(LogTest, ExistingLogThatCannotBeOpenedIsNeverEmptied) {
  // The append fails with "access denied" (a locked or protected log): the
  // file is not created anew over the operator's earlier log.
  WriteFile(dir_.File("busy.log"), "keep me\r\n");
  UseAreaLog("busy.log");
  // Set directly before the write, so that it strikes the opening of the log. It is switched off
  // again before the file is read back and the fixture cleans up.
  platform::InjectFileFailure(1, 5);
  diag::LogWrite(0, 2, '?', "msg");
  platform::InjectFileFailure(0, 0);
  EXPECT_FALSE(diag::AreaMgrLog().open);
  EXPECT_EQ(ReadFile(dir_.File("busy.log")), "keep me\r\n");
  // Dir() already ends in its separator, so the file name follows directly.
  const std::string report = "Unable to create log file: '" + dir_.Dir() + "busy.log'; IO error 5";
  std::vector<std::string> want;
  for (size_t i = 0; i < report.size(); i += 80) want.push_back(report.substr(i, 80));
  want.push_back("msg");
  EXPECT_EQ(ConsoleLines(), want);
}

TEST_F(LogTest, PendingResultOfTheCallerSurvivesALogWrite) {
  UseAreaLog("area.log");
  // Stands for a caller that has a failed operation of its own still to look at. The log does its
  // own file work in between: it has to open in spite of the pending 2 and must leave that 2 for
  // the caller.
  platform::SetIoResult(2, "other.dat");
  diag::LogWrite(0, 2, '?', "between");
  EXPECT_TRUE(diag::AreaMgrLog().open);
  EXPECT_EQ(platform::IoResult(), 2);
  diag::CloseLogFiles();
  EXPECT_NE(ReadFile(dir_.File("area.log")).find("? 09:05:07  between\r\n"), std::string::npos);
}

TEST_F(LogTest, FailingWriteIntoTheLogRaises) {
  UseAreaLog("area.log");
  // Opens the log first, so that the injected failure hits the writing of a line. A failure to
  // open would be reported on the console and not thrown.
  diag::LogWrite(0, 2, '?', "opened");
  platform::InjectFileFailure(1, 101);
  EXPECT_THROW(diag::LogWrite(0, 2, '?', "lost"), platform::IoFailure);
  platform::InjectFileFailure(0, 0);
  // Takes any result the failed write left, so that it does not reach TearDown() or the next test.
  platform::IoResult();
}

TEST_F(LogTest, CloseLogFilesClosesOnlyOpenLogs) {
  diag::CloseLogFiles();  // nothing open: nothing happens, no result left
  EXPECT_FALSE(platform::IoPending());
  UseAreaLog("area.log");
  diag::LogWrite(0, 2, '?', "x");
  diag::CloseLogFiles();
  EXPECT_FALSE(diag::AreaMgrLog().open);
  EXPECT_FALSE(platform::IoPending());
}

TEST_F(LogTest, LongTextIsCutTo255) {
  UseAreaLog("area.log", 6);
  // The limit applies to the text without its stamp: the line in the file has the 8 characters of
  // the style 6 stamp and then 255 of the 300. The second search makes sure that no 256th follows.
  diag::LogWrite(0, 2, '?', std::string(300, 'x'));
  diag::CloseLogFiles();
  const std::string file = ReadFile(dir_.File("area.log"));
  EXPECT_NE(file.find("      ? " + std::string(255, 'x') + "\r\n"), std::string::npos);
  EXPECT_EQ(file.find(std::string(256, 'x')), std::string::npos);
}

}  // namespace
