// Another user of the machine who may write the configuration directory
// (a member of its group) tries to turn a conversion against the operator.
// Three users take part: the directory's owner, an attacker in its group,
// and the operator who runs the conversion (root, or the owner). The
// directory is group-writable with the set-group-ID bit (2775) or with the
// sticky bit (1775). Every row runs in children that take those users'
// ids, and checks the owner, mode, kind and bytes of every name in the
// directory afterwards, that nothing outside it was touched, and how the
// run ended (never with 217).
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <ostream>

#include "driver/check.h"
#include "driver/convert.h"
#include "driver/record.h"
#include "driver/state.h"
#include "driver_support.h"
#include "platform/fault_injection.h"
#include "platform/runtime.h"
#include "tools/sample.h"

namespace {

using namespace drivertest;
using formats::FileKind;

constexpr uid_t kOwner = 12345;     // owns the directory and the configuration
constexpr uid_t kAttacker = 12346;  // another member of the directory's group
constexpr gid_t kGroup = 12350;     // the directory's group
constexpr uint32_t kSeed = 2727;

const driver::FileConversion& kHatch = driver::kHatchConversion;
const driver::FileConversion& kNodes = driver::kNodesConversion;

enum class Operator { Root, Owner };

// Become(): this process takes the ids of `uid`, with the shared group.
void Become(uid_t uid) {
  const gid_t groups[] = {kGroup};
  ::umask(022);
  if (::setgroups(1, groups) != 0 || ::setgid(kGroup) != 0 || ::setuid(uid) != 0) ::_exit(99);
}

// AsUser(): runs `fn` in a child as `uid`; its exit status (what fn
// returns).
int AsUser(uid_t uid, const std::function<int()>& fn) {
  return RunInChild([&] {
    ::alarm(60);
    Become(uid);
    ::_exit(fn());
  });
}

// One entry as lstat sees it: its kind, owner, mode, and its bytes (a
// file) or its target (a symbolic link).
struct Entry {
  char kind = '?';  // f file, l symbolic link, p FIFO, d directory
  uid_t uid = 0;
  mode_t mode = 0;  // (0 for a link)
  Bytes bytes;
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
  os << e.kind << " uid " << e.uid << " mode " << std::oct << e.mode << std::dec << " ";
  if (e.kind == 'l') return os << "-> " << std::string(e.bytes.begin(), e.bytes.end());
  return os << e.bytes.size() << " bytes";
}

using Listing = std::map<std::string, Entry>;

Listing List(const fs::path& dir) {
  Listing out;
  for (const auto& de : fs::directory_iterator(dir)) {
    struct stat st;
    if (::lstat(de.path().c_str(), &st) != 0) continue;
    Entry e;
    e.uid = st.st_uid;
    e.mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode)) {
      e.kind = 'f';
      e.bytes = ReadBytes(de.path());
    } else if (S_ISLNK(st.st_mode)) {
      e.kind = 'l';
      e.mode = 0;
      const std::string target = fs::read_symlink(de.path()).string();
      e.bytes.assign(target.begin(), target.end());
    } else if (S_ISFIFO(st.st_mode)) {
      e.kind = 'p';
    } else if (S_ISDIR(st.st_mode)) {
      e.kind = 'd';
    }
    out[de.path().filename().string()] = e;
  }
  return out;
}

Entry File(uid_t uid, mode_t mode, Bytes bytes) {
  return {'f', uid, mode, std::move(bytes)};
}
Entry Link(uid_t uid, const std::string& target) {
  return {'l', uid, 0, Bytes(target.begin(), target.end())};
}

// What an attacker may plant under a name: a FIFO, a directory, a
// symbolic link that leads nowhere, a file of their own.
enum class Plant { Fifo, Directory, Dangling, File };
constexpr Plant kPlants[] = {Plant::Fifo, Plant::Directory, Plant::Dangling, Plant::File};
const char* NameOf(Plant p) {
  switch (p) {
    case Plant::Fifo:
      return "a FIFO";
    case Plant::Directory:
      return "a directory";
    case Plant::Dangling:
      return "a dangling link";
    case Plant::File:
      return "another user's file";
  }
  return "";
}
const Bytes kPlanted = {'m', 'i', 'n', 'e'};

int PlantAs(const fs::path& at, Plant p) {
  switch (p) {
    case Plant::Fifo:
      return ::mkfifo(at.c_str(), 0666) == 0 ? 0 : 1;
    case Plant::Directory:
      return ::mkdir(at.c_str(), 0777) == 0 ? 0 : 1;
    case Plant::Dangling:
      return ::symlink("gone.dat", at.c_str()) == 0 ? 0 : 1;
    case Plant::File: {
      const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      const bool ok = fd >= 0 && ::write(fd, kPlanted.data(), kPlanted.size()) == 4;
      if (fd >= 0) ::close(fd);
      return ok ? 0 : 1;
    }
  }
  return 1;
}

// What a planted entry is afterwards, untouched (the attacker's umask is
// 022; a directory made in a set-group-ID directory is one too).
Entry Planted(Plant p, mode_t dirMode) {
  switch (p) {
    case Plant::Fifo:
      return {'p', kAttacker, 0644, {}};
    case Plant::Directory:
      return {'d', kAttacker, 0755 | (dirMode & S_ISGID), {}};
    case Plant::Dangling:
      return Link(kAttacker, "gone.dat");
    case Plant::File:
      return File(kAttacker, 0644, kPlanted);
  }
  return {};
}

// Scene: a scratch root that everyone may pass through, with the
// configuration directory cfg/ of the owner and its group (holding the
// owner's old hatch.tvn) and, outside it, a scratch set-user-ID root
// program and a private file of the owner.
struct Scene {
  TempDir root;
  fs::path cfg, outside, program;
  Bytes old;
  Listing outsideBefore;

  explicit Scene(mode_t dirMode)
      : cfg(root / "cfg"),
        outside(root / "outside"),
        program(outside / "setuid-program"),
        old(formats::SampleOldFile(FileKind::Hatch, kSeed, 3)) {
    ::chmod(root.Path().c_str(), 0755);
    fs::create_directory(cfg);
    fs::create_directory(outside);
    ::chmod(outside.c_str(), 0755);
    WriteBytes(program, {0x7f, 'E', 'L', 'F', 's', 'c', 'r', 'a', 't', 'c', 'h'});
    ::chmod(program.c_str(), 04755);
    WriteBytes(outside / "private.dat", {'s', 'e', 'c', 'r', 'e', 't'});
    EXPECT_EQ(::chown((outside / "private.dat").c_str(), kOwner, kOwner), 0);
    ::chmod((outside / "private.dat").c_str(), 0600);
    WriteBytes(cfg / "hatch.tvn", old);
    EXPECT_EQ(::chown((cfg / "hatch.tvn").c_str(), kOwner, kGroup), 0);
    ::chmod((cfg / "hatch.tvn").c_str(), 0664);
    EXPECT_EQ(::chown(cfg.c_str(), kOwner, kGroup), 0);
    ::chmod(cfg.c_str(), dirMode);
    outsideBefore = List(outside);
  }
  std::string ConfigDir() const { return cfg.string() + "/"; }
  // Attacker(): the attacker does `fn` (0 for success).
  void Attacker(const std::function<int()>& fn) const { ASSERT_EQ(AsUser(kAttacker, fn), 0); }
};

// What a run of the operator showed: its exit status, the boxes (one line
// each, a blank line after each box) and the record of the run.
struct Seen {
  int status = -1;
  std::string boxes;
  std::string record;
};

int g_out = -1;
platform::MemoryDevice* g_dev = nullptr;
const driver::FileConversion* g_conv = nullptr;

int ConvertAndTell(int, char**) {
  driver::ConvertFile(*g_conv);
  std::string text;
  for (const ShownBox& b : BoxesShown(*g_dev)) {
    for (const std::string& l : b.Lines) text += l + "\n";
    text += "\n";
  }
  text += '\f' + driver::RecordText();
  if (::write(g_out, text.data(), text.size()) < 0) return 97;
  return 0;
}

// Operate(): the operator converts `conv` in a child (through the run-time
// support, so an unhandled failure shows as 217), with `inChild` done
// first there.
Seen Operate(const Scene& s, Operator op, const driver::FileConversion& conv,
             const std::function<void()>& inChild = {}) {
  platform::MemoryDevice& dev = FreshConsole();
  dev.PushKeys("\r\r\r");
  g_dev = &dev;
  g_conv = &conv;
  driver::State().ConfigDir = s.ConfigDir();
  int out[2];
  if (::pipe(out) != 0) return {};
  const int status = RunInChild([&] {
    ::close(out[0]);
    ::alarm(60);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 2);  // (the record, also written at the end of the run)
    if (op == Operator::Owner) Become(kOwner);
    if (inChild) inChild();
    g_out = out[1];
    platform::RunProgram(&ConvertAndTell, 0, nullptr);
    ::_exit(96);
  });
  ::close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  ::close(out[0]);
  Seen seen;
  seen.status = status;
  const size_t cut = text.find('\f');
  seen.boxes = text.substr(0, cut);
  if (cut != std::string::npos) seen.record = text.substr(cut + 1);
  return seen;
}

// Check(): the operator's dry run in a child: its status and output.
std::pair<int, std::string> Check(const Scene& s, Operator op) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const std::string dir = s.ConfigDir();
  const int status = RunInChild([&] {
    ::close(out[0]);
    ::alarm(60);
    if (op == Operator::Owner) Become(kOwner);
    std::string text;
    const int st = driver::CheckDirectory(dir, text);
    if (::write(out[1], text.data(), text.size()) < 0) ::_exit(97);
    ::_exit(st);
  });
  ::close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  ::close(out[0]);
  return {status, text};
}

const std::string kCompleted =
    "Update procedure completed\n\nPlease run TOLCFG Index to complete\nupdate procedure\n\n";

std::string ShareViolation(const Scene& s, std::string_view shown) {
  return s.ConfigDir() + std::string(shown) + "\nshare violation\n\n";
}

// ExpectAfter(): every name in cfg/ as `expected` says, nothing outside
// touched.
void ExpectAfter(const Scene& s, const Listing& expected) {
  EXPECT_EQ(List(s.cfg), expected);
  EXPECT_EQ(List(s.outside), s.outsideBefore) << "something outside the directory changed";
}

struct Setting {
  const char* name;
  mode_t dirMode;
  Operator op;
};
constexpr Setting kSettings[] = {
    {"2775, root runs it", 02775, Operator::Root},
    {"2775, the owner runs it", 02775, Operator::Owner},
    {"1775, root runs it", 01775, Operator::Root},
    {"1775, the owner runs it", 01775, Operator::Owner},
};

bool Root() {
  return ::geteuid() == 0;
}

// --- The swap of the live name for a link to a set-user-ID program ---

// SwapAgent: an attacker process that, when told, keeps a second name
// (.orig) of the live file and renames a symbolic link to the scratch
// set-user-ID program over the live name ('s'), or puts the live file back
// from its second name ('b').
class SwapAgent {
 public:
  SwapAgent(const fs::path& live, const fs::path& program) {
    int go[2], done[2];
    if (::pipe(go) != 0 || ::pipe(done) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(go[1]);
      ::close(done[0]);
      ::alarm(60);
      Become(kAttacker);
      const fs::path link = live.parent_path() / ".swap";
      const fs::path orig = live.parent_path() / ".orig";
      for (char c = 0; ::read(go[0], &c, 1) == 1;) {
        const bool ok = c == 's' ? ::link(live.c_str(), orig.c_str()) == 0 &&
                                       ::symlink(program.c_str(), link.c_str()) == 0 &&
                                       ::rename(link.c_str(), live.c_str()) == 0
                                 : ::rename(orig.c_str(), live.c_str()) == 0;
        c = ok ? 'y' : 'n';
        if (::write(done[1], &c, 1) != 1) ::_exit(1);
      }
      ::_exit(0);
    }
    ::close(go[0]);
    ::close(done[1]);
    go_ = go[1];
    done_ = done[0];
  }
  ~SwapAgent() {
    if (go_ >= 0) ::close(go_);
    if (done_ >= 0) ::close(done_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  SwapAgent(const SwapAgent&) = delete;
  SwapAgent& operator=(const SwapAgent&) = delete;
  // Tell(): one command, done and waited for (from the operator's process).
  bool Tell(char command) const {
    return ::write(go_, &command, 1) == 1 && ::read(done_, &command, 1) == 1 && command == 'y';
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1, done_ = -1;
};

const SwapAgent* g_agent = nullptr;
void SwapBack() {
  if (!g_agent->Tell('b')) ::_exit(95);
}
void SwapIn() {
  if (!g_agent->Tell('s')) ::_exit(95);
}
void SwapInAndBackAtTheNextStep() {
  SwapIn();
  platform::InjectFileAction(1, &SwapBack);
}

// The attacker's own file in old layout under nodefile.tvn, set-user-ID
// and executable.
Bytes PlantNodes(const Scene& s) {
  Bytes bytes = formats::SampleOldFile(FileKind::Node, kSeed, 4);
  const fs::path live = s.cfg / "nodefile.tvn";
  s.Attacker([&] {
    const int fd = ::open(live.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      return 1;
    ::close(fd);
    return ::chmod(live.c_str(), 04755) == 0 ? 0 : 1;
  });
  return bytes;
}

// The number of the operation `op` in a clean conversion of nodefile.tvn
// in a scene like `s`.
int OperationInCleanRun(std::string_view op) {
  Scene copy(02775);
  PlantNodes(copy);
  FreshConsole().PushKeys("\r");
  driver::State().ConfigDir = copy.ConfigDir();
  return NthOperation(OperationsOf([] { driver::ConvertFile(kNodes); }), op);
}

// The swap made at the step after the bytes were read, deterministically.
// Left in place, the swapped name is not taken away or replaced: the
// conversion is taken back (share violation), the link stays as the
// attacker made it and the program it points to is untouched. Put back at
// the next step (so the name leads to the file read again), the file is
// converted, and the new file's owner and mode are those of the file read
// (the attacker's, without the set-user-ID bit), never the program's.
TEST(Attacks, LiveNameSwappedForALinkToASetUserIdProgramAfterTheRead) {
  if (!Root()) GTEST_SKIP() << "needs root to act as three users";
  const int at = OperationInCleanRun("FileCopyPermissions");
  ASSERT_GT(at, 0);
  for (const Setting& setting : kSettings) {
    for (const bool back : {false, true}) {
      SCOPED_TRACE(std::string(setting.name) + (back ? ", put back at the next step" : ""));
      Scene s(setting.dirMode);
      const Bytes bytes = PlantNodes(s);
      const SwapAgent agent(s.cfg / "nodefile.tvn", s.program);
      g_agent = &agent;
      const Seen seen = Operate(s, setting.op, kNodes, [at, back] {
        platform::InjectFileAction(at, back ? &SwapInAndBackAtTheNextStep : &SwapIn);
      });
      EXPECT_EQ(seen.status, 0);
      if (!back) {
        EXPECT_EQ(seen.boxes, ShareViolation(s, "nodefile.tvn"));
        EXPECT_EQ(seen.record, "nodefile.tvn: share violation, left as it was\n");
        ExpectAfter(s, {{"hatch.tvn", File(kOwner, 0664, s.old)},
                        {"nodefile.tvn", Link(kAttacker, s.program.string())},
                        {".orig", File(kAttacker, 04755, bytes)}});
        continue;
      }
      EXPECT_EQ(seen.boxes, kCompleted);
      EXPECT_EQ(seen.record, "nodefile.tvn: converted, 4 records, old file kept as nodefile.bak\n");
      // Root gives the new file the attacker's own ids; the owner cannot.
      const uid_t owner = setting.op == Operator::Root ? kAttacker : kOwner;
      ExpectAfter(s, {{"hatch.tvn", File(kOwner, 0664, s.old)},
                      {"nodefile.tvn", File(owner, 0755, ExpectedNewFile(kNodes, bytes))},
                      {"nodefile.bak", File(kAttacker, 04755, bytes)}});
    }
  }
}

// The same attack by a real racing process that watches the directory and
// swaps as soon as a working file appears. Whenever it lands, no name in
// the directory is a set-user-ID or set-group-ID program, nothing is
// root's, the program outside is untouched, and the live name holds the
// converted attacker's bytes (not executable with any set-id bit) or the
// attacker's link.
TEST(Attacks, LiveNameSwappedByARacingProcess) {
  if (!Root()) GTEST_SKIP() << "needs root to act as three users";
  for (const Setting& setting : kSettings) {
    SCOPED_TRACE(setting.name);
    Scene s(setting.dirMode);
    // Large enough that the swap usually comes while the new file is made.
    const Bytes bytes = formats::SampleOldFile(FileKind::Node, kSeed, 40000);
    const fs::path live = s.cfg / "nodefile.tvn";
    WriteBytes(live, bytes);
    EXPECT_EQ(::chown(live.c_str(), kAttacker, kGroup), 0);
    ::chmod(live.c_str(), 04755);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t racer = ::fork();
    if (racer == 0) {
      ::close(ready[0]);
      ::alarm(30);
      Become(kAttacker);
      const int in = ::inotify_init1(0);
      if (in < 0 || ::inotify_add_watch(in, s.cfg.c_str(), IN_CREATE | IN_MOVED_TO) < 0) ::_exit(1);
      if (::symlink(s.program.c_str(), (s.cfg / ".swap").c_str()) != 0) ::_exit(1);
      char c = 'r';
      if (::write(ready[1], &c, 1) != 1) ::_exit(1);
      alignas(inotify_event) char buf[4096];
      for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n <= 0) ::_exit(1);
        for (ssize_t at = 0; at < n;) {
          const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
          if (ev->len > 0 && std::strstr(ev->name, ".tolupd-"))
            ::_exit(::rename((s.cfg / ".swap").c_str(), live.c_str()) == 0 ? 0 : 2);
          at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
      }
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    const Seen seen = Operate(s, setting.op, kNodes);
    ::kill(racer, SIGKILL);  // (when it never saw a working file)
    int racerStatus = 0;
    ::waitpid(racer, &racerStatus, 0);
    EXPECT_EQ(seen.status, 0);
    EXPECT_NE(seen.status, 217);
    EXPECT_EQ(List(s.outside), s.outsideBefore);
    const Listing after = List(s.cfg);
    EXPECT_EQ(after.at("hatch.tvn"), File(kOwner, 0664, s.old));
    for (const auto& [name, e] : after) {
      SCOPED_TRACE(name);
      const bool setIdProgram = e.kind == 'f' && (e.mode & 0111) != 0 && (e.mode & 06000) != 0;
      EXPECT_FALSE(setIdProgram) << e;
      EXPECT_NE(e.uid, 0u) << e;
      EXPECT_EQ(name.find(".tolupd-"), std::string::npos) << "left over";
    }
    ASSERT_TRUE(after.count("nodefile.tvn"));
    const Entry& now = after.at("nodefile.tvn");
    if (now.kind == 'l') {
      EXPECT_EQ(now, Link(kAttacker, s.program.string()));
    } else {
      EXPECT_EQ(now.kind, 'f');
      EXPECT_EQ(now.bytes, ExpectedNewFile(kNodes, bytes));
      EXPECT_EQ(now.mode, 0755u);
    }
  }
}

// --- Entries planted under a backup name ---

// A symbolic link under the backup name that points to the live file is
// not a second name of it, nor is a dangling link, a FIFO or a directory:
// each holds the name and is left as it is; the next backup name gets the
// original, which the dry run names too.
TEST(Attacks, EntriesUnderABackupName) {
  if (!Root()) GTEST_SKIP() << "needs root to act as three users";
  struct Row {
    const char* what;
    std::function<int(const fs::path&)> plant;
    std::function<Entry(mode_t)> planted;
  };
  const Row rows[] = {
      {"a link to the live file",
       [](const fs::path& at) { return ::symlink("hatch.tvn", at.c_str()); },
       [](mode_t) { return Link(kAttacker, "hatch.tvn"); }},
  };
  std::vector<Row> all(std::begin(rows), std::end(rows));
  for (const Plant p : kPlants)
    all.push_back({NameOf(p), [p](const fs::path& at) { return PlantAs(at, p); },
                   [p](mode_t dirMode) { return Planted(p, dirMode); }});
  for (const Setting& setting : kSettings) {
    for (const Row& row : all) {
      SCOPED_TRACE(std::string(setting.name) + ", " + row.what);
      Scene s(setting.dirMode);
      const fs::path bak = s.cfg / "hatch.bak";
      s.Attacker([&] { return row.plant(bak) == 0 ? 0 : 1; });
      const auto [checkStatus, checkText] = Check(s, setting.op);
      EXPECT_EQ(checkStatus, 0) << checkText;
      EXPECT_NE(checkText.find(s.ConfigDir() +
                               "hatch.tvn: would be converted: 3 records, 642 "
                               "bytes to 726 bytes, backup " +
                               s.ConfigDir() + "hatch.ba1\n"),
                std::string::npos)
          << checkText;
      const Seen seen = Operate(s, setting.op, kHatch);
      EXPECT_EQ(seen.status, 0);
      EXPECT_EQ(seen.boxes, kCompleted);
      EXPECT_EQ(seen.record, "hatch.tvn: converted, 3 records, old file kept as hatch.ba1\n");
      ExpectAfter(s, {{"hatch.tvn", File(kOwner, 0664, ExpectedNewFile(kHatch, s.old))},
                      {"hatch.ba1", File(kOwner, 0664, s.old)},
                      {"hatch.bak", row.planted(setting.dirMode)}});
    }
  }
}

// --- Entries planted under the working names ---

// A FIFO, a directory, a dangling link or another user's file under any
// of the working names (the fixed names of earlier versions, names of the
// present pattern) is no leftover of ours: it is left as it is, never
// followed, never put in the file's place, and the file is converted.
TEST(Attacks, EntriesUnderTheWorkingNames) {
  if (!Root()) GTEST_SKIP() << "needs root to act as three users";
  const char* const names[] = {"hatch.tvn.tolupd-tmp", "hatch.tvn.tolupd-new",
                               "hatch.tvn.tolupd-tmp-0123456789abcdef",
                               "hatch.tvn.tolupd-new-0123456789abcdef"};
  for (const Setting& setting : kSettings) {
    for (const Plant plant : kPlants) {
      for (const char* name : names) {
        SCOPED_TRACE(std::string(setting.name) + ", " + NameOf(plant) + " as " + name);
        Scene s(setting.dirMode);
        s.Attacker([&] { return PlantAs(s.cfg / name, plant); });
        const Seen seen = Operate(s, setting.op, kHatch);
        EXPECT_EQ(seen.status, 0);
        EXPECT_EQ(seen.boxes, kCompleted);
        ExpectAfter(s, {{"hatch.tvn", File(kOwner, 0664, ExpectedNewFile(kHatch, s.old))},
                        {"hatch.bak", File(kOwner, 0664, s.old)},
                        {name, Planted(plant, setting.dirMode)}});
      }
    }
  }
  // A complete-looking new file of the attacker's while the live name is
  // missing and the backup holds the original: it is not put in place.
  for (const Setting& setting : kSettings) {
    SCOPED_TRACE(std::string(setting.name) + ", another user's ready file, the live name missing");
    Scene s(setting.dirMode);
    const fs::path live = s.cfg / "hatch.tvn";
    ASSERT_EQ(::rename(live.c_str(), (s.cfg / "hatch.bak").c_str()), 0);
    const fs::path ready = s.cfg / "hatch.tvn.tolupd-new-0123456789abcdef";
    s.Attacker([&] { return PlantAs(ready, Plant::File); });
    const Seen seen = Operate(s, setting.op, kHatch);
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.record, "hatch.tvn: not found\n");
    ExpectAfter(s, {{"hatch.bak", File(kOwner, 0664, s.old)},
                    {ready.filename().string(), Planted(Plant::File, setting.dirMode)}});
  }
}

// Should the random part of a working name be foreseen (the tags are given
// here), whatever stands under the name is left alone and the name is made
// again with another tag; once every try is taken the file is left as it
// was (share violation), never a run-time failure. With and without hard
// links (the second working name is used only without).
TEST(Attacks, ForeseenWorkingNamesAreTriedAgain) {
  if (!Root()) GTEST_SKIP() << "needs root to act as three users";
  const std::string a(16, 'a'), b(16, 'b'), c(16, 'c'), d(16, 'd');
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "with hard links" : "without hard links");
    Scene s(02775);
    const std::string tmp = "hatch.tvn.tolupd-tmp-" + a, ready = "hatch.tvn.tolupd-new-" + c;
    s.Attacker(
        [&] { return PlantAs(s.cfg / tmp, Plant::Fifo) | PlantAs(s.cfg / ready, Plant::Fifo); });
    const Seen seen = Operate(s, Operator::Root, kHatch, [&] {
      platform::SetUnforeseenTagsForTest({a, b, c, d});
      platform::SetHardLinksForTest(links);
    });
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.boxes, kCompleted);
    ExpectAfter(s, {{"hatch.tvn", File(kOwner, 0664, ExpectedNewFile(kHatch, s.old))},
                    {"hatch.bak", File(kOwner, 0664, s.old)},
                    {tmp, Planted(Plant::Fifo, 02775)},
                    {ready, Planted(Plant::Fifo, 02775)}});
  }
  {
    SCOPED_TRACE("every try taken");
    Scene s(02775);
    std::vector<std::string> tags;
    Listing expected = {{"hatch.tvn", File(kOwner, 0664, s.old)}};
    for (char t = 'a'; t < 'a' + 8; ++t) {
      tags.emplace_back(16, t);
      const std::string name = "hatch.tvn.tolupd-tmp-" + tags.back();
      s.Attacker([&] { return PlantAs(s.cfg / name, Plant::Directory); });
      expected[name] = Planted(Plant::Directory, 02775);
    }
    const Seen seen =
        Operate(s, Operator::Owner, kHatch, [&] { platform::SetUnforeseenTagsForTest(tags); });
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.boxes, ShareViolation(s, "HATCH.TVN"));
    ExpectAfter(s, expected);
  }
}

// --- Access ACLs and extended attributes ---

// The access ACL in the system's own attribute form: the owner, one named
// user, the owning group, the mask and the others.
Bytes AccessAcl(uid_t named, uint16_t namedPerm) {
  struct Item {
    uint16_t tag, perm;
    uint32_t id;
  };
  constexpr uint32_t kNoId = 0xffffffff;
  const Item items[] = {{0x01, 6, kNoId},
                        {0x02, namedPerm, named},
                        {0x04, 4, kNoId},
                        {0x10, 4, kNoId},
                        {0x20, 0, kNoId}};
  Bytes out = {2, 0, 0, 0};  // version 2, little-endian
  for (const Item& it : items) {
    const uint8_t raw[8] = {static_cast<uint8_t>(it.tag),      static_cast<uint8_t>(it.tag >> 8),
                            static_cast<uint8_t>(it.perm),     static_cast<uint8_t>(it.perm >> 8),
                            static_cast<uint8_t>(it.id),       static_cast<uint8_t>(it.id >> 8),
                            static_cast<uint8_t>(it.id >> 16), static_cast<uint8_t>(it.id >> 24)};
    out.insert(out.end(), raw, raw + 8);
  }
  return out;
}

std::optional<Bytes> Attribute(const fs::path& p, const char* name) {
  Bytes value(4096);
  const ssize_t n = ::lgetxattr(p.c_str(), name, value.data(), value.size());
  if (n < 0) return std::nullopt;
  value.resize(static_cast<size_t>(n));
  return value;
}

// An access ACL that keeps a member of the group out (a named user entry
// with no rights, a mask) and a user.* attribute go with the new file; the
// attacker, whom only the ACL keeps out, cannot read it. A security.*
// attribute that the operator may not set is said in the record line, and
// the mode stays as copied.
TEST(Attacks, AccessAclAndExtendedAttributesAreKept) {
  if (!Root()) GTEST_SKIP() << "needs root to act as three users";
  {
    Scene probe(02775);
    const fs::path f = probe.cfg / "hatch.tvn";
    const Bytes acl = AccessAcl(kAttacker, 0);
    if (::setxattr(f.c_str(), "user.origin", "cfg", 3, 0) != 0)
      GTEST_SKIP() << "the file system of " << probe.cfg
                   << " refuses user.* attributes: " << std::strerror(errno);
    if (::setxattr(f.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
      GTEST_SKIP() << "the file system of " << probe.cfg
                   << " refuses access ACLs: " << std::strerror(errno);
  }
  for (const Setting& setting : kSettings) {
    SCOPED_TRACE(setting.name);
    Scene s(setting.dirMode);
    const fs::path live = s.cfg / "hatch.tvn";
    ::chmod(live.c_str(), 0640);
    const Bytes acl = AccessAcl(kAttacker, 0);
    ASSERT_EQ(::setxattr(live.c_str(), "user.origin", "cfg", 3, 0), 0);
    ASSERT_EQ(::setxattr(live.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
    const std::optional<Bytes> oldAcl = Attribute(live, "system.posix_acl_access");
    ASSERT_TRUE(oldAcl);
    // Before: the ACL keeps the attacker out although the group may read.
    EXPECT_EQ(AsUser(kAttacker, [&] { return ::open(live.c_str(), O_RDONLY) < 0 ? 0 : 1; }), 0);
    const Seen seen = Operate(s, setting.op, kHatch);
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.record, "hatch.tvn: converted, 3 records, old file kept as hatch.bak\n");
    ExpectAfter(s, {{"hatch.tvn", File(kOwner, 0640, ExpectedNewFile(kHatch, s.old))},
                    {"hatch.bak", File(kOwner, 0640, s.old)}});
    EXPECT_EQ(Attribute(live, "system.posix_acl_access"), oldAcl);
    EXPECT_EQ(Attribute(live, "user.origin"), (Bytes{'c', 'f', 'g'}));
    EXPECT_EQ(Attribute(s.cfg / "hatch.bak", "user.origin"), (Bytes{'c', 'f', 'g'}));
    EXPECT_EQ(AsUser(kAttacker,
                     [&] {
                       const int fd = ::open(live.c_str(), O_RDONLY);
                       if (fd >= 0) ::close(fd);
                       return fd < 0 && errno == EACCES ? 0 : 1;
                     }),
              0)
        << "the attacker may read the new file";
  }
  // An attribute that only root may set: the owner's run keeps the rest
  // and says what was not kept; root's run keeps it too.
  for (const Operator op : {Operator::Owner, Operator::Root}) {
    SCOPED_TRACE(op == Operator::Owner ? "security.* attribute, the owner runs it"
                                       : "security.* attribute, root runs it");
    Scene s(02775);
    const fs::path live = s.cfg / "hatch.tvn";
    ASSERT_EQ(::setxattr(live.c_str(), "user.origin", "cfg", 3, 0), 0);
    if (::setxattr(live.c_str(), "security.tolupdtest", "x", 1, 0) != 0)
      GTEST_SKIP() << "security.* attributes cannot be set here: " << std::strerror(errno);
    const Seen seen = Operate(s, op, kHatch);
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.record,
              op == Operator::Owner
                  ? "hatch.tvn: converted, 3 records, old file kept as hatch.bak, not all "
                    "extended attributes kept (Operation not permitted)\n"
                  : "hatch.tvn: converted, 3 records, old file kept as hatch.bak\n");
    ExpectAfter(s, {{"hatch.tvn", File(kOwner, 0664, ExpectedNewFile(kHatch, s.old))},
                    {"hatch.bak", File(kOwner, 0664, s.old)}});
    EXPECT_EQ(Attribute(live, "user.origin"), (Bytes{'c', 'f', 'g'}));
    EXPECT_EQ(Attribute(live, "security.tolupdtest").has_value(), op == Operator::Root);
  }
}

}  // namespace
