// Fault sweep over every registered auto-adder: each run fails one file
// operation in turn (the 1st, the 2nd, ... until a run no longer reaches the
// chosen operation) with a disk write error, then with a denied access, on a
// small BBS directory that each adder takes an area from.
//
// What every run must show:
//   - no crash, and nothing escapes but platform::RunFailure (IoFailure is
//     one); AddressSanitizer checks the bounds in the sanitizer build;
//   - the failure is reported (an exception, or a log line other than
//     "Msg  New area added to BBS"), or it only made the adder skip an
//     update it skips by design when a file cannot be used (IsOptional):
//     that file then holds its old bytes, every other file what the run
//     without a failure leaves;
//   - no data is lost: every file that existed before and still exists
//     holds its old bytes, or the bytes the run without a failure leaves,
//     or lies between the two (its old bytes followed by part of what the
//     add appends); a file that is gone has its old or its new contents in
//     a file the adder left beside it (the TriBBS user file while it is
//     renamed away for its copy).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bbs/bbsautoadd.h"
#include "bbs/bbsreg.h"
#include "bbs_support.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/io_result.h"

namespace {

using bbstest::Bytes;
using Tree = std::map<std::string, Bytes>;  // "setup/NAME" or "bbs/NAME" -> contents

// The run-time errors injected: a disk write error and a denied access
// (a locked or read-only file).
constexpr int kFailureCodes[] = {101, 5};

// Records(): three area records of `size` bytes with directories that are
// not the new area's.
Bytes Records(size_t size, size_t dirOffset, bool lenStr) {
  std::vector<Bytes> recs;
  for (int k = 1; k <= 3; ++k) {
    Bytes r = bbstest::Pattern(size, k);
    const std::string dir = "C:\\OLD\\" + std::to_string(k) + "\\";
    if (lenStr) {
      bbstest::PutLen(r, dirOffset, dir);
    } else {
      std::fill_n(r.begin() + static_cast<std::ptrdiff_t>(dirOffset), 40, 0);
      bbstest::PutRaw(r, dirOffset, dir);
    }
    recs.push_back(r);
  }
  return bbstest::Concat(recs);
}

// Populate(): the BBS files one adder reads and writes.
void Populate(const bbstest::BbsDirs& dirs, const std::string& cls) {
  auto put = [&](const std::string& name, const Bytes& b) {
    bbstest::WriteBytes(dirs.Bbs(name), b);
  };
  if (cls == "TAutoAdder_RA") {
    Bytes recs = Records(168, 46, true);
    for (uint16_t k = 0; k < 3; ++k) bbstest::Put16(recs, k * 168u, static_cast<uint16_t>(k + 1));
    put("FILES.RA", recs);
    put("FILES.RDX", {1, 0, 2, 0, 3, 0});  // index: area k is record k
  } else if (cls == "TAutoAdder_Maximus") {
    bbstest::WriteText(dirs.Bbs("FILEAREA.CTL"),
                       "% areas\r\nFileDivisionBegin u Normal U\r\nFileArea ONE\r\n"
                       "Download C:\\ONE\\\r\nUpload C:\\UP\\\r\nACS Normal\r\nEnd FileArea\r\n"
                       "FileDivisionEnd\r\nFileArea TWO\r\nDownload C:\\TWO\\\r\nEnd FileArea\r\n");
  } else if (cls == "TAutoAdder_Concord") {
    put("FAREAS.DAT", Records(391, 160, true));
    Bytes config = bbstest::Pattern(40, 2);
    bbstest::Put32(config, 34, 7);
    put("CONFIG.DAT", config);
  } else if (cls == "TAutoAdder_PCBoard") {
    // CNAMES.@@@: the record size, then conferences whose list files are
    // DIRk and PATHk in the BBS directory.
    Bytes f(2);
    bbstest::Put16(f, 0, 554);
    for (int k = 0; k < 2; ++k) {
      Bytes r = bbstest::Pattern(554, k);
      std::fill_n(r.begin() + 488, 66, 0);
      bbstest::PutRaw(r, 489, dirs.BBSPath() + "DIR" + std::to_string(k));
      bbstest::PutRaw(r, 521, dirs.BBSPath() + "PATH" + std::to_string(k));
      f.insert(f.end(), r.begin(), r.end());
      put("DIR" + std::to_string(k), Bytes(96, 'd'));
      bbstest::WriteText(dirs.Bbs("PATH" + std::to_string(k)), "C:\\OLD\\\r\n");
    }
    put("CNAMES.@@@", f);
  } else if (cls == "TAutoAdder_Renegade") {
    put("FBASES.DAT", Records(242, 54, true));
  } else if (cls == "TAutoAdder_ProBoard") {
    put("FILECFG.PRO", Records(266, 160, false));
  } else if (cls == "TAutoAdder_TriBBS") {
    put("FAREA.DAT", Bytes(2 * 4096, 0));
    Bytes users;
    for (int i = 0; i < 3 * 2; ++i) users.push_back(static_cast<uint8_t>(1 + i));
    put("USERS.SPF", users);
  } else if (cls == "TAutoAdder_SpitFire") {
    put("SFFAREA.DAT", Records(268, 45, true));
  } else if (cls == "TAutoAdder_TAG") {
    put("FBOARDS.DAT", Records(135, 49, true));
  } else if (cls == "TAutoAdder_ShotGun") {
    Bytes recs = Records(304, 111, true);
    for (uint16_t k = 0; k < 3; ++k)
      bbstest::Put16(recs, k * 304u + 171, static_cast<uint16_t>(10 * (k + 1)));
    put("FA000000.DAT", recs);
  } else if (cls == "TAutoAdder_QuickBBS") {
    put("FILECFG.DAT", Records(234, 67, true));
  }
}

// Snapshot(): every file of both directories. Each run has a directory of
// its own; its name (always of the same length) is replaced by a fixed text
// of that length, so that runs can be compared byte for byte.
Tree Snapshot(const bbstest::BbsDirs& dirs) {
  const bbstest::fs::path root = dirs.AreaList().parent_path().parent_path();
  const std::string name = root.string();
  const std::string fixed(name.size(), '#');
  Tree t;
  for (const char* sub : {"setup", "bbs"})
    for (const auto& e : bbstest::fs::directory_iterator(root / sub)) {
      if (!e.is_regular_file()) continue;
      Bytes b = bbstest::ReadBytes(e.path());
      for (auto at = std::search(b.begin(), b.end(), name.begin(), name.end()); at != b.end();
           at = std::search(at, b.end(), name.begin(), name.end()))
        at = std::copy(fixed.begin(), fixed.end(), at);
      t[std::string(sub) + "/" + e.path().filename().string()] = b;
    }
  return t;
}

bool IsPrefix(const Bytes& a, const Bytes& b) {
  return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// IsOptional(): the files whose update an adder skips, by design, when the
// file cannot be opened or read: the record of added areas (a missing
// FILEAREA.TVN is not written), the RemoteAccess index, Concord's
// CONFIG.DAT and PCBoard's path list. (The TriBBS user file is not among
// them: a user file that cannot be rewritten is warned about.)
bool IsOptional(const std::string& cls, const std::string& file) {
  struct Entry {
    const char* cls;
    const char* file;
  };
  static const Entry kOptional[] = {{"", "setup/FILEAREA.TVN"},
                                    {"TAutoAdder_RA", "bbs/FILES.RDX"},
                                    {"TAutoAdder_Concord", "bbs/CONFIG.DAT"},
                                    {"TAutoAdder_PCBoard", "bbs/PATH1"}};
  for (const Entry& e : kOptional)
    if ((e.cls[0] == 0 || cls == e.cls) && file == e.file) return true;
  return false;
}

struct Outcome {
  Tree after;
  bool threw = false;
  std::string what;
  std::vector<std::string> log;
  uint64_t operations = 0;
};

// RunOnce(): a fresh directory for `type`, the add with the nth file
// operation failing with `code` (nth 0: none).
Outcome RunOnce(uint8_t type, const std::string& cls, int nth, int code, Tree& before) {
  bbstest::BbsDirs dirs;
  Populate(dirs, cls);
  before = Snapshot(dirs);
  bbs::RegisterAllAutoAdders();
  auto adder = bbs::CreateAutoAdder(type);
  Outcome out;
  const uint64_t start = platform::FileOperationCount();
  platform::InjectFileFailure(nth, code);
  try {
    adder->AutoAddArea(bbstest::MakeArea("NEWAREA", "New files", "C:\\FILES\\NEW\\", 1));
  } catch (const platform::RunFailure& f) {
    out.threw = true;
    out.what = f.what();
  }
  platform::InjectFileFailure(0, 0);
  out.operations = platform::FileOperationCount() - start;
  platform::IoResult();
  adder.reset();  // closes what the failure left open
  platform::IoResult();
  out.log = bbstest::LogLines();
  out.after = Snapshot(dirs);
  return out;
}

TEST(FaultSweep, EveryAdderSurvivesAFailureAtEveryFileOperation) {
  for (const bbs::AutoAdderRegistration& reg : bbs::AutoAdderRegistrations()) {
    const uint8_t type = reg.bbsTypes[0];
    const std::string cls = reg.cls->name;
    Tree before;
    const Outcome clean = RunOnce(type, cls, 0, 0, before);
    ASSERT_FALSE(clean.threw) << cls << ": " << clean.what;
    ASSERT_EQ(clean.log, std::vector<std::string>{"Msg  New area added to BBS"}) << cls;
    ASSERT_NE(clean.after, before) << cls << ": the clean run changed nothing";

    int sweeps = 0;
    for (const int code : kFailureCodes)
      for (int n = 1;; ++n) {
        Tree start;
        const Outcome o = RunOnce(type, cls, n, code, start);
        ASSERT_EQ(start, before) << cls;
        if (o.operations < static_cast<uint64_t>(n)) break;  // the failure was never reached
        ++sweeps;
        const std::string at =
            cls + ", operation " + std::to_string(n) + " failing with " + std::to_string(code);

        const bool reported =
            o.threw || o.log != std::vector<std::string>{"Msg  New area added to BBS"};
        // Unreported is allowed only where the adder skips an update by
        // design when the file cannot be used (its result is tested): the
        // files the failure touched then hold their old bytes, and nothing
        // is left behind that the run without a failure does not leave.
        bool skippedOnly = true;
        for (const auto& [name, bytes] : clean.after) {
          const auto it = o.after.find(name);
          if (it != o.after.end() && it->second == bytes) continue;
          skippedOnly &= IsOptional(cls, name) && before.count(name) && it != o.after.end() &&
                         it->second == before.at(name);
        }
        for (const auto& entry : o.after) skippedOnly &= clean.after.count(entry.first) > 0;
        EXPECT_TRUE(reported || skippedOnly)
            << at << ": the failure is neither reported nor a skipped optional update";

        for (const auto& [name, old] : before) {
          // A file the adder removes by design counts as kept as it was.
          const auto cleanIt = clean.after.find(name);
          const Bytes& good = cleanIt != clean.after.end() ? cleanIt->second : old;
          // A copy the adder left beside the file (a renamed original, a
          // temporary copy) keeps the contents too.
          bool keptBeside = false;
          for (const auto& [other, bytes] : o.after)
            keptBeside |= !before.count(other) && (bytes == old || bytes == good);
          const auto it = o.after.find(name);
          if (it == o.after.end()) {
            EXPECT_TRUE(keptBeside) << at << ": " << name << " is gone and its contents with it";
            continue;
          }
          const Bytes& now = it->second;
          EXPECT_TRUE(now == old || now == good || (IsPrefix(old, now) && IsPrefix(now, good)))
              << at << ": " << name << " was damaged (" << old.size() << " bytes before, "
              << now.size() << " now, " << good.size() << " after a clean run)";
        }
      }
    EXPECT_GT(sweeps, 4) << cls;
  }
}

}  // namespace
