// ConvertFile on temporary directories: every outcome of the failure list,
// checked on the files byte for byte, on the box that was shown and on the
// status line.
#include <gtest/gtest.h>

#include "base/keys.h"
#include "base/run_errors.h"
#include "driver/convert.h"
#include "driver/state.h"
#include "driver_support.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "tools/sample.h"

namespace {

using namespace drivertest;
using driver::FileConversion;
using formats::FileKind;

constexpr uint32_t kSeed = 4711;

const std::string kNotFound = "not found";
const std::string kAlready = "has already been updated or does not need to be updated.";

// The descriptors match the record formats they convert.
TEST(ConvertFileTable, DescriptorsAgreeWithTheRecordFormats) {
  ASSERT_EQ(driver::FileConversions().size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const FileConversion& c = *driver::FileConversions()[i];
    const formats::RecordFormat& f = formats::FormatOf(kKinds[i].Kind);
    EXPECT_EQ(&c, kKinds[i].Conversion);
    EXPECT_EQ(c.SearchName, f.fileName);
    EXPECT_EQ(c.OldSize, f.oldSize);
    EXPECT_EQ(c.NewSize, f.newSize);
    EXPECT_EQ(c.ConvertRecord, f.convert);
    EXPECT_EQ(c.BackupStem, c.BackupName.substr(0, c.BackupName.size() - 1));
  }
}

// One case of a hatch file that is reported and left alone.
struct ReportCase {
  const char* Name;
  std::function<void(const TempDir&)> Setup;
  std::vector<std::string> Lines;  // "@" stands for ConfigDir + "HATCH.TVN"
  std::string Button;
};

const std::vector<ReportCase>& ReportCases() {
  static const std::vector<ReportCase> cases = {
      {"missing", [](const TempDir&) {}, {"@", kNotFound}, "Continue"},
      {"directory of that name",
       [](const TempDir& d) { fs::create_directory(d / "hatch.tvn"); },
       {"@", kNotFound},
       "Continue"},
      {"empty",
       [](const TempDir& d) { WriteBytes(d / "hatch.tvn", {}); },
       {"@", "", kAlready},
       "Continue"},
      {"two new records",
       [](const TempDir& d) { WriteBytes(d / "hatch.tvn", Bytes(2 * 242, 0x41)); },
       {"@", "", kAlready},
       "Continue"},
      {"121 old records are also 107 new ones",
       [](const TempDir& d) {
         WriteBytes(d / "hatch.tvn", formats::SampleOldFile(FileKind::Hatch, kSeed, 121));
       },
       {"@", "", kAlready},
       "Continue"},
      {"215 bytes",
       [](const TempDir& d) { WriteBytes(d / "hatch.tvn", Bytes(215, 1)); },
       {"@", "is corrupt"},
       "Abort"},
      {"every backup name taken",
       [](const TempDir& d) {
         WriteBytes(d / "hatch.tvn", formats::SampleOldFile(FileKind::Hatch, kSeed, 2));
         WriteBytes(d / "hatch.bak", {'b'});
         for (char digit = '1'; digit <= '9'; ++digit)
           WriteBytes(d / (std::string("hatch.ba") + digit), {static_cast<uint8_t>(digit)});
       },
       {"Too many backup files for", "@"},
       "Abort"},
  };
  return cases;
}

TEST(ConvertFileReports, EachCaseShowsItsBoxAndChangesNothing) {
  for (const ReportCase& rc : ReportCases()) {
    SCOPED_TRACE(rc.Name);
    platform::MemoryDevice& dev = FreshConsole();
    TempDir dir;
    rc.Setup(dir);
    driver::State().ConfigDir = dir.ConfigDir();
    const auto before = Snapshot(dir.Path());
    dev.PushKey(keys::kEnter);

    driver::ConvertHatch();

    EXPECT_EQ(Snapshot(dir.Path()), before);
    EXPECT_FALSE(driver::State().FilesConverted);
    EXPECT_EQ(dev.keyWaits, 1);
    const auto boxes = BoxesShown(dev);
    ASSERT_EQ(boxes.size(), 1u);
    std::vector<std::string> want = rc.Lines;
    for (auto& l : want)
      if (l == "@") l = dir.ConfigDir() + "HATCH.TVN";
    EXPECT_EQ(boxes[0].Lines, want);
    EXPECT_EQ(boxes[0].Buttons, std::vector<std::string>{rc.Button});
    // Nothing was written on the status line.
    EXPECT_EQ(CurrentScreen().Trimmed(25), "");
  }
}

// The path line shows the characters of a UTF-8 ConfigDir as their code
// page 437 glyphs ('?' for none), not its bytes one by one (the screen
// text is compared in UTF-8).
TEST(ConvertFileReports, PathLineShowsTheNameNotItsBytes) {
  platform::MemoryDevice& dev = FreshConsole();
  TempDir dir;
  // dir/café/Кат/ (missing): the not-found box.
  driver::State().ConfigDir = dir.ConfigDir() + "caf\xC3\xA9/\xD0\x9A\xD0\xB0\xD1\x82/";
  dev.PushKey(keys::kEnter);

  driver::ConvertHatch();

  const auto boxes = BoxesShown(dev);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Lines,
            (std::vector<std::string>{
                dir.ConfigDir() + "caf\xC3\xA9/" + std::string(3, '?') + "/HATCH.TVN", kNotFound}));
}

// A file whose size is a multiple of both record sizes counts as already
// updated, for every kind.
TEST(ConvertFileReports, MultipleOfBothSizesIsAlreadyUpdated) {
  const std::pair<FileKind, int> counts[] = {{FileKind::MgicFile, 639},
                                             {FileKind::Hatch, 121},
                                             {FileKind::FArea, 2539},
                                             {FileKind::Group, 2565},
                                             {FileKind::Node, 199}};
  for (size_t i = 0; i < 5; ++i) {
    const FileConversion& c = *kKinds[i].Conversion;
    SCOPED_TRACE(std::string(c.SearchName));
    ASSERT_EQ(counts[i].first, kKinds[i].Kind);
    ASSERT_TRUE(formats::SampleCountIsAmbiguous(counts[i].first, counts[i].second));
    platform::MemoryDevice& dev = FreshConsole();
    TempDir dir;
    WriteBytes(dir / std::string(c.SearchName),
               formats::SampleOldFile(counts[i].first, kSeed, counts[i].second));
    driver::State().ConfigDir = dir.ConfigDir();
    const auto before = Snapshot(dir.Path());

    driver::ConvertFile(c);

    EXPECT_EQ(Snapshot(dir.Path()), before);
    const auto boxes = BoxesShown(dev);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Lines,
              (std::vector<std::string>{dir.ConfigDir() + std::string(c.ShownName), "", kAlready}));
  }
}

// The already-updated box also closes on the letter C (in either case).
TEST(ConvertFileReports, AlreadyUpdatedClosesOnC) {
  platform::MemoryDevice& dev = FreshConsole();
  TempDir dir;
  WriteBytes(dir / "hatch.tvn", {});
  driver::State().ConfigDir = dir.ConfigDir();
  dev.PushKeys("cx");
  driver::ConvertHatch();
  EXPECT_EQ(dev.PendingKeys(), 1u);
}

// Every kind is converted: backup under the first backup name with the old
// bytes, a new file of (size / old size) records of the new size, the
// completion box and the status text.
TEST(ConvertFileConverts, EveryKind) {
  for (const ConversionKind& k : kKinds) {
    const FileConversion& c = *k.Conversion;
    SCOPED_TRACE(std::string(c.SearchName));
    platform::MemoryDevice& dev = FreshConsole();
    TempDir dir;
    const Bytes old = formats::SampleOldFile(k.Kind, kSeed, 3);
    WriteBytes(dir / std::string(c.SearchName), old);
    driver::State().ConfigDir = dir.ConfigDir();
    dev.PushKey(keys::kEnter);

    driver::ConvertFile(c);

    const auto after = Snapshot(dir.Path());
    EXPECT_EQ(Names(after),
              (std::vector<std::string>{std::string(c.BackupName), std::string(c.SearchName)}));
    EXPECT_EQ(after.at(std::string(c.BackupName)), old);
    const Bytes& made = after.at(std::string(c.SearchName));
    EXPECT_EQ(made.size(), 3u * c.NewSize);
    EXPECT_EQ(made, ExpectedNewFile(c, old));
    EXPECT_TRUE(driver::State().FilesConverted);

    ASSERT_EQ(dev.waits.size(), 1u);
    const Screen shown = Waits(dev)[0];
    const auto box = FindBox(shown);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->Lines, (std::vector<std::string>{"Update procedure completed", "",
                                                    "Please run TOLCFG Index to complete",
                                                    "update procedure"}));
    EXPECT_EQ(box->Buttons, std::vector<std::string>{"Ok"});
    EXPECT_EQ(shown.Trimmed(25), std::string(c.StatusText));
    EXPECT_EQ(shown.Attr(1, 25), tui::Colors().Status);
    // The status text stays after the box has closed.
    EXPECT_EQ(CurrentScreen().Trimmed(25), std::string(c.StatusText));
  }
}

// A hatch record as bytes: the converter's fields land where the new layout
// wants them and whatever stood behind a string's length is not carried.
TEST(ConvertFileConverts, LeftoversBehindStringsBecomeZero) {
  Bytes old(214, 0xEE);  // every byte a leftover unless set below
  old[0] = 3;            // field 1: LenStr[12] "ABC"
  old[1] = 'A', old[2] = 'B', old[3] = 'C';
  old[13] = 2;  // field 2: LenStr[79] "P:"
  old[14] = 'P', old[15] = ':';
  old[93] = 0;   // field 3: empty LenStr[12]
  old[106] = 0;  // field 4: empty LenStr[20]
  old[127] = 1;  // field 5: LenStr[80] "x"
  old[128] = 'x';
  old[208] = 7;  // field 6: one byte
  old[209] = 9;  // field 7: one byte
                 // 210..213: dropped tail
  Bytes two = old;
  two.insert(two.end(), old.begin(), old.end());

  platform::MemoryDevice& dev = FreshConsole();
  TempDir dir;
  WriteBytes(dir / "hatch.tvn", two);
  driver::State().ConfigDir = dir.ConfigDir();
  dev.PushKey(keys::kEnter);
  driver::ConvertHatch();

  Bytes rec(242, 0);
  rec[0] = 3, rec[1] = 'A', rec[2] = 'B', rec[3] = 'C';  // LenStr[40] at 0
  rec[41] = 2, rec[42] = 'P', rec[43] = ':';             // LenStr[79] at 41
  rec[155] = 1, rec[156] = 'x';                          // LenStr[80] at 155
  rec[236] = 7;                                          // field 6
  rec[237] = 9;                                          // field 7, then a zero tail
  Bytes want = rec;
  want.insert(want.end(), rec.begin(), rec.end());
  EXPECT_EQ(ReadBytes(dir / "hatch.tvn"), want);
  EXPECT_EQ(ReadBytes(dir / "hatch.bak"), two);
}

// Backup names: the first free one of .bak, .ba1 ... .ba9; the digit 0 is
// never used.
TEST(ConvertFileConverts, NumberedBackups) {
  for (int taken = 1; taken <= 9; ++taken) {
    SCOPED_TRACE(taken);
    platform::MemoryDevice& dev = FreshConsole();
    TempDir dir;
    const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 2);
    WriteBytes(dir / "hatch.tvn", old);
    WriteBytes(dir / "hatch.ba0", {'0'});
    WriteBytes(dir / "hatch.bak", {'k'});
    for (int d = 1; d < taken; ++d) WriteBytes(dir / ("hatch.ba" + std::to_string(d)), {'d'});
    driver::State().ConfigDir = dir.ConfigDir();
    dev.PushKey(keys::kEnter);
    driver::ConvertHatch();

    const std::string backup = "hatch.ba" + std::to_string(taken);
    const auto after = Snapshot(dir.Path());
    EXPECT_EQ(after.at(backup), old);
    EXPECT_EQ(after.at("hatch.tvn"), ExpectedNewFile(driver::kHatchConversion, old));
    EXPECT_EQ(after.at("hatch.bak"), Bytes{'k'});
    EXPECT_EQ(after.at("hatch.ba0"), Bytes{'0'});
    // .ba0, .bak, the numbered names taken before, the backup, the new file
    EXPECT_EQ(after.size(), static_cast<size_t>(taken) + 3);
  }
}

// A file copied from a DOS machine, in capitals: found, moved to the
// backup name and recreated under the search name.
TEST(ConvertFileConverts, UpperCaseNameOnDisk) {
  platform::MemoryDevice& dev = FreshConsole();
  TempDir dir;
  const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 2);
  WriteBytes(dir / "HATCH.TVN", old);
  driver::State().ConfigDir = dir.ConfigDir();
  dev.PushKey(keys::kEnter);
  driver::ConvertHatch();

  const auto after = Snapshot(dir.Path());
  EXPECT_EQ(Names(after), (std::vector<std::string>{"hatch.bak", "hatch.tvn"}));
  EXPECT_EQ(after.at("hatch.bak"), old);
  EXPECT_EQ(after.at("hatch.tvn"), ExpectedNewFile(driver::kHatchConversion, old));
}

// Two case variants of the name: the one converted is moved to the backup,
// the other is never emptied or overwritten by the new file.
TEST(ConvertFileConverts, CaseVariantBesideTheFileIsKept) {
#ifdef _WIN32
  GTEST_SKIP() << "the file system ignores case: no two names differ only in case";
#endif
  platform::MemoryDevice& dev = FreshConsole();
  TempDir dir;
  const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 2);
  const Bytes other = formats::SampleOldFile(FileKind::Hatch, kSeed + 1, 3);
  WriteBytes(dir / "HATCH.TVN", old);
  WriteBytes(dir / "Hatch.tvn", other);
  driver::State().ConfigDir = dir.ConfigDir();
  dev.PushKey(keys::kEnter);
  driver::ConvertHatch();

  const auto after = Snapshot(dir.Path());
  EXPECT_EQ(Names(after), (std::vector<std::string>{"Hatch.tvn", "hatch.bak", "hatch.tvn"}));
  EXPECT_EQ(after.at("hatch.bak"), old);
  EXPECT_EQ(after.at("Hatch.tvn"), other);
  EXPECT_EQ(after.at("hatch.tvn"), ExpectedNewFile(driver::kHatchConversion, old));
}

// The example of the description: 428 bytes become 484.
TEST(ConvertFileConverts, TwoHatchRecordsBecome484Bytes) {
  platform::MemoryDevice& dev = FreshConsole();
  TempDir dir;
  WriteBytes(dir / "hatch.tvn", formats::SampleOldFile(FileKind::Hatch, kSeed, 2));
  driver::State().ConfigDir = dir.ConfigDir();
  dev.PushKey(keys::kEnter);
  driver::ConvertHatch();
  EXPECT_EQ(fs::file_size(dir / "hatch.tvn"), 484u);
  EXPECT_EQ(fs::file_size(dir / "hatch.bak"), 428u);
}

// A ConfigDir without its separator is joined to the name as it stands.
TEST(ConvertFileReports, ConfigDirWithoutSeparator) {
  platform::MemoryDevice& dev = FreshConsole();
  TempDir dir;
  WriteBytes(dir / "hatch.tvn", formats::SampleOldFile(FileKind::Hatch, kSeed, 2));
  driver::State().ConfigDir = dir.Path().string();
  dev.PushKey(keys::kEnter);
  driver::ConvertHatch();
  const auto boxes = BoxesShown(dev);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Lines,
            (std::vector<std::string>{dir.Path().string() + "HATCH.TVN", kNotFound}));
}

// The number of the first file operation of a hatch conversion in `dir`
// that is called `op` (its file name containing `file`), from a clean run
// in a scratch copy of the directory.
int FirstOperation(const TempDir& dir, std::string_view op, std::string_view file = {}) {
  TempDir copy;
  for (const auto& e : fs::directory_iterator(dir.Path()))
    fs::copy(e.path(), copy / e.path().filename().string());
  FreshConsole().PushKey(keys::kEnter);
  driver::State().ConfigDir = copy.ConfigDir();
  const auto ops = OperationsOf([] { driver::ConvertHatch(); });
  return NthOperation(ops, op, 1, file);
}

// A sharing violation on the first try of a backup name (result 162) is
// reported and the file is left alone; the numbered names are not tried.
TEST(ConvertFileReports, ShareViolation) {
  TempDir dir;
  WriteBytes(dir / "hatch.tvn", formats::SampleOldFile(FileKind::Hatch, kSeed, 2));
  const int link = FirstOperation(dir, "FileLink");
  ASSERT_GT(link, 0);
  platform::MemoryDevice& dev = FreshConsole();
  driver::State().ConfigDir = dir.ConfigDir();
  const auto before = Snapshot(dir.Path());
  platform::InjectFileFailure(link, 162);
  dev.PushKey(keys::kEnter);
  driver::ConvertHatch();
  platform::InjectFileFailure(0, 0);

  EXPECT_EQ(Snapshot(dir.Path()), before);
  EXPECT_FALSE(driver::State().FilesConverted);
  const auto boxes = BoxesShown(dev);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Lines,
            (std::vector<std::string>{dir.ConfigDir() + "HATCH.TVN", "share violation"}));
  EXPECT_EQ(boxes[0].Buttons, std::vector<std::string>{"Abort"});
}

// Any other failure of the first backup name goes on with the numbered
// names.
TEST(ConvertFileConverts, OtherRenameFailureTriesTheNextName) {
  TempDir dir;
  const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 2);
  WriteBytes(dir / "hatch.tvn", old);
  const int link = FirstOperation(dir, "FileLink");
  platform::MemoryDevice& dev = FreshConsole();
  driver::State().ConfigDir = dir.ConfigDir();
  platform::InjectFileFailure(link, 5);
  dev.PushKey(keys::kEnter);
  driver::ConvertHatch();
  platform::InjectFileFailure(0, 0);
  EXPECT_EQ(Names(Snapshot(dir.Path())), (std::vector<std::string>{"hatch.ba1", "hatch.tvn"}));
  EXPECT_EQ(ReadBytes(dir / "hatch.ba1"), old);
}

// Read-only marks, set and read through the standard library (the file
// layer under test is not asked).
bool IsReadOnly(const fs::path& p) {
  return (fs::status(p).permissions() & fs::perms::owner_write) == fs::perms::none;
}
void SetReadOnly(const fs::path& p, bool on) {
  constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write;
  fs::permissions(p, on ? kWrite : fs::perms::owner_write,
                  on ? fs::perm_options::remove : fs::perm_options::add);
}

// ReadOnlyMarks(): every entry of a directory with its read-only mark.
using Marks = std::map<std::string, bool>;
Marks ReadOnlyMarks(const fs::path& dir) {
  Marks out;
  for (const auto& e : fs::directory_iterator(dir))
    out[e.path().filename().string()] = IsReadOnly(e.path());
  return out;
}

// Empties a directory, read-only files too (Windows erases none).
void Empty(const TempDir& dir) {
  for (const auto& e : fs::directory_iterator(dir.Path())) SetReadOnly(e.path(), false);
  for (const auto& e : fs::directory_iterator(dir.Path())) fs::remove_all(e.path());
}

// A read-only file under a case variant of its name (HATCH.TVN for
// hatch.tvn) takes the rename path, with a backup that is a second name of
// it or (without links) the old file moved: the new file under hatch.tvn
// is read-only as the old one was. A failure of any file operation from
// the new file's creation on is raised, and the undo leaves the directory
// as it was, bytes and marks, so it can still take away a new file that
// had got the mark.
TEST(ConvertFileReadOnly, CaseVariantKeepsTheMarkAndEveryFailureUndoes) {
  constexpr int kCode = platform::run_error::kWriteFault;
  const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 3);
  const platform::FaultInjectionScope hooksOff;  // links back on, on every path
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "links" : "no links");
    TempDir dir;
    struct Emptied {
      const TempDir& dir;
      ~Emptied() { Empty(dir); }
    } emptied{dir};
    auto setUp = [&] {
      Empty(dir);
      WriteBytes(dir / "HATCH.TVN", old);
      WriteBytes(dir / "other.dat", {1, 2, 3});
      SetReadOnly(dir / "HATCH.TVN", true);
    };
    auto convert = [&] {
      FreshConsole().PushKey(keys::kEnter);
      driver::State().ConfigDir = dir.ConfigDir();
      driver::State().CopyBlockBytes = 2 * driver::kHatchConversion.OldSize;
      platform::SetHardLinksForTest(links);
      driver::ConvertHatch();
    };
    setUp();
    const auto before = Snapshot(dir.Path());
    const Marks marksBefore = ReadOnlyMarks(dir.Path());
    ASSERT_EQ(marksBefore, (Marks{{"HATCH.TVN", true}, {"other.dat", false}}));

    const auto ops = OperationsOf(convert);
    const auto after = Snapshot(dir.Path());
    EXPECT_EQ(Names(after), (std::vector<std::string>{"hatch.bak", "hatch.tvn", "other.dat"}));
    EXPECT_TRUE(after.at("hatch.bak") == old);
    EXPECT_TRUE(after.at("hatch.tvn") == ExpectedNewFile(driver::kHatchConversion, old));
    EXPECT_EQ(ReadOnlyMarks(dir.Path()),
              (Marks{{"hatch.bak", true}, {"hatch.tvn", true}, {"other.dat", false}}));
    const int create = NthOperation(ops, "FileCreateNew");
    ASSERT_GT(create, 0);
    ASSERT_GT(NthOperation(ops, "FileRenameNew", 1, "hatch.tvn"), create);

    for (int nth = create; nth <= static_cast<int>(ops.size()); ++nth) {
      const platform::FileOperation& op = ops[static_cast<size_t>(nth) - 1];
      SCOPED_TRACE(std::to_string(nth) + ": " + op.op + " " + op.file);
      setUp();
      platform::InjectFileFailure(nth, kCode);
      try {
        convert();
        ADD_FAILURE() << "the failure was not raised";
      } catch (const platform::IoFailure& failure) {
        EXPECT_EQ(failure.Code(), kCode);
        EXPECT_EQ(failure.Detail(), dir.ConfigDir() + "HATCH.TVN was left as it was");
      }
      platform::InjectFileFailure(0, 0);
      platform::DropIoResult();
      EXPECT_EQ(ReadOnlyMarks(dir.Path()), marksBefore);
      EXPECT_TRUE(Snapshot(dir.Path()) == before) << "the bytes differ";
    }
  }
}

}  // namespace

namespace {

// A ConfigDir far too long for the box: the path line is cut, nothing is
// written outside the screen and the run goes on.
TEST(ConvertFileReports, VeryLongConfigDir) {
  for (const size_t len : {60u, 69u, 70u, 200u, 255u}) {
    SCOPED_TRACE(len);
    platform::MemoryDevice& dev = drivertest::FreshConsole();
    driver::State().ConfigDir = std::string(len - 1, 'd') + "/";
    dev.PushKey(keys::kEnter);
    driver::ConvertHatch();
    EXPECT_EQ(dev.keyWaits, 1);
    EXPECT_EQ(dev.PendingKeys(), 0u);
    EXPECT_FALSE(driver::State().FilesConverted);
  }
}

// A ConfigDir whose path line is longer than the box may be: the line
// shows the path's end, the directories' last parts and the file's name,
// with the cut marked at its start.
TEST(ConvertFileReports, LongPathLineShowsItsEnd) {
  platform::MemoryDevice& dev = FreshConsole();
  TempDir dir;
  std::string config = dir.ConfigDir();
  for (int i = 1; i <= 4; ++i) config += "very_long_directory_name_0" + std::to_string(i) + "/";
  driver::State().ConfigDir = config;
  dev.PushKey(keys::kEnter);

  driver::ConvertHatch();

  const auto boxes = BoxesShown(dev);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(
      boxes[0].Lines,
      (std::vector<std::string>{
          ".../very_long_directory_name_03/very_long_directory_name_04/HATCH.TVN", kNotFound}));
}

}  // namespace
