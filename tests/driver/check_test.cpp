// The dry run: every verdict of the conversion on directories made for it,
// the exit status, and a directory left byte for byte and time for time as
// it was.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "dir_state.h"
#include "driver/check.h"
#include "driver/verdict.h"
#include "driver_support.h"
#include "tools/sample_dir.h"

namespace {

using namespace drivertest;

// One directory entry of a case: a file of `Size` bytes, or a directory.
struct Entry {
  std::string Name;
  int64_t Size;  // -1: a directory
};

// Files are filled with 0x5A and hold no real records, so the verdicts expected in kCases can
// depend on names and sizes only.
void Make(const fs::path& dir, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    if (e.Size < 0)
      fs::create_directory(dir / e.Name);
    else
      WriteBytes(dir / e.Name, Bytes(static_cast<size_t>(e.Size), 0x5A));
  }
}

struct CheckCase {
  const char* Name;
  std::vector<Entry> Entries;
  // The lines without the directory in front ("<name>: <verdict>"), batch
  // order; "@" stands for the directory where it appears inside a line.
  std::vector<std::string> Lines;
  // 0 when at least one of the five files was found and none is corrupt or without a free backup
  // name, otherwise 1. Files that are not found do no harm as long as one is there.
  int Status;
};

// The five names in the order and spelling of the report. This array must stay above kCases:
// WithHatch() reads it while kCases is being initialized, and objects in one source file are
// initialized in the order they are defined.
const std::string kNotFoundAll[] = {"hatch.tvn: not found", "MGICFILE.TVN: not found",
                                    "fareas.tvn: not found", "grpfile.tvn: not found",
                                    "nodefile.tvn: not found"};

// For cases about hatch.tvn alone: its line takes the first place, and the other four files remain
// "not found".
std::vector<std::string> WithHatch(const std::string& hatchLine) {
  std::vector<std::string> out(std::begin(kNotFoundAll), std::end(kNotFoundAll));
  out[0] = hatchLine;
  return out;
}

// Takes all ten backup names: `first`, then the stem with 1 to 9. Number 5 is a directory and the
// rest are files, most of them empty, so a name counts as taken whatever stands under it. The
// entry for 9 comes last, which one case relies on to free it.
std::vector<Entry> TenBackups(const std::string& first, const std::string& stem) {
  std::vector<Entry> out = {{first, 1}};
  for (char d = '1'; d <= '9'; ++d) out.push_back({stem + d, d == '5' ? -1 : 0});
  return out;
}

// Each file has an old and a new record size: 214 and 242 bytes for hatch.tvn, 2500 and 2556, 2535
// and 2539, 2561 and 2565, 388 and 398 for the others in order. A multiple of the new size is
// already updated, and this is decided first: 25894 is 121 times 214 but also 107 times 242.
// Otherwise a multiple of the old size would be converted, so 428 bytes are 2 records and become
// 484. Anything else is corrupt.
const CheckCase kCases[] = {
    // Nothing to convert: almost always the wrong directory.
    {"empty directory", {}, WithHatch("hatch.tvn: not found"), 1},
    {"every kind needs converting",
     {{"hatch.tvn", 428},
      {"MGICFILE.TVN", 2500},
      {"fareas.tvn", 2535 * 3},
      {"grpfile.tvn", 2561},
      {"nodefile.tvn", 388 * 5}},
     {"hatch.tvn: would be converted: 2 records, 428 bytes to 484 bytes, backup @hatch.bak",
      "MGICFILE.TVN: would be converted: 1 record, 2500 bytes to 2556 bytes, backup "
      "@MGICFILE.BAK",
      "fareas.tvn: would be converted: 3 records, 7605 bytes to 7617 bytes, backup @fareas.bak",
      "grpfile.tvn: would be converted: 1 record, 2561 bytes to 2565 bytes, backup @grpfile.bak",
      "nodefile.tvn: would be converted: 5 records, 1940 bytes to 1990 bytes, backup "
      "@nodefile.bak"},
     0},
    {"empty files and new sizes are already updated",
     {{"hatch.tvn", 0},
      {"MGICFILE.TVN", 2556 * 2},
      {"fareas.tvn", 2539},
      {"grpfile.tvn", 0},
      {"nodefile.tvn", 398}},
     {"hatch.tvn: has already been updated or does not need to be updated (0 bytes)",
      "MGICFILE.TVN: has already been updated or does not need to be updated (5112 bytes)",
      "fareas.tvn: has already been updated or does not need to be updated (2539 bytes)",
      "grpfile.tvn: has already been updated or does not need to be updated (0 bytes)",
      "nodefile.tvn: has already been updated or does not need to be updated (398 bytes)"},
     0},
    // Multiples of both record sizes count as already updated.
    {"multiples of both record sizes",
     {{"hatch.tvn", 25894},
      {"MGICFILE.TVN", 1597500},
      {"fareas.tvn", 2535LL * 2539},
      {"grpfile.tvn", 2561LL * 2565},
      {"nodefile.tvn", 77212}},
     {"hatch.tvn: has already been updated or does not need to be updated (25894 bytes)",
      "MGICFILE.TVN: has already been updated or does not need to be updated (1597500 bytes)",
      "fareas.tvn: has already been updated or does not need to be updated (6436365 bytes)",
      "grpfile.tvn: has already been updated or does not need to be updated (6568965 bytes)",
      "nodefile.tvn: has already been updated or does not need to be updated (77212 bytes)"},
     0},
    {"corrupt",
     {{"hatch.tvn", 215}, {"nodefile.tvn", 389}},
     {"hatch.tvn: is corrupt: 215 bytes, not a multiple of the record size 214",
      "MGICFILE.TVN: not found", "fareas.tvn: not found", "grpfile.tvn: not found",
      "nodefile.tvn: is corrupt: 389 bytes, not a multiple of the record size 388"},
     1},
    {"first backup name taken",
     {{"hatch.tvn", 214}, {"hatch.bak", 5}},
     WithHatch(
         "hatch.tvn: would be converted: 1 record, 214 bytes to 242 bytes, backup @hatch.ba1"),
     0},
    // A backup name taken by a directory or by a case variant is taken.
    {"backup names taken by a directory and a case variant",
     {{"hatch.tvn", 214}, {"hatch.bak", -1}, {"HATCH.BA1", 0}, {"Hatch.Ba2", 0}},
     WithHatch(
         "hatch.tvn: would be converted: 1 record, 214 bytes to 242 bytes, backup @hatch.ba3"),
     0},
    {"last backup name free",
     [] {
       auto e = TenBackups("hatch.bak", "hatch.ba");
       // Drops the entry for hatch.ba9, the last name that is tried, so nine names are taken and
       // the search must go all the way to the end.
       e.pop_back();
       e.push_back({"hatch.tvn", 428});
       return e;
     }(),
     WithHatch(
         "hatch.tvn: would be converted: 2 records, 428 bytes to 484 bytes, backup @hatch.ba9"),
     0},
    {"all ten backup names taken",
     [] {
       auto e = TenBackups("hatch.bak", "hatch.ba");
       // The file itself could be converted, with 2 records of 214 bytes. Only the missing backup
       // name stops it and makes the status 1.
       e.push_back({"hatch.tvn", 428});
       return e;
     }(),
     WithHatch("hatch.tvn: no free backup name: hatch.bak and hatch.ba1 to hatch.ba9 are taken"),
     1},
    {"all ten magic filename backups taken",
     [] {
       // The backups of this file are in capitals like the file itself, and the message must name
       // them that way.
       auto e = TenBackups("MGICFILE.BAK", "MGICFILE.BA");
       e.push_back({"MGICFILE.TVN", 2500});
       return e;
     }(),
     {"hatch.tvn: not found",
      "MGICFILE.TVN: no free backup name: MGICFILE.BAK and MGICFILE.BA1 to MGICFILE.BA9 are "
      "taken",
      "fareas.tvn: not found", "grpfile.tvn: not found", "nodefile.tvn: not found"},
     1},
    // A file found under a case variant is named as it is on disk; a
    // directory of the file's name is not found.
    {"case variant and a directory of the file's name",
     {{"HATCH.TVN", 428}, {"fareas.tvn", -1}},
     {"HATCH.TVN: would be converted: 2 records, 428 bytes to 484 bytes, backup @hatch.bak",
      "MGICFILE.TVN: not found", "fareas.tvn: not found", "grpfile.tvn: not found",
      "nodefile.tvn: not found"},
     0},
};

// Puts the directory in front and then replaces each '@' with it. With "d/", the line "hatch.tvn:
// backup @hatch.bak" becomes "d/hatch.tvn: backup d/hatch.bak". The directory must not contain an
// '@' itself, since the search begins at the start each time and would find it again.
std::string Expand(const std::string& dir, const std::string& line) {
  std::string out = dir + line;
  for (size_t at; (at = out.find('@')) != std::string::npos;) out.replace(at, 1, dir);
  return out;
}

TEST(Check, EveryVerdictAndTheDirectoryUnchanged) {
  for (const CheckCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    // A new directory for every case, so that backup names taken in one do not count in the next.
    TempDir dir;
    Make(dir.Path(), c.Entries);
    // Recorded after Make() and before the check, so that any difference found later comes from
    // the dry run.
    const DirState before = StateOf(dir.Path());
    std::string out;
    EXPECT_EQ(driver::CheckDirectory(dir.ConfigDir(), out), c.Status);
    std::string want;
    for (const std::string& line : c.Lines) want += Expand(dir.ConfigDir(), line) + "\n";
    EXPECT_EQ(out, want);
    EXPECT_TRUE(StateOf(dir.Path()) == before) << "the directory changed";
  }
}

TEST(Check, GeneratedSample) {
  TempDir work;
  const std::string cfg = (work / "cfg").string() + "/";
  ASSERT_EQ(formats::WriteSampleConfig(cfg, 7), 0);
  const DirState before = StateOf(work / "cfg");
  std::string out;
  EXPECT_EQ(driver::CheckDirectory(cfg, out), 0);
  // One line for each of the five files. The checks that follow find every name at the start of a
  // line, so none can be reported twice.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5) << out;
  EXPECT_EQ(out.rfind(cfg + "hatch.tvn: would be converted: ", 0), 0u) << out;
  // The line break in front of the directory ties the match to the start of a line. The first file
  // has none before it and is checked above as the beginning of the whole output.
  for (const char* name : {"MGICFILE.TVN", "fareas.tvn", "grpfile.tvn", "nodefile.tvn"})
    EXPECT_NE(out.find("\n" + cfg + name + ": would be converted: "), std::string::npos) << out;
  EXPECT_TRUE(StateOf(work / "cfg") == before);
}

TEST(Check, MissingDirectoryAndNameJoinedUnchanged) {
  TempDir work;
  std::string out;
  const std::string missing = (work / "nowhere").string() + "/";
  // At this level a missing directory is no error of its own: it gives the same five lines and
  // status as an empty one. The command line refuses it earlier, with status 2.
  EXPECT_EQ(driver::CheckDirectory(missing, out), 1);
  std::string want;
  for (const std::string& line : kNotFoundAll) want += missing + line + "\n";
  EXPECT_EQ(out, want);
  EXPECT_FALSE(fs::exists(work / "nowhere"));

  // As with /FORCE, a directory without its separator is joined as it is.
  WriteBytes(work / "cfghatch.tvn", Bytes(214, 0));
  out.clear();
  // "cfg" and "hatch.tvn" are joined to "cfghatch.tvn", the file just written next to where a
  // directory cfg would be. Finding it shows that no separator was added.
  EXPECT_EQ(driver::CheckDirectory((work / "cfg").string(), out), 0);
  EXPECT_EQ(out.rfind((work / "cfghatch.tvn").string() + ": would be converted: 1 record", 0), 0u)
      << out;
}

// The verdict and the backup search on their own, as the conversion will
// call them.
TEST(Verdict, JudgeFileAndFirstFreeBackupName) {
  TempDir dir;
  // 642 bytes are 3 old records of 214 and no multiple of 242, hence NeedsConversion. The mixed
  // case checks that the verdict keeps the name as it is on disk.
  WriteBytes(dir / "Hatch.Tvn", Bytes(642, 0));
  const driver::Verdict v = driver::JudgeFile(driver::kHatchConversion, dir.ConfigDir());
  EXPECT_EQ(v.Kind, driver::VerdictKind::NeedsConversion);
  EXPECT_EQ(v.Size, 642);
  EXPECT_EQ(v.OnDiskName, "Hatch.Tvn");
  EXPECT_EQ(driver::FirstFreeBackupName(driver::kHatchConversion, dir.ConfigDir()).value().Name,
            "hatch.bak");
  // An empty file in another case is enough to take "hatch.bak". The name offered next is still in
  // the lower case of the conversion, not in that of the file found.
  WriteBytes(dir / "HATCH.BAK", Bytes{});
  EXPECT_EQ(driver::FirstFreeBackupName(driver::kHatchConversion, dir.ConfigDir()).value().Name,
            "hatch.ba1");
  // Looking for files that may be missing must not leave a pending result, which a later caller
  // would take for a failure of its own. The same holds below for a file that is not found.
  EXPECT_EQ(platform::IoResult(), 0) << "a result was left behind";

  const driver::Verdict none = driver::JudgeFile(driver::kNodesConversion, dir.ConfigDir());
  EXPECT_EQ(none.Kind, driver::VerdictKind::NotFound);
  EXPECT_EQ(platform::IoResult(), 0);
}

}  // namespace
