// The Maximus adder on control files the tests write: where the new block
// goes, what it takes from the template, the directory check, and the copy
// that keeps every line whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbs/bbs_maximus.h"
#include "bbs_support.h"
#include "platform/fault_injection.h"
#include "platform/files.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kDir = bbstest::kDir;

// Every line gets its CR LF, the last one too, so an empty string in the list becomes a blank
// line.
std::string Join(const Lines& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// The eight lines the adder is expected to write, with the trailing blank line. Only the upload
// directory and the ACS value depend on the template; the rest comes from the new area.
Lines Block(const std::string& upload, const std::string& acs) {
  return {std::string("FileArea ") + bbstest::kTag,
          std::string("Desc ") + bbstest::kDesc,
          "Download " + kDir,
          "Upload " + upload,
          "FileList " + kDir + "FILES.BBS",
          "ACS " + acs,
          "End FileArea",
          ""};
}

// An area as it may stand in a control file. The leading and trailing blanks check that values are
// trimmed. An empty argument leaves its line out, so an area has 4 to 7 lines, which the insert
// positions below count on.
Lines Area(const std::string& name, const std::string& download, const std::string& upload,
           const std::string& acs) {
  Lines l = {"FileArea " + name, "   Desc Area " + name + "   "};
  if (!download.empty()) l.push_back("   Download " + download);
  if (!upload.empty()) l.push_back("   Upload " + upload);
  if (!acs.empty()) l.push_back("   ACS " + acs);
  l.push_back("End FileArea");
  l.push_back("");
  return l;
}

// The left side is taken by value, so appending to it leaves the caller's list as it was.
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The control file of the example: the second area lies in a division
// whose FileDivisionEnd is line 40.
Lines ExampleFile() {
  Lines l = {"% File areas", "FileDivisionBegin utils Normal Utilities"};
  l = l + Area("ONE", "C:\\FILES\\ONE\\", "C:\\UPLOAD\\", "Normal");
  l = l + Area("TWO", "c:\\files\\two", "C:\\INCOMING\\", "Privil");
  while (l.size() < 39) l.push_back("% note " + std::to_string(l.size() + 1));
  l.push_back("fileDivisionEnd");  // line 40
  l = l + Area("THREE", "C:\\FILES\\THREE\\", "", "Normal");
  return l;
}

// One control file and what the add must make of it. templateNo counts the FileArea entries from
// 1, and 0 means no template. When exists is true the file must stay unchanged, and insertAfter,
// upload and acs are not looked at.
struct MaxCase {
  const char* name;
  Lines file;
  uint16_t templateNo;
  std::string dir;
  bool exists;
  size_t insertAfter;  // lines before the new block
  std::string upload, acs;
};

// Far longer than the 255 characters a string with a length byte can hold, so a copy through such
// a string would cut it.
const std::string kLong(1000, 'L');

std::vector<MaxCase> Cases() {
  const Lines ex = ExampleFile();
  // 1 + 7 + 5 = 13 lines without any division, so the block goes behind the last one.
  const Lines noEnd = Lines{"% no divisions"} + Area("A", "C:\\A\\", "C:\\UP\\", "Sysop") +
                      Area("B", "C:\\B\\", "", "");
  const Lines beginAfter = Lines{"FileDivisionBegin one"} + Area("A", "C:\\A\\", "C:\\UP\\", "x") +
                           Lines{"FileDivisionBegin two"} + Area("B", "C:\\B\\", "", "") +
                           Lines{"FileDivisionEnd", "FileDivisionEnd"};  // "two" begins at line 9
  // The template is the second area, behind the division, yet the block goes inside the division:
  // 1 + 5 = 6 lines stand before its end line.
  const Lines endBefore = Lines{"FileDivisionBegin one"} + Area("A", "C:\\A\\", "", "") +
                          Lines{"FILEDIVISIONEND"} + Area("B", "C:\\B\\", "", "x");
  // A division whose name holds "DOWNLOAD" is still a division line.
  const Lines downloadDivision =
      Lines{"FileDivisionBegin one"} + Area("A", "C:\\A\\", "C:\\UP\\", "x") +
      Lines{"FileDivisionBegin Downloads Normal Download areas"} + Area("B", "C:\\B\\", "", "") +
      Lines{"FileDivisionEnd", "FileDivisionEnd"};  // "Downloads" begins at line 9
  const Lines longLines = Lines{"% " + kLong} + Area("A", "C:\\A\\", "C:\\UP\\", "y") +
                          Lines{"   Desc " + kLong} + Lines{"FileDivisionEnd", kLong};
  // An upload equal to the template's download gives way to the new directory; any other upload is
  // kept as written. For the path check the download from the file is put in upper case with a
  // trailing backslash, but the new directory is compared as it stands, so a lower-case one cannot
  // match even its own text.
  return {
      {"Example", ex, 2, kDir, false, 39, "C:\\INCOMING\\", "Privil"},
      {"NoDivisionEndGoesAtTheEnd", noEnd, 1, kDir, false, noEnd.size(), "C:\\UP\\", "Sysop"},
      {"DivisionBeginAfterTheTemplate", beginAfter, 1, kDir, false, 8, "C:\\UP\\", "x"},
      {"BeforeTheLastDivisionEnd", endBefore, 2, kDir, false, 6, kDir, "x"},
      {"TemplateZeroTakesNothing", ex, 0, kDir, false, 39, kDir, ""},
      {"MissingUploadAndAcs", noEnd, 2, kDir, false, noEnd.size(), kDir, ""},
      {"UploadEqualToDownloadBecomesTheNewDirectory",
       Area("A", "c:\\files\\same", "C:\\FILES\\SAME\\", "a"), 1, kDir, false, 7, kDir, "a"},
      // The upload value is compared in the download's form: upper case with
      // a trailing backslash, on both sides.
      {"UploadWithoutBackslashEqualToDownload", Area("A", "C:\\FILES\\A", "C:\\FILES\\A", "a"), 1,
       kDir, false, 7, kDir, "a"},
      {"LowerCaseUploadEqualToDownload", Area("A", "C:\\FILES\\A\\", "c:\\files\\a\\", "a"), 1,
       kDir, false, 7, kDir, "a"},
      {"OtherUploadIsKeptAsWritten", Area("A", "C:\\FILES\\A\\", "c:\\files\\up", "a"), 1, kDir,
       false, 7, "c:\\files\\up", "a"},
      {"DivisionNamedDownloadsClosesTheTemplatesDivision", downloadDivision, 1, kDir, false, 8,
       "C:\\UP\\", "x"},
      {"DownloadAnywhereMatches", ex + Lines{"  dOwNlOaD   c:\\files\\util  "}, 1, kDir, true, 0,
       "", ""},
      {"DownloadInTheTemplateMatches", Area("A", "c:\\Files\\Util", "", ""), 1, kDir, true, 0, "",
       ""},
      {"LowerCaseNewDirectoryNeverMatches", Area("A", "c:\\files\\util\\", "", ""), 1,
       "c:\\files\\util\\", false, 5, "c:\\files\\util\\", ""},
      {"LongLinesAreCopiedWhole", longLines, 1, kDir, false, longLines.size() - 2, "C:\\UP\\", "y"},
  };
}

class Maximus : public testing::TestWithParam<MaxCase> {};

TEST_P(Maximus, AddsTheBlockWhereItBelongs) {
  const MaxCase& c = GetParam();
  bbstest::BbsDirs dirs;
  const std::string before = Join(c.file);
  bbstest::WriteText(dirs.Bbs("FILEAREA.CTL"), before);

  bbs::TAutoAdder_Maximus a;
  bbs::AreaRecord area = bbstest::DefaultArea(c.templateNo);
  // Replaces the default directory, which matters for the lower-case case only.
  area.SetText(formats::kFAreaDirectory, c.dir);
  a.AutoAddArea(area);

  if (c.exists) {
    EXPECT_EQ(bbstest::LogLines(),
              Lines{"Msg  Not adding new area to BBS, area with same path already exists"});
    // A refused area must leave no trace: the control file keeps every byte and the list of added
    // areas gets no record.
    EXPECT_EQ(bbstest::ReadText(dirs.Bbs("FILEAREA.CTL")), before);
    EXPECT_TRUE(dirs.ListRecords().empty());
    return;
  }
  EXPECT_EQ(bbstest::LogLines(), Lines{"Msg  New area added to BBS"});
  Lines expected(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(c.insertAfter));
  Lines block = Block(c.upload, c.acs);
  // Block() fills in kDir, so the two lines that name the new directory, at index 2 and 4, are set
  // again for this case.
  block[2] = "Download " + c.dir;
  block[4] = "FileList " + c.dir + "FILES.BBS";
  expected = expected + block +
             Lines(c.file.begin() + static_cast<std::ptrdiff_t>(c.insertAfter), c.file.end());
  EXPECT_EQ(bbstest::ReadText(dirs.Bbs("FILEAREA.CTL")), Join(expected));
  EXPECT_FALSE(bbstest::fs::exists(dirs.Bbs("FILEAREA.TMP")));

  const auto list = dirs.ListRecords();
  ASSERT_EQ(list.size(), 1u);
  // The checksum is taken over the directory as given, so the lower-case spelling has a value of
  // its own.
  const uint32_t crc = c.dir == kDir ? bbstest::kDirCrc : 0x0DAF738Au;  // CRC-32 of the text
  EXPECT_EQ(list[0],
            bbstest::ExpectedListRecord(c.dir, bbstest::kDesc, c.dir + "FILES.BBS", 1, crc, 0, 0));
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Files, Maximus, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<MaxCase>& i) { return i.param.name; });

TEST(MaximusScan, ExampleInsertsBehindLine39AndLoadsTheTemplate) {
  bbstest::BbsDirs dirs;
  bbstest::WriteText(dirs.Bbs("FILEAREA.CTL"), Join(ExampleFile()));
  // AutoAddArea is not called here, so the test loads the settings itself before it opens the BBS.
  ASSERT_TRUE(bbs::LoadAutoAddSettings());
  // The steps of the procedure, one by one, to see what the scan found.
  struct Probe : bbs::TAutoAdder_Maximus {
    void Load(const bbs::AreaRecord& r) { NewArea = r; }
  } p;
  p.Load(bbstest::DefaultArea(2));
  ASSERT_TRUE(p.OpenBBS());
  p.ResetTemplate();
  // This call does the scan. The insert line and the template values are read only after it, and
  // they describe the whole file because no matching path was found.
  EXPECT_FALSE(p.AreaPathExists());
  EXPECT_EQ(p.InsertLine(), 39u);
  EXPECT_EQ(p.Template().ACS, "Privil");
  EXPECT_EQ(p.Template().Upload, "C:\\INCOMING\\");
  // The file has "c:\files\two"; the scan keeps it in upper case with a backslash added, the form
  // used for comparing. The upload above keeps its spelling.
  EXPECT_EQ(p.Template().Download, "C:\\FILES\\TWO\\");
  p.CloseBBS();
}

// The new control file takes the old one's place in one step: whichever
// file operation of the add fails (each in turn, with a disk write error
// and with a denied access), FILEAREA.CTL afterwards holds either every
// byte it held before or every byte of the complete new file.
TEST(MaximusScan, ControlFileIsAlwaysTheOldOrTheNewOne) {
  const std::string before = Join(ExampleFile());
  std::string after;
  {
    bbstest::BbsDirs dirs;
    bbstest::WriteText(dirs.Bbs("FILEAREA.CTL"), before);
    bbs::TAutoAdder_Maximus a;
    a.AutoAddArea(bbstest::DefaultArea(2));
    // The result of a run without a failure is the only other content allowed below.
    after = bbstest::ReadText(dirs.Bbs("FILEAREA.CTL"));
    ASSERT_NE(after, before);
  }
  int runs = 0;
  for (const int code : {101, 5})
    for (int n = 1;; ++n) {
      // Each run starts from a fresh directory, so damage from one failure cannot carry over to
      // the next.
      bbstest::BbsDirs dirs;
      bbstest::WriteText(dirs.Bbs("FILEAREA.CTL"), before);
      bbs::TAutoAdder_Maximus a;
      const uint64_t start = platform::FileOperationCount();
      platform::InjectFileFailure(n, code);
      try {
        a.AutoAddArea(bbstest::DefaultArea(2));
      } catch (const platform::RunFailure&) {
      }
      // Switched off before anything else, or a failure not yet reached could strike the clean-up.
      platform::InjectFileFailure(0, 0);
      // Read before CloseBBS, so that the operations of the clean-up do not count as part of the
      // add.
      const uint64_t ops = platform::FileOperationCount() - start;
      platform::IoResult();
      try {
        a.CloseBBS();  // closes what the failure left open
      } catch (const platform::RunFailure&) {
      }
      platform::IoResult();
      // Fewer than n operations mean that the failure was never reached. With 20 operations in an
      // add, n = 21 would end the loop for this code.
      if (ops < static_cast<uint64_t>(n)) break;
      ++runs;
      ASSERT_TRUE(bbstest::fs::exists(dirs.Bbs("FILEAREA.CTL")))
          << "operation " << n << " failing with " << code;
      const std::string now = bbstest::ReadText(dirs.Bbs("FILEAREA.CTL"));
      EXPECT_TRUE(now == before || now == after)
          << "operation " << n << " failing with " << code << ": " << now.size() << " bytes";
    }
  // Guards against a loop that ends at once and so checks nothing.
  EXPECT_GT(runs, 10);
}

TEST(MaximusScan, MissingControlFileIsReported) {
  bbstest::BbsDirs dirs;
  bbs::TAutoAdder_Maximus a;
  // The missing file shows up as a log line, not as an exception.
  a.AutoAddArea(bbstest::DefaultArea(1));
  EXPECT_EQ(bbstest::LogLines(), Lines{"Msg  Unable to open " + dirs.BBSPath() + "FILEAREA.CTL"});
}

TEST(MaximusScan, LfOnlyLinesAreKeptAndWrittenWithCrLf) {
  bbstest::BbsDirs dirs;
  // With no division and no template, the block goes to the end, and the upload falls back to the
  // new directory.
  bbstest::WriteText(dirs.Bbs("FILEAREA.CTL"), "% a\nFileArea A\nEnd FileArea\n");
  bbs::TAutoAdder_Maximus a;
  a.AutoAddArea(bbstest::DefaultArea(0));
  EXPECT_EQ(bbstest::ReadText(dirs.Bbs("FILEAREA.CTL")),
            Join(Lines{"% a", "FileArea A", "End FileArea"} + Block(kDir, "")));
}

}  // namespace

namespace {

TEST(MaximusScan, TemporaryFileThatCannotBeCreatedLeavesTheControlFile) {
  bbstest::BbsDirs dirs;
  const std::string before = Join(ExampleFile());
  bbstest::WriteText(dirs.Bbs("FILEAREA.CTL"), before);
  // A directory that already has the name of the temporary file makes creating that file fail.
  bbstest::fs::create_directory(dirs.Bbs("FILEAREA.TMP"));
  bbs::TAutoAdder_Maximus a;
  a.AutoAddArea(bbstest::DefaultArea(2));
  EXPECT_EQ(bbstest::LogLines(), Lines{"Msg  Unable to add new area to BBS"});
  EXPECT_EQ(bbstest::ReadText(dirs.Bbs("FILEAREA.CTL")), before);
  // An area that did not reach the control file must not be recorded as added.
  EXPECT_TRUE(dirs.ListRecords().empty());
}

}  // namespace

namespace {

// A control file that cannot be opened again for the copy is not replaced
// (an empty copy would lose its areas).
TEST(MaximusScan, ControlFileThatCannotBeReopenedIsNotReplaced) {
  bbstest::BbsDirs dirs;
  const std::string before = Join(ExampleFile());
  bbstest::WriteText(dirs.Bbs("FILEAREA.CTL"), before);
  ASSERT_TRUE(bbs::LoadAutoAddSettings());
  struct Probe : bbs::TAutoAdder_Maximus {
    void Load(const bbs::AreaRecord& r) { NewArea = r; }
  } p;
  p.Load(bbstest::DefaultArea(2));
  ASSERT_TRUE(p.OpenBBS());
  // The scan must be over before the injection is set, because operations are counted from there
  // and the second must be the reopening inside AppendArea.
  EXPECT_FALSE(p.AreaPathExists());
  platform::InjectFileFailure(2, 5);  // the close succeeds, the open again fails
  EXPECT_FALSE(p.AppendArea());
  platform::InjectFileFailure(0, 0);
  p.CloseBBS();
  EXPECT_EQ(bbstest::ReadText(dirs.Bbs("FILEAREA.CTL")), before);
  // A failed add must not leave a temporary file beside the control file.
  EXPECT_FALSE(bbstest::fs::exists(dirs.Bbs("FILEAREA.TMP")));
}

}  // namespace
