// The conversion without a dialogue through the built program: a table of
// directories (converted, already updated, corrupt, held, unreadable, may
// not be replaced, no free backup name, none there, not a directory) run
// with --convert, with --convert --json and in piped batch mode, against
// standard output, standard error, the exit status and the directory
// afterwards; a second run; a run that meets the lock; names that are not
// valid UTF-8 or hold quotes, backslashes and control characters, read by
// a JSON parser; and the operator's other command-line rough edges.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "driver/state.h"
#include "driver/unattended.h"
#include "driver/verdict.h"
#include "driver_support.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "support/leases.h"
#include "support/tmux.h"
#include "tools/sample.h"

namespace {

using namespace drivertest;
using formats::FileKind;
using Json = nlohmann::json;
using Snap = std::map<std::string, Bytes>;

constexpr uint32_t kSeed = 2828;
constexpr uid_t kRoot = 0;
constexpr uid_t kOperator = 65534;  // the user the permission rows run as
constexpr uid_t kOther = 12345;     // another user, owner of a directory

struct Ran {
  int Status = -1;
  std::string Out, Err;
};

std::string ReadAll(const fs::path& p) {
  const Bytes b = ReadBytes(p);
  return std::string(b.begin(), b.end());
}

// Started: the program running in a child, its output going to files.
class Started {
 public:
  // Starts the program with `args` in `dir` as `uid`, `input` on standard
  // input; the child ends by itself within a minute.
  Started(const fs::path& dir, const std::vector<std::string>& args, uid_t uid,
          const std::string& input = "")
      : out_(scratch_ / "out"), err_(scratch_ / "err") {
    int in[2];
    if (::pipe(in) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::alarm(60);
      const int o = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (o < 0 || e < 0 || ::dup2(in[0], 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
        ::_exit(120);
      ::close(in[1]);
      if (::chdir(dir.c_str()) != 0) ::_exit(121);
      if (uid != kRoot &&
          (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
        ::_exit(122);
      std::vector<char*> argv{const_cast<char*>(TOLUPD_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(TOLUPD_BINARY, argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) ADD_FAILURE();
    ::close(in[1]);
  }
  ~Started() { Wait(); }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  // Running(): the child has not ended yet.
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    Ended(status);
    return false;
  }
  std::string ErrSoFar() const { return ReadAll(err_); }

  Ran Wait() {
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      Ended(status);
    }
    ran_.Out = ReadAll(out_);
    ran_.Err = ReadAll(err_);
    return ran_;
  }

 private:
  void Ended(int status) {
    pid_ = 0;
    ran_.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }
  TempDir scratch_;
  fs::path out_, err_;
  pid_t pid_ = -1;
  Ran ran_;
};

Ran RunTolupd(const fs::path& dir, const std::vector<std::string>& args, uid_t uid = kRoot,
              const std::string& input = "") {
  return Started(dir, args, uid, input).Wait();
}

// Lines(): the lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// ParseLines(): each line of the output through the JSON parser; a line
// that is not one JSON object fails the test.
std::vector<Json> ParseLines(const std::string& text) {
  std::vector<Json> out;
  for (const std::string& line : Lines(text)) {
    Json j = Json::parse(line, nullptr, false);
    EXPECT_TRUE(j.is_object()) << line;
    out.push_back(j.is_object() ? j : Json::object());
  }
  EXPECT_TRUE(text.empty() || text.back() == '\n') << text;
  return out;
}

void Own(const fs::path& p, uid_t uid, mode_t mode) {
  ASSERT_EQ(::chown(p.c_str(), uid, uid), 0) << p;
  ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
}

// One scratch directory that every user may pass through, with cfg/ in it.
struct Work {
  TempDir root;
  fs::path cfg = root / "cfg";
  Work() { ::chmod(root.Path().c_str(), 0755); }
};

const std::string kOthersMissing =
    "cfg/MGICFILE.TVN: not found\ncfg/fareas.tvn: not found\ncfg/grpfile.tvn: not found\n"
    "cfg/nodefile.tvn: not found\n";

struct Row {
  const char* Label;
  std::function<void(Work&)> Setup;  // makes cfg (and whatever it holds)
  uid_t As;
  std::string Out;      // --convert's standard output
  std::string Err;      // its standard error
  int Status;           // the exit status of --convert, with and without --json
  const char* Outcome;  // the first file's outcome in the JSON ("" for no JSON lines)
  std::string Record;   // the piped batch mode's record line of the hatch file ("" for none)
  bool Changes = false;
};

Bytes OldHatch() {
  return formats::SampleOldFile(FileKind::Hatch, kSeed, 2);
}

// What stands in cfg/ after a row: its entries and bytes.
Snap After(const Work& w) {
  return fs::is_directory(w.cfg) ? Snapshot(w.cfg) : Snap{};
}

TEST(Unattended, TableOfDirectories) {
  const std::string hatchPath = "cfg/hatch.tvn: ";
  const auto withHatch = [](Work& w) {
    fs::create_directory(w.cfg);
    WriteBytes(w.cfg / "hatch.tvn", OldHatch());
  };
  const Row rows[] = {
      {"converted", withHatch, kRoot,
       hatchPath + "converted, 2 records, old file kept as hatch.bak\n" + kOthersMissing, "", 0,
       "converted", "hatch.tvn: converted, 2 records, old file kept as hatch.bak", true},
      {"already updated",
       [](Work& w) {
         fs::create_directory(w.cfg);
         WriteBytes(w.cfg / "hatch.tvn", Bytes(242, 0));
       },
       kRoot, hatchPath + "already updated, left as it was\n" + kOthersMissing, "", 0,
       "already-updated", "hatch.tvn: already updated, left as it was"},
      {"corrupt",
       [](Work& w) {
         fs::create_directory(w.cfg);
         WriteBytes(w.cfg / "hatch.tvn", Bytes(300, 7));
       },
       kRoot, hatchPath + "corrupt, left as it was\n" + kOthersMissing, "", 1, "corrupt",
       "hatch.tvn: corrupt, left as it was"},
      {"unreadable",
       [&](Work& w) {
         withHatch(w);
         Own(w.cfg, kOperator, 0755);
         Own(w.cfg / "hatch.tvn", kRoot, 0600);
       },
       kOperator, hatchPath + "share violation, left as it was\n" + kOthersMissing, "", 1,
       "unreadable", "hatch.tvn: share violation, left as it was"},
      {"may not replace",
       [&](Work& w) {
         withHatch(w);
         Own(w.cfg, kOther, 0755);
         Own(w.cfg / "hatch.tvn", kOther, 0644);
       },
       kOperator,
       hatchPath + "may not be replaced by this user here, left as it was\n" + kOthersMissing, "",
       1, "may-not-replace", "hatch.tvn: may not be replaced by this user here, left as it was"},
      {"no free backup name",
       [&](Work& w) {
         withHatch(w);
         WriteBytes(w.cfg / "hatch.bak", {1});
         for (char d = '1'; d <= '9'; ++d)
           WriteBytes(w.cfg / (std::string("hatch.ba") + d), {static_cast<uint8_t>(d)});
       },
       kRoot, hatchPath + "no free backup name, left as it was\n" + kOthersMissing, "", 1,
       "no-free-name", "hatch.tvn: no free backup name, left as it was"},
      {"none there", [](Work& w) { fs::create_directory(w.cfg); }, kRoot,
       "cfg/hatch.tvn: not found\n" + kOthersMissing, "", 1, "not-found", "hatch.tvn: not found"},
      {"not a directory",
       [](Work& w) {
         WriteBytes(w.cfg, {1, 2});
       },
       kRoot, "", "tolupd: cfg: not a directory\n", 2, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Label);
    // Plain lines.
    {
      Work w;
      row.Setup(w);
      const Snap before = After(w);
      const Ran r = RunTolupd(w.root.Path(), {"--convert", "cfg"}, row.As);
      EXPECT_EQ(r.Status, row.Status);
      EXPECT_EQ(r.Out, row.Out);
      EXPECT_EQ(r.Err, row.Err);
      const Snap after = After(w);
      if (!row.Changes) {
        EXPECT_EQ(after, before);
      } else {
        // The old bytes under the backup name, the new file in place, and
        // nothing else of ours.
        EXPECT_EQ(after.size(), 2u);
        EXPECT_EQ(after.at("hatch.bak"), OldHatch());
        EXPECT_EQ(after.at("hatch.tvn").size(), 484u);
      }
    }
    // JSON Lines: the same status, one object per file.
    {
      Work w;
      row.Setup(w);
      const Ran r = RunTolupd(w.root.Path(), {"--convert", "--json", "cfg"}, row.As);
      EXPECT_EQ(r.Status, row.Status);
      EXPECT_EQ(r.Err, row.Err);
      const std::vector<Json> lines = ParseLines(r.Out);
      if (std::string(row.Outcome).empty()) {
        EXPECT_TRUE(lines.empty());
      } else if (lines.size() == 5u) {
        EXPECT_EQ(lines[0].value("name", ""), "hatch.tvn");
        EXPECT_EQ(lines[0].value("path", ""), "cfg/hatch.tvn");
        EXPECT_EQ(lines[0].value("outcome", ""), row.Outcome);
        const char* others[] = {"MGICFILE.TVN", "fareas.tvn", "grpfile.tvn", "nodefile.tvn"};
        for (size_t i = 1; i < 5; ++i) {
          EXPECT_EQ(lines[i].value("name", ""), others[i - 1]);
          EXPECT_EQ(lines[i].value("outcome", ""), "not-found");
          EXPECT_FALSE(lines[i].contains("size"));
        }
        // A file that is there has its size; one left as it was for a
        // reason the operator must see has the reason in words.
        if (row.Outcome != std::string("not-found")) {
          EXPECT_EQ(lines[0].value("size", -1), row.Changes ? 428 : lines[0].value("size", -2));
        }
        const bool refused = row.Status == 1 && row.Outcome != std::string("not-found");
        EXPECT_EQ(lines[0].contains("reason"), refused) << lines[0].dump();
        if (row.Changes) {
          EXPECT_EQ(lines[0].value("records", -1), 2);
          EXPECT_EQ(lines[0].value("new_size", -1), 484);
          EXPECT_EQ(lines[0].value("backup", ""), "hatch.bak");
        }
      } else {
        ADD_FAILURE() << "expected five lines:\n" << r.Out;
      }
    }
    // The batch mode's record of the run says the same of the file.
    if (!row.Record.empty()) {
      Work w;
      row.Setup(w);
      const Ran r = RunTolupd(w.root.Path(), {"/FORCE", "cfg/"}, row.As, "y\n\n\n\n\n\n\n");
      EXPECT_EQ(r.Status, 0);
      EXPECT_NE(r.Err.find(row.Record + "\n"), std::string::npos) << r.Err;
    }
  }
}

// A file another program has open is left as it was (where the system
// can tell: a write lease).
TEST(Unattended, HeldFile) {
  Work w;
  fs::create_directory(w.cfg);
  WriteBytes(w.cfg / "hatch.tvn", OldHatch());
  if (!test_support::LeasesWork(w.cfg)) GTEST_SKIP() << "no leases here";
  const Snap before = Snapshot(w.cfg);
  const int fd = ::open((w.cfg / "hatch.tvn").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const Ran plain = RunTolupd(w.root.Path(), {"--convert", "cfg/"});
  const Ran json = RunTolupd(w.root.Path(), {"--json", "--convert", "cfg/"});
  ::close(fd);
  EXPECT_EQ(plain.Status, 1);
  EXPECT_EQ(plain.Out, "cfg/hatch.tvn: share violation, left as it was\n" + kOthersMissing);
  EXPECT_EQ(json.Status, 1);
  const std::vector<Json> lines = ParseLines(json.Out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].value("outcome", ""), "held");
  EXPECT_EQ(lines[0].value("reason", ""), "share violation: another program has it open");
  EXPECT_EQ(Snapshot(w.cfg), before);
}

// A directory that cannot be locked (a directory planted under the lock
// file's name) leaves every file as it was, and says so for each.
TEST(Unattended, DirectoryThatCannotBeLocked) {
  Work w;
  fs::create_directory(w.cfg);
  WriteBytes(w.cfg / "hatch.tvn", OldHatch());
  fs::create_directory(w.cfg / "tolupd.lck");
  const Snap before = Snapshot(w.cfg);
  const Ran plain = RunTolupd(w.root.Path(), {"--convert", "cfg/"});
  EXPECT_EQ(plain.Status, 1);
  std::string expected;
  for (const char* name :
       {"hatch.tvn", "MGICFILE.TVN", "fareas.tvn", "grpfile.tvn", "nodefile.tvn"})
    expected += std::string("cfg/") + name +
                ": directory not locked: tolupd.lck there is not a lock file, left as it was\n";
  EXPECT_EQ(plain.Out, expected);
  const Ran json = RunTolupd(w.root.Path(), {"--convert", "--json", "cfg/"});
  EXPECT_EQ(json.Status, 1);
  const std::vector<Json> lines = ParseLines(json.Out);
  ASSERT_EQ(lines.size(), 5u);
  for (const Json& j : lines) {
    EXPECT_EQ(j.value("outcome", ""), "not-locked");
    EXPECT_EQ(j.value("reason", ""), "directory not locked: tolupd.lck there is not a lock file");
  }
  EXPECT_EQ(Snapshot(w.cfg), before);
}

// A second run finds every file already updated and changes nothing.
TEST(Unattended, SecondRunSaysAlreadyUpdated) {
  Work w;
  ASSERT_EQ(test_support::Shell(std::string(TOLUPD_MKSAMPLE) + " " +
                                test_support::Quote(w.cfg.string()) + " >/dev/null")
                .Status,
            0);
  const Ran first = RunTolupd(w.root.Path(), {"--convert", "cfg/"});
  EXPECT_EQ(first.Status, 0);
  EXPECT_EQ(first.Err, "");
  const std::vector<std::string> lines = Lines(first.Out);
  ASSERT_EQ(lines.size(), 5u) << first.Out;
  for (const std::string& l : lines) EXPECT_NE(l.find(": converted, "), std::string::npos) << l;
  const Snap converted = Snapshot(w.cfg);
  const Ran second = RunTolupd(w.root.Path(), {"--convert", "cfg/"});
  EXPECT_EQ(second.Status, 0);
  EXPECT_EQ(second.Out,
            "cfg/hatch.tvn: already updated, left as it was\n"
            "cfg/MGICFILE.TVN: already updated, left as it was\n"
            "cfg/fareas.tvn: already updated, left as it was\n"
            "cfg/grpfile.tvn: already updated, left as it was\n"
            "cfg/nodefile.tvn: already updated, left as it was\n");
  EXPECT_EQ(Snapshot(w.cfg), converted);
}

// A run that meets the directory's lock waits, says so once on standard
// error, and converts once the lock is given back.
TEST(Unattended, WaitsForTheLock) {
  Work w;
  fs::create_directory(w.cfg);
  WriteBytes(w.cfg / "hatch.tvn", OldHatch());
  auto lock = std::make_unique<platform::DirLock>();
  ASSERT_EQ(lock->Try(w.cfg.string()), platform::DirLock::Outcome::Taken);
  Started run(w.root.Path(), {"--convert", "cfg/"}, kRoot);
  const std::string waiting(driver::kLockWaitingLine);
  const auto until = test_support::Until(20000);
  while (run.ErrSoFar() != waiting && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(run.ErrSoFar(), waiting);
  EXPECT_TRUE(run.Running());
  EXPECT_EQ(ReadBytes(w.cfg / "hatch.tvn"), OldHatch());
  lock.reset();
  const Ran r = run.Wait();
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, waiting);
  EXPECT_EQ(r.Out,
            "cfg/hatch.tvn: converted, 2 records, old file kept as hatch.bak\n" + kOthersMissing);
}

// HexToBytes(): the bytes of a lower-case hexadecimal text.
std::string HexToBytes(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The path as a program reads it back: its exact bytes when the JSON has
// them, else the string itself.
std::string PathOf(const Json& j) {
  if (j.contains("path_bytes")) return HexToBytes(j.value("path_bytes", ""));
  return j.value("path", "");
}

// Every output is valid JSON whatever bytes the directory's name holds, and
// the exact name can be read back from it.
TEST(Unattended, JsonOfAnyName) {
  const struct {
    const char* Label;
    std::string Dir;
    bool Valid;
  } names[] = {
      {"quotes and backslashes", "q\"uo\\te", true},
      {"control characters", std::string("c\x01t\x1b[1m\x7f") + "l", true},
      {"a line end and a tab", "line\nend\ttab", true},
      {"a byte that is not UTF-8", "code\x82page\xff", false},
      {"a cut sequence", "cut\xE2\x82", false},
      {"UTF-8 letters", "\xC3\xA9t\xC3\xA9", true},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.Label);
    Work w;
    const fs::path dir = w.root / n.Dir;
    ASSERT_EQ(test_support::Shell(std::string(TOLUPD_MKSAMPLE) + " " +
                                  test_support::Quote(dir.string()) + " >/dev/null")
                  .Status,
              0);
    const std::string given = n.Dir + "/";
    const struct {
      std::vector<std::string> Args;
      const char* Outcome;
      int Status;
    } runs[] = {
        {{"--check", "--json", given}, "would-convert", 0},
        {{"--convert", "--json", given}, "converted", 0},
        {{"--check", "--json", given}, "already-updated", 0},
        {{"--undo", "--dry-run", "--json", given}, "would-restore", 0},
        {{"--undo", "--json", given}, "restored", 0},
    };
    for (const auto& run : runs) {
      SCOPED_TRACE(run.Args[0] + " " + run.Outcome);
      const Ran r = RunTolupd(w.root.Path(), run.Args);
      EXPECT_EQ(r.Status, run.Status) << r.Err;
      const std::vector<Json> lines = ParseLines(r.Out);
      ASSERT_EQ(lines.size(), 5u) << r.Out;
      for (const Json& j : lines) {
        EXPECT_EQ(j.value("outcome", ""), run.Outcome);
        EXPECT_EQ(j.contains("path_bytes"), !n.Valid) << j.dump();
        EXPECT_FALSE(j.contains("name_bytes"));
        EXPECT_EQ(PathOf(j), given + j.value("name", "")) << j.dump();
        // Every file of the sample has (or had) its first backup name.
        const std::map<std::string, std::string> backups = {{"hatch.tvn", "hatch.bak"},
                                                            {"MGICFILE.TVN", "MGICFILE.BAK"},
                                                            {"fareas.tvn", "fareas.bak"},
                                                            {"grpfile.tvn", "grpfile.bak"},
                                                            {"nodefile.tvn", "nodefile.bak"}};
        EXPECT_EQ(j.value("backup", ""), backups.at(j.value("name", ""))) << j.dump();
      }
    }
  }
}

// The operator's rough edges on the command line.
TEST(Unattended, CommandLineRows) {
  Work w;
  fs::create_directory(w.cfg);
  WriteBytes(w.cfg / "hatch.tvn", OldHatch());
  fs::create_directory(w.root / "empty");
  WriteBytes(w.root / "hatch.bak", Bytes(214, 0));
  Own(w.root / "hatch.bak", kRoot, 0600);
  const std::string tooLong(256, 'x');
  const std::string kTry = "Try 'tolupd --help'.\n";
  const struct {
    std::vector<std::string> Args;
    uid_t As;
    std::string Out;  // a prefix of standard output
    std::string Err;
    int Status;
  } rows[] = {
      // --undo of a directory with none of the five exits 1, as --check.
      {{"--undo", "empty"}, kRoot, "hatch.tvn: not found\n", "", 1},
      {{"--undo", "--dry-run", "empty"}, kRoot, "hatch.tvn: not found\n", "", 1},
      {{"--check", "empty"}, kRoot, "empty/hatch.tvn: not found\n", "", 1},
      // The synopsis has -h.
      {{"-h"}, kRoot, "Usage: tolupd [/FORCE DIR | -SFI]\n", "", 0},
      // --dump of a file this user may not read gives the system's reason.
      {{"--dump", "hatch.bak"},
       kOperator,
       "",
       "tolupd: hatch.bak: cannot be opened: Permission denied\n",
       1},
      // One wording for a directory that is too long, given or from TOLVEN.
      {{"--check", tooLong},
       kRoot,
       "",
       "tolupd: the directory given is longer than 255 characters; nothing was done\n",
       2},
      {{"--convert", tooLong},
       kRoot,
       "",
       "tolupd: the directory given is longer than 255 characters; nothing was done\n",
       2},
      {{"/FORCE", tooLong},
       kRoot,
       "",
       "tolupd: the directory given is longer than 255 characters; nothing was done\n",
       2},
      // --json and --convert read strictly.
      {{"--json"},
       kRoot,
       "",
       "tolupd: --json goes only with --check, --convert and --undo\n" + kTry,
       2},
      {{"--dump", "--json", "cfg/hatch.tvn"},
       kRoot,
       "",
       "tolupd: --json goes only with --check, --convert and --undo\n" + kTry,
       2},
      {{"--check", "--json=yes"}, kRoot, "", "tolupd: option '--json' takes no value\n" + kTry, 2},
      {{"--convert", "cfg", "empty"},
       kRoot,
       "",
       "tolupd: --convert takes at most one directory; 'empty' is one too many\n"
       "Usage: tolupd --convert [--json] [DIR]\n" +
           kTry,
       2},
      {{"--convert", "--check"},
       kRoot,
       "",
       "tolupd: --convert and --check exclude each other\n" + kTry,
       2},
      {{"--convert", "--dry-run"},
       kRoot,
       "",
       "tolupd: --dry-run goes only with --undo\nUsage: tolupd --undo [--dry-run] [--json] "
       "[DIR]\n" +
           kTry,
       2},
      {{"--convert", "nowhere"}, kRoot, "", "tolupd: nowhere: no such directory\n", 2},
  };
  for (const auto& row : rows) {
    std::string shown;
    for (const std::string& a : row.Args)
      shown += (a.size() > 20 ? a.substr(0, 20) + "..." : a) + " ";
    SCOPED_TRACE(shown);
    const Ran r = RunTolupd(w.root.Path(), row.Args, row.As);
    EXPECT_EQ(r.Status, row.Status);
    EXPECT_EQ(r.Err, row.Err);
    EXPECT_EQ(r.Out.rfind(row.Out, 0), 0u) << r.Out;
  }
  // TOLVEN that is too long: the same words for each mode.
  for (const char* mode : {"--check", "--convert", "--undo"}) {
    const auto o = test_support::Shell("cd " + test_support::Quote(w.root.Path().string()) +
                                       " && TOLVEN=" + tooLong + " " + TOLUPD_BINARY + " " + mode +
                                       " </dev/null 2>&1 >/dev/null; echo $?");
    EXPECT_EQ(
        o.Text,
        "tolupd: the directory in TOLVEN is longer than 255 characters; nothing was done\n2\n")
        << mode;
  }
  // The usage names every option of the synopsis.
  const Ran help = RunTolupd(w.root.Path(), {"--help"});
  for (const char* line :
       {"       tolupd --check [--json] [DIR]\n", "       tolupd --convert [--json] [DIR]\n",
        "       tolupd --undo [--dry-run] [--json] [DIR]\n",
        "       tolupd -h | --help | --version\n"})
    EXPECT_NE(help.Out.find(line), std::string::npos) << line;
}

// The bash completion: what it offers for the words typed so far.
TEST(Unattended, BashCompletion) {
  if (test_support::Shell("command -v bash >/dev/null").Status != 0) GTEST_SKIP() << "no bash";
  Work w;
  fs::create_directory(w.root / "cfg");
  fs::create_directory(w.root / "cfg2");
  WriteBytes(w.root / "cfg" / "hatch.tvn", {1});
  const std::string script = std::string(TOLUPD_SOURCE_DIR) + "/packaging/tolupd.bash-completion";
  const struct {
    std::string Words;  // the words typed, the last one being completed
    std::string Offered;
  } rows[] = {
      {"tolupd --c", "--check --convert"},
      {"tolupd --con", "--convert"},
      {"tolupd -", "--check --convert --undo --dump --help -h --version -SFI"},
      {"tolupd /F", "/FORCE"},
      {"tolupd /FORCE cf", "cfg cfg2"},
      {"tolupd /FORCE cfg x", ""},
      {"tolupd --convert --j", "--json"},
      {"tolupd --undo --", "--dry-run --json --help"},
      {"tolupd --dump --", "--old --new --help"},
      {"tolupd --check cfg", "cfg cfg2"},
      {"tolupd --convert --json cfg/", ""},
      {"tolupd --dump cfg/h", "cfg/hatch.tvn"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Words);
    std::string words = row.Words;
    if (words.back() == ' ') words += "''";
    const auto o = test_support::Shell(
        "cd " + test_support::Quote(w.root.Path().string()) + " && bash -c " +
        test_support::Quote(". " + test_support::Quote(script) + "; COMP_WORDS=(" + words +
                            "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tolupd; "
                            "for w in \"${COMPREPLY[@]}\"; do echo \"$w\"; done | LC_ALL=C sort"));
    EXPECT_EQ(o.Status, 0);
    // In byte order, one a line.
    std::vector<std::string> offered;
    std::istringstream in(row.Offered);
    for (std::string word; in >> word;) offered.push_back(word);
    std::sort(offered.begin(), offered.end());
    std::string expected;
    for (const std::string& word : offered) expected += word + "\n";
    EXPECT_EQ(o.Text, expected);
  }
}

// StdoutToNull: while it lives, this process's standard output goes nowhere
// (the lines of the runs below are not the test's output).
class StdoutToNull {
 public:
  StdoutToNull() : saved_(::dup(STDOUT_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
  ~StdoutToNull() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  StdoutToNull(const StdoutToNull&) = delete;
  StdoutToNull& operator=(const StdoutToNull&) = delete;

 private:
  int saved_;
};

const std::pair<const driver::FileConversion*, FileKind> kFiles[] = {
    {&driver::kHatchConversion, FileKind::Hatch},
    {&driver::kMagicFilesConversion, FileKind::MgicFile},
    {&driver::kFileAreasConversion, FileKind::FArea},
    {&driver::kGroupsConversion, FileKind::Group},
    {&driver::kNodesConversion, FileKind::Node}};

// FiveOldFiles(): the five files in the old layout in `dir`; their bytes.
std::map<std::string, Bytes> FiveOldFiles(const TempDir& dir) {
  std::map<std::string, Bytes> old;
  for (const auto& [c, kind] : kFiles) {
    old[std::string(c->SearchName)] = formats::SampleOldFile(kind, kSeed, 3);
    WriteBytes(dir / std::string(c->SearchName), old[std::string(c->SearchName)]);
  }
  return old;
}

// ConvertedNames(): the files of `after` that are converted (their old
// bytes under one of their backup names), in the batch order; every other
// file must be as it was with nothing under a backup name, and no other
// name may be left but an empty lock file.
std::vector<std::string> ConvertedNames(const Snap& after, std::map<std::string, Bytes>& old) {
  std::vector<std::string> converted;
  for (const auto& [c, kind] : kFiles) {
    const std::string name(c->SearchName);
    // The backups: any of the ten names (a failed search passes one over).
    std::vector<std::string> backups;
    for (int i = 0; i < driver::kBackupNames; ++i)
      if (after.count(driver::BackupNameAt(*c, i))) backups.push_back(driver::BackupNameAt(*c, i));
    const Bytes& bytes = after.count(name) ? after.at(name) : Bytes{};
    if (bytes == old[name]) {
      EXPECT_TRUE(backups.empty()) << name;
      continue;
    }
    EXPECT_EQ(bytes.size(), 3u * c->NewSize) << name;
    EXPECT_EQ(backups.size(), 1u) << name;
    if (backups.size() == 1u) {
      EXPECT_EQ(after.at(backups[0]), old[name]) << name;
    }
    converted.push_back(name);
  }
  // (A run ended by a signal may leave its empty lock file: the next run
  // takes it and removes it.)
  const size_t lockFile = after.count("tolupd.lck") && after.at("tolupd.lck").empty() ? 1 : 0;
  EXPECT_EQ(after.size(), 5 + converted.size() + lockFile) << "names left behind";
  return converted;
}

// OperationsOfACleanRun(): the file operations of --convert on the five
// files, without failures.
uint64_t OperationsOfACleanRun() {
  TempDir dir;
  FiveOldFiles(dir);
  driver::ResetState();
  const uint64_t from = platform::FileOperationCount();
  int status = -1;
  {
    const StdoutToNull quiet;
    status = driver::RunConvert(dir.ConfigDir(), false);
  }
  EXPECT_EQ(status, 0);
  return platform::FileOperationCount() - from;
}

// A failure at every file operation of a --convert run over the five files:
// each file is either as it was (nothing under its backup name) or
// converted (its old bytes under its backup name), and no other name is
// left; a run that ends without the failure converted every file, exit 0.
TEST(Unattended, FailureAtEveryOperation) {
  const platform::FaultInjectionScope scope;
  const uint64_t operations = OperationsOfACleanRun();
  ASSERT_GT(operations, 20u);
  int raisedRuns = 0;
  for (int nth = 1; nth <= static_cast<int>(operations); ++nth) {
    SCOPED_TRACE("operation " + std::to_string(nth));
    TempDir dir;
    std::map<std::string, Bytes> old = FiveOldFiles(dir);
    driver::ResetState();
    platform::InjectFileFailure(nth, 101);
    int status = -1;
    bool raised = false;
    try {
      const StdoutToNull quiet;
      status = driver::RunConvert(dir.ConfigDir(), nth % 2 == 0);
    } catch (const platform::IoFailure& failure) {
      raised = true;
      EXPECT_EQ(failure.Code(), 101);
    }
    platform::InjectFileFailure(0, 0);
    platform::IoResult();
    raisedRuns += raised ? 1 : 0;
    const std::vector<std::string> converted = ConvertedNames(Snapshot(dir.Path()), old);
    if (!raised && converted.size() == 5) {
      EXPECT_EQ(status, 0);
    }
  }
  EXPECT_GT(raisedRuns, 0);
  driver::ResetState();
}

// SIGINT at every file operation of a --convert run (in a child): the run
// ends with the signal's status, each file as it was or converted, and
// standard output has the line of exactly the files converted, in order.
TEST(Unattended, InterruptAtEveryOperation) {
  const platform::FaultInjectionScope scope;
  const uint64_t operations = OperationsOfACleanRun();
  for (int nth = 1; nth <= static_cast<int>(operations); ++nth) {
    SCOPED_TRACE("operation " + std::to_string(nth));
    TempDir dir, out;
    std::map<std::string, Bytes> old = FiveOldFiles(dir);
    const fs::path lines = out / "out";
    const int status = RunInChild([&] {
      ::alarm(60);
      const int fd = ::open(lines.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, STDOUT_FILENO);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
      driver::ResetState();
      platform::InjectFileAction(nth, [] { ::raise(SIGINT); });
      ::_exit(driver::RunConvert(dir.ConfigDir(), false));
    });
    EXPECT_EQ(status, 1000 + SIGINT);
    const std::vector<std::string> converted = ConvertedNames(Snapshot(dir.Path()), old);
    std::string expected;
    for (const auto& [c, kind] : kFiles) {
      const std::string name(c->SearchName);
      if (std::find(converted.begin(), converted.end(), name) == converted.end()) break;
      expected += dir.ConfigDir() + name + ": converted, 3 records, old file kept as ";
      expected += name == "MGICFILE.TVN" ? "MGICFILE.BAK" : name.substr(0, name.size() - 3) + "bak";
      expected += "\n";
    }
    EXPECT_EQ(ReadAll(lines), expected);
  }
}

}  // namespace
