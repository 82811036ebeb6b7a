// Taking a conversion back: round trips over the sample configuration and
// over the good records of every format, the choice among several backups,
// the files that are refused or have nothing to undo, the dry run, and the
// backup that the dry run of the conversion names.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "dir_state.h"
#include "driver/check.h"
#include "driver/undo.h"
#include "platform/fault_injection.h"
#include "tests/formats/old_records.h"
#include "tools/sample.h"
#include "tools/sample_dir.h"
#include "undo_support.h"

namespace {

using namespace drivertest;
using driver::FileConversion;
using formats::FileKind;

constexpr uint32_t kSeed = 2718;

const std::vector<std::string> kRestoredAll = {
    "restored hatch.tvn from hatch.bak", "restored MGICFILE.TVN from MGICFILE.BAK",
    "restored fareas.tvn from fareas.bak", "restored grpfile.tvn from grpfile.bak",
    "restored nodefile.tvn from nodefile.bak"};
const std::vector<std::string> kOldLayoutAll = {
    "hatch.tvn: already in the old layout", "MGICFILE.TVN: already in the old layout",
    "fareas.tvn: already in the old layout", "grpfile.tvn: already in the old layout",
    "nodefile.tvn: already in the old layout"};

// Convert the sample, undo, and the directory is byte for byte as before:
// the backups are gone, since each was put back under its file's name. A
// second undo finds nothing to do, and converting again makes the same
// directory as the first conversion (the same backup names are free).
// Both ways the conversion makes its backups.
TEST(UndoRoundTrip, SampleConfiguration) {
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "links" : "no links");
    platform::SetHardLinksForTest(links);
    TempDir dir;
    ASSERT_EQ(formats::WriteSampleConfig(dir.ConfigDir(), kSeed), 0);
    WriteBytes(dir / "other.dat", {1, 2, 3});
    const Snap before = Snapshot(dir.Path());
    ConvertAll(dir);
    const Snap converted = Snapshot(dir.Path());
    ASSERT_EQ(converted.size(), before.size() + 5);

    const UndoRun undo = UndoAll(dir);
    EXPECT_EQ(undo.Lines, kRestoredAll);
    EXPECT_EQ(undo.Status, 0);
    EXPECT_EQ(Snapshot(dir.Path()), before);

    const UndoRun again = UndoAll(dir);
    EXPECT_EQ(again.Lines, kOldLayoutAll);
    EXPECT_EQ(again.Status, 0);

    ConvertAll(dir);
    EXPECT_EQ(Snapshot(dir.Path()), converted);
  }
  platform::SetHardLinksForTest(true);
}

// The good old record of each format in a file of three records: as built,
// with every byte the conversion drops changed, and with its first byte
// changed. Converted and taken back, the file is byte for byte as before,
// read in blocks of one record and in the default blocks.
TEST(UndoRoundTrip, FormatFixtures) {
  const std::pair<FileKind, Bytes (*)()> fixtures[] = {{FileKind::MgicFile, formats_test::OldMgic},
                                                       {FileKind::Hatch, formats_test::OldHatch},
                                                       {FileKind::FArea, formats_test::OldFArea},
                                                       {FileKind::Group, formats_test::OldGroup},
                                                       {FileKind::Node, formats_test::OldNode}};
  for (size_t i = 0; i < 5; ++i) {
    const FileConversion& c = *kKinds[i].Conversion;
    ASSERT_EQ(fixtures[i].first, kKinds[i].Kind);
    const Bytes good = fixtures[i].second();
    Bytes dropped = good;
    for (uint8_t& b : dropped)
      if (b == 0xEE) b = 0x11;
    Bytes first = good;
    first[0] = static_cast<uint8_t>(first[0] + 1);
    Bytes file = good;
    file.insert(file.end(), dropped.begin(), dropped.end());
    file.insert(file.end(), first.begin(), first.end());
    for (const size_t block : {size_t{1}, size_t{256 * 1024}}) {
      SCOPED_TRACE(std::string(c.SearchName) + ", blocks of " + std::to_string(block));
      Converted f(c, file);
      ASSERT_NE(f.converted, f.before);
      driver::State().CopyBlockBytes = block;
      const driver::UndoOutcome o = driver::UndoFile(c, f.dir.ConfigDir(), false);
      EXPECT_EQ(o.Line,
                "restored " + std::string(c.SearchName) + " from " + std::string(c.BackupName));
      EXPECT_FALSE(o.Refused);
      EXPECT_EQ(Snapshot(f.dir.Path()), f.before);
    }
  }
}

// Converted twice with the file changed in between: two backups, of which
// only the second converts to the present file; it is put back, the first
// stays.
TEST(UndoRoundTrip, ConvertedTwiceWithAChangeBetween) {
  const FileConversion& c = driver::kHatchConversion;
  const Bytes first = formats::SampleOldFile(FileKind::Hatch, kSeed, 3);
  const Bytes second = formats::SampleOldFile(FileKind::Hatch, kSeed + 1, 4);
  TempDir dir;
  WriteBytes(dir / "hatch.tvn", first);
  Convert(dir, c);
  WriteBytes(dir / "hatch.tvn", second);
  Convert(dir, c);
  ASSERT_EQ(ReadBytes(dir / "hatch.bak"), first);
  ASSERT_EQ(ReadBytes(dir / "hatch.ba1"), second);

  const UndoRun undo = UndoAll(dir);
  EXPECT_EQ(undo.Lines[0], "restored hatch.tvn from hatch.ba1");
  EXPECT_EQ(undo.Status, 0);
  const Snap after = Snapshot(dir.Path());
  EXPECT_EQ(Names(after), (std::vector<std::string>{"hatch.bak", "hatch.tvn"}));
  EXPECT_EQ(after.at("hatch.tvn"), second);
  EXPECT_EQ(after.at("hatch.bak"), first);
}

// A file that bore a case variant of its name (copied from a DOS machine)
// gets the name as written from the conversion; the undo puts the original
// bytes back under that name: the case it had is not recorded anywhere.
TEST(UndoRoundTrip, CaseVariantComesBackUnderTheNameAsWritten) {
  const FileConversion& c = driver::kHatchConversion;
  const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 2);
  TempDir dir;
  WriteBytes(dir / "HATCH.TVN", old);
  if (fs::exists(dir / "hatch.tvn")) GTEST_SKIP() << "the file system ignores case";
  Convert(dir, c);
  ASSERT_EQ(Names(Snapshot(dir.Path())), (std::vector<std::string>{"hatch.bak", "hatch.tvn"}));
  EXPECT_EQ(driver::UndoFile(c, dir.ConfigDir(), false).Line, "restored hatch.tvn from hatch.bak");
  EXPECT_EQ(Snapshot(dir.Path()), (Snap{{"hatch.tvn", old}}));
}

// One hatch file converted from `old`, then changed by a case; what the
// undo says, whether it refuses, and what the directory holds afterwards.
struct UndoCase {
  const char* Name;
  std::function<void(const TempDir&, const Bytes& old)> Change;
  std::string Line;
  bool Refused;
  // The files afterwards by name: "old" (the original), "new" (its
  // conversion), "same" (as the case left it); names not listed are gone.
  std::vector<std::pair<std::string, std::string>> After;
};

const Bytes& HatchOld() {
  static const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 3);
  return old;
}

// The original with a byte that the conversion drops changed (the tail of
// the second record): another file that converts to the same bytes.
Bytes Twin(const Bytes& old, uint8_t salt) {
  Bytes b = old;
  b[214 + 212] = static_cast<uint8_t>(b[214 + 212] ^ salt);
  return b;
}

const std::string kNoneConverts =
    "hatch.tvn: not undone: no backup converts to the present file (changed since the "
    "conversion?)";

const std::vector<UndoCase>& UndoCases() {
  static const std::vector<UndoCase> cases = {
      {"as converted",
       [](const TempDir&, const Bytes&) {},
       "restored hatch.tvn from hatch.bak",
       false,
       {{"hatch.tvn", "old"}}},
      {"the file edited in its last record",
       [](const TempDir& d, const Bytes&) {
         Bytes b = ReadBytes(d / "hatch.tvn");
         b[b.size() - 10] ^= 1;
         WriteBytes(d / "hatch.tvn", b);
       },
       kNoneConverts,
       true,
       {{"hatch.tvn", "same"}, {"hatch.bak", "old"}}},
      {"a record added to the file",
       [](const TempDir& d, const Bytes&) {
         Bytes b = ReadBytes(d / "hatch.tvn");
         b.resize(b.size() + 242, 0);
         WriteBytes(d / "hatch.tvn", b);
       },
       kNoneConverts,
       true,
       {{"hatch.tvn", "same"}, {"hatch.bak", "old"}}},
      {"a record taken from the file",
       [](const TempDir& d, const Bytes&) {
         Bytes b = ReadBytes(d / "hatch.tvn");
         b.resize(b.size() - 242);
         WriteBytes(d / "hatch.tvn", b);
       },
       kNoneConverts,
       true,
       {{"hatch.tvn", "same"}, {"hatch.bak", "old"}}},
      {"the backup is of another file",
       [](const TempDir& d, const Bytes&) {
         WriteBytes(d / "hatch.bak", formats::SampleOldFile(FileKind::Hatch, kSeed + 5, 3));
       },
       kNoneConverts,
       true,
       {{"hatch.tvn", "same"}, {"hatch.bak", "same"}}},
      {"the backup is in the new layout",
       [](const TempDir& d, const Bytes&) { fs::copy_file(d / "hatch.tvn", d / "hatch.ba1"); },
       "restored hatch.tvn from hatch.bak",
       false,
       {{"hatch.tvn", "old"}, {"hatch.ba1", "new"}}},
      {"no backup at all",
       [](const TempDir& d, const Bytes&) { fs::remove(d / "hatch.bak"); },
       "hatch.tvn: already updated, no backup: nothing to undo",
       false,
       {{"hatch.tvn", "same"}}},
      {"two backups that differ both convert to it",
       [](const TempDir& d, const Bytes& old) { WriteBytes(d / "hatch.ba2", Twin(old, 1)); },
       "hatch.tvn: not undone: hatch.bak and hatch.ba2 both convert to the present file but "
       "differ",
       true,
       {{"hatch.tvn", "same"}, {"hatch.bak", "old"}, {"hatch.ba2", "same"}}},
      {"three that differ",
       [](const TempDir& d, const Bytes& old) {
         WriteBytes(d / "hatch.ba1", old);
         WriteBytes(d / "hatch.ba9", Twin(old, 2));
       },
       "hatch.tvn: not undone: hatch.bak, hatch.ba1 and hatch.ba9 all convert to the present "
       "file but differ",
       true,
       {{"hatch.tvn", "same"}, {"hatch.bak", "old"}, {"hatch.ba1", "old"}, {"hatch.ba9", "same"}}},
      {"a byte-identical copy of the backup",
       [](const TempDir& d, const Bytes& old) { WriteBytes(d / "hatch.ba3", old); },
       "restored hatch.tvn from hatch.bak",
       false,
       {{"hatch.tvn", "old"}, {"hatch.ba3", "old"}}},
      {"the backup under a later name, a directory under the first",
       [](const TempDir& d, const Bytes&) {
         fs::rename(d / "hatch.bak", d / "hatch.ba4");
         fs::create_directory(d / "hatch.bak");
       },
       "restored hatch.tvn from hatch.ba4",
       false,
       {{"hatch.tvn", "old"}, {"hatch.bak", "same"}}},
      {"the file already in the old layout",
       [](const TempDir& d, const Bytes& old) { WriteBytes(d / "hatch.tvn", old); },
       "hatch.tvn: already in the old layout",
       false,
       {{"hatch.tvn", "old"}, {"hatch.bak", "old"}}},
      {"the file missing",
       [](const TempDir& d, const Bytes&) { fs::remove(d / "hatch.tvn"); },
       "hatch.tvn: not found",
       false,
       {{"hatch.bak", "old"}}},
      {"the file corrupt",
       [](const TempDir& d, const Bytes&) { WriteBytes(d / "hatch.tvn", Bytes(215, 1)); },
       "hatch.tvn: is corrupt, nothing to undo",
       false,
       {{"hatch.tvn", "same"}, {"hatch.bak", "old"}}},
  };
  return cases;
}

TEST(UndoCases, EachCaseSaysWhatItDoesAndDoesIt) {
  const FileConversion& c = driver::kHatchConversion;
  const Bytes converted = ExpectedNewFile(c, HatchOld());
  for (const UndoCase& uc : UndoCases()) {
    SCOPED_TRACE(uc.Name);
    Converted f(c, HatchOld());
    uc.Change(f.dir, HatchOld());
    const Snap changed = Snapshot(f.dir.Path());
    driver::State().CopyBlockBytes = 214;  // a record at a time
    const driver::UndoOutcome o = driver::UndoFile(c, f.dir.ConfigDir(), false);
    EXPECT_EQ(o.Line, uc.Line);
    EXPECT_EQ(o.Refused, uc.Refused);
    Snap want = {{"other.dat", {1, 2, 3}}};
    for (const auto& [name, what] : uc.After)
      want[name] = what == "old" ? HatchOld() : what == "new" ? converted : changed.at(name);
    EXPECT_EQ(Snapshot(f.dir.Path()), want);
  }
}

// A backup found under a case variant of its name, as the conversion finds
// names, is put back under the file's name and named as it is on disk.
TEST(UndoCases, BackupUnderACaseVariantOfItsName) {
  const FileConversion& c = driver::kHatchConversion;
  Converted f(c, HatchOld());
  fs::rename(f.dir / "hatch.bak", f.dir / "Hatch.BAK");
  if (fs::exists(f.dir / "hatch.bak")) GTEST_SKIP() << "the file system ignores case";
  const driver::UndoOutcome o = driver::UndoFile(c, f.dir.ConfigDir(), false);
  EXPECT_EQ(o.Line, "restored hatch.tvn from Hatch.BAK");
  EXPECT_EQ(Snapshot(f.dir.Path()), f.before);
}

// The restored file bears the read-only mark of the backup, whatever the
// converted file it replaces bore (Windows hands a replaced file's mark to
// the file that takes its place).
TEST(UndoCases, TheRestoredFileHasTheBackupsReadOnlyMark) {
  const FileConversion& c = driver::kHatchConversion;
  for (const bool backupReadOnly : {false, true}) {
    SCOPED_TRACE(backupReadOnly ? "read-only backup" : "writable backup");
    Converted f(c, HatchOld());
    const std::string live = f.dir.ConfigDir() + "hatch.tvn";
    const std::string backup = f.dir.ConfigDir() + "hatch.bak";
    platform::SetFileAttr(backup, backupReadOnly ? platform::attr::kReadOnly : 0);
    platform::SetFileAttr(live, platform::attr::kReadOnly);
    ASSERT_EQ(platform::IoResult(), 0);
    EXPECT_EQ(driver::UndoFile(c, f.dir.ConfigDir(), false).Line,
              "restored hatch.tvn from hatch.bak");
    const uint8_t marks = platform::GetFileAttr(live);
    ASSERT_EQ(platform::IoResult(), 0);
    EXPECT_EQ((marks & platform::attr::kReadOnly) != 0, backupReadOnly);
    EXPECT_EQ(ReadBytes(f.dir / "hatch.tvn"), HatchOld());
    platform::SetFileAttr(live, 0);
    platform::IoResult();
  }
}

// The dry run says what the undo would do, file by file, and changes
// nothing; the undo then does just that.
TEST(UndoDryRun, SaysWhatItWouldDoAndChangesNothing) {
  TempDir dir;
  ASSERT_EQ(formats::WriteSampleConfig(dir.ConfigDir(), kSeed), 0);
  ConvertAll(dir);
  Bytes nodes = ReadBytes(dir / "nodefile.tvn");
  nodes[3] ^= 0x40;
  WriteBytes(dir / "nodefile.tvn", nodes);
  fs::remove(dir / "fareas.bak");
  const DirState before = StateOf(dir.Path());
  const std::string notUndone =
      "nodefile.tvn: not undone: no backup converts to the present file (changed since the "
      "conversion?)";

  const UndoRun dry = UndoAll(dir, true);
  EXPECT_EQ(dry.Lines,
            (std::vector<std::string>{"would restore hatch.tvn from hatch.bak",
                                      "would restore MGICFILE.TVN from MGICFILE.BAK",
                                      "fareas.tvn: already updated, no backup: nothing to undo",
                                      "would restore grpfile.tvn from grpfile.bak", notUndone}));
  EXPECT_EQ(dry.Status, 1);
  EXPECT_EQ(StateOf(dir.Path()), before);

  const UndoRun undo = UndoAll(dir);
  EXPECT_EQ(undo.Lines,
            (std::vector<std::string>{"restored hatch.tvn from hatch.bak",
                                      "restored MGICFILE.TVN from MGICFILE.BAK",
                                      "fareas.tvn: already updated, no backup: nothing to undo",
                                      "restored grpfile.tvn from grpfile.bak", notUndone}));
  EXPECT_EQ(undo.Status, 1);
}

// The dry run of the conversion names, for a file already updated, the
// backup that converts to it: the one an undo would put back, none when
// the undo would refuse.
TEST(UndoCheck, AlreadyUpdatedNamesTheBackupThatConvertsToIt) {
  Converted f(driver::kHatchConversion, HatchOld());
  WriteBytes(f.dir / "nodefile.tvn", Bytes(398, 0));
  WriteBytes(f.dir / "nodefile.ba1", formats::SampleOldFile(FileKind::Node, kSeed, 1));
  const std::string d = f.dir.ConfigDir();
  std::string out;
  driver::CheckDirectory(d, out);
  EXPECT_NE(out.find(d +
                     "hatch.tvn: has already been updated or does not need to be updated (726 "
                     "bytes), from " +
                     d + "hatch.bak\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(d + "nodefile.tvn: has already been updated or does not need to be updated "
                         "(398 bytes)\n"),
            std::string::npos)
      << out;

  WriteBytes(f.dir / "hatch.ba1", Twin(HatchOld(), 1));
  out.clear();
  driver::CheckDirectory(d, out);
  EXPECT_NE(out.find(d + "hatch.tvn: has already been updated or does not need to be updated (726 "
                         "bytes)\n"),
            std::string::npos)
      << out;
}

}  // namespace
