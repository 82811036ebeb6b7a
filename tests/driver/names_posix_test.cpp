// A directory whose name holds terminal control sequences (a new window
// title, a cleared screen, and a line end before a forged result line),
// and file names with control bytes, C1 and bytes of no UTF-8: through
// every mode of the built program and the failure and interrupt lines of a
// conversion, standard output and standard error never carry such a byte,
// and the names show in their quoted form.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"
#include "base/keys.h"
#include "driver/convert.h"
#include "driver/record.h"
#include "driver/state.h"
#include "driver_support.h"
#include "platform/fault_injection.h"
#include "platform/runtime.h"
#include "support/tmux.h"

namespace {

using namespace drivertest;
using formats::FileKind;
using tmuxtest::Quote;
using tmuxtest::Shell;

// The directory's name, and how the program shows it.
const std::string kHostile = "cfg\x1b]0;pwned\x07\x1b[2J\nFAKE: converted";
const std::string kShown = "cfg\\x1B]0;pwned\\x07\\x1B[2J\\x0AFAKE: converted";

// Unsafe(): what in `text` a terminal would act on, or "" when nothing: a
// byte below 0x20 other than a line end, DEL, a C1 control in UTF-8, a byte
// of no UTF-8 sequence (a lone C1 byte among them), or a line that starts
// with the forged words.
std::string Unsafe(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    const auto b = static_cast<uint8_t>(text[at]);
    if ((b < 0x20 && b != '\n') || b == 0x7F)
      return "byte " + std::to_string(b) + " at " + std::to_string(at);
    if (b < 0x80) {
      ++at;
      continue;
    }
    char32_t cp = 0;
    const size_t len = platform::DecodeUtf8(text.substr(at), cp);
    if (len == 0) return "no UTF-8 at " + std::to_string(at);
    if (cp >= 0x80 && cp <= 0x9F) return "C1 control at " + std::to_string(at);
    at += len;
  }
  if (text.starts_with("FAKE") || text.find("\nFAKE") != std::string_view::npos)
    return "a line starts with the forged words";
  return {};
}

struct Ran {
  int Status;
  std::string Out, Err;
};

std::string Text(const fs::path& p) {
  const Bytes b = ReadBytes(p);
  return std::string(b.begin(), b.end());
}

// Runs the program in `work` with `args` (already shell words), the keys
// piped in (none: /dev/null), `prefix` before it (a ulimit).
Ran RunTolupd(const fs::path& work, const std::string& args, const std::string& keys = "",
              const std::string& prefix = "") {
  const std::string input = keys.empty() ? " </dev/null" : "";
  const std::string feed = keys.empty() ? "" : "printf " + Quote(keys) + " | ";
  const auto o = Shell("cd " + Quote(work.string()) + " && " + prefix + " " + feed +
                       Quote(TOLUPD_BINARY) + " " + args + input + " >out 2>err; echo $?");
  Ran r{std::stoi(o.Text), Text(work / "out"), Text(work / "err")};
  fs::remove(work / "out");
  fs::remove(work / "err");
  return r;
}

// One step of the table: the arguments (raw words, quoted for the shell
// here), the keys, the exit status, and a text that must stand in standard
// output or standard error ("" for none there).
struct Step {
  const char* What;
  std::vector<std::string> Args;
  const char* Keys;
  int Status;
  std::string Out, Err;
};

// The steps run in order on one directory: it is checked, dumped,
// converted by the batch run, checked and undone.
TEST(HostileNames, EveryModeShowsThemQuoted) {
  TempDir work;
  const fs::path dir = work / kHostile;
  fs::create_directory(dir);
  WriteBytes(dir / "hatch.tvn", formats::SampleOldFile(FileKind::Hatch, 7, 2));
  WriteBytes(dir / "fareas.tvn", Bytes(100, 0));  // not a multiple of either size
  const std::string d = kHostile + "/";
  const std::string s = kShown + "/";
  const std::string keys = "y\n\n\n\n\n\n\n";
  const Step steps[] = {
      {"--check",
       {"--check", d},
       "",
       1,
       s + "hatch.tvn: would be converted: 2 records, 428 bytes to 484 bytes, backup " + s +
           "hatch.bak\n" + s + "MGICFILE.TVN: not found\n" + s + "fareas.tvn: is corrupt",
       ""},
      {"--dump, its header",
       {"--dump", d + "hatch.tvn"},
       "",
       0,
       "1 ",
       "tolupd: " + s + "hatch.tvn: hatch.tvn, old layout (214-byte records), 2 records\n"},
      {"--dump of a file of no known size",
       {"--dump", d + "fareas.tvn"},
       "",
       1,
       "",
       "tolupd: " + s + "fareas.tvn: 100 bytes is not a multiple of"},
      {"--dump of a file that cannot be opened",
       {"--dump", d + "grpfile.tvn"},
       "",
       1,
       "",
       "tolupd: " + s + "grpfile.tvn: cannot be opened: "},
      {"--dump of a file name with control bytes",
       {"--dump", "hatch\x1b[2J\x07.tvn"},
       "",
       1,
       "",
       "tolupd: hatch\\x1B[2J\\x07.tvn: not a name of the files"},
      {"--dump of a file name with C1 in UTF-8 and alone",
       {"--dump",
        "a\xc2\x9b"
        "2J\x9b"
        "2J\r.tvn"},
       "",
       1,
       "",
       "tolupd: a\\xC2\\x9B2J\\x9B2J\\x0D.tvn: not a name of the files"},
      {"--check of a directory that is not there",
       {"--check", d + "gone\x1b[2J"},
       "",
       2,
       "",
       "tolupd: " + s + "gone\\x1B[2J: no such directory\n"},
      {"--undo of a file, not a directory",
       {"--undo", d + "hatch.tvn"},
       "",
       2,
       "",
       "tolupd: " + s + "hatch.tvn: not a directory\n"},
      {"an unknown option",
       {"--check\x1b]0;x\x07"},
       "",
       2,
       "",
       "tolupd: unknown option '--check\\x1B]0;x\\x07'\n"},
      {"an operand too many",
       {"--undo", d, d},
       "",
       2,
       "",
       "tolupd: --undo takes at most one directory; '" + s + "' is one too many\n"},
      {"the batch run: the record and the transcript",
       {"/FORCE", d},
       keys.c_str(),
       0,
       "",
       "hatch.tvn: converted, 2 records, old file kept as hatch.bak\n"
       "MGICFILE.TVN: not found\n"},
      {"--check of the converted file",
       {"--check", d},
       "",
       1,
       s + "hatch.tvn: has already been updated or does not need to be updated (484 bytes), from " +
           s + "hatch.bak\n",
       ""},
      {"--undo --dry-run",
       {"--undo", "--dry-run", d},
       "",
       0,
       "would restore hatch.tvn from hatch.bak\n",
       ""},
      {"--undo", {"--undo", d}, "", 0, "restored hatch.tvn from hatch.bak\n", ""},
      {"--convert",
       {"--convert", d},
       "",
       1,
       s + "hatch.tvn: converted, 2 records, old file kept as hatch.bak\n" + s +
           "MGICFILE.TVN: not found\n",
       ""},
      // JSON escapes what a terminal acts on by its own rules.
      {"--check --json",
       {"--check", "--json", d},
       "",
       1,
       "\"path\":\"cfg\\u001b]0;pwned\\u0007\\u001b[2J\\nFAKE: converted/hatch.tvn\",\"outcome\":"
       "\"already-updated\"",
       ""},
      {"--undo --json", {"--undo", "--json", d}, "", 0, "\"outcome\":\"restored\"", ""},
      {"--convert --json", {"--convert", "--json", d}, "", 1, "\"outcome\":\"converted\"", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    std::string args;
    for (const std::string& a : step.Args) args += " " + Quote(a);
    const Ran r = RunTolupd(work.Path(), args, step.Keys);
    EXPECT_EQ(r.Status, step.Status) << r.Err;
    EXPECT_EQ(Unsafe(r.Out), "") << r.Out;
    EXPECT_EQ(Unsafe(r.Err), "") << r.Err;
    EXPECT_NE(r.Out.find(step.Out), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find(step.Err), std::string::npos) << r.Err;
    if (std::string(step.Keys).empty()) continue;
    // The transcript of the boxes shows the name as the screen does, in
    // code page 437 glyphs: ESC as an arrow, BEL as a bullet, the line end
    // as a circle.
    EXPECT_NE(r.Out.find("cfg\u2190]0;pwned\u2022\u2190[2J\u25D9FAKE: converted"),
              std::string::npos)
        << r.Out;
  }
}

// The failure line of a run that ends with 217: a file-size limit stops the
// second file of the batch; the file and the words after it name the
// directory, quoted.
TEST(HostileNames, FailureLineOfTheBuiltProgram) {
  TempDir work;
  const fs::path dir = work / kHostile;
  ASSERT_EQ(Shell(Quote(TOLUPD_MKSAMPLE) + " " + Quote(dir.string()) + " >/dev/null").Status, 0);
  const Ran r = RunTolupd(work.Path(), "/FORCE " + Quote(kHostile + "/"), "y\n\n\n\n\n\n\n",
                          "ulimit -f 2 &&");
  EXPECT_EQ(r.Status, 217);
  // The limit cuts the transcript too, perhaps inside a glyph: its whole
  // lines are checked.
  EXPECT_EQ(Unsafe(r.Out.substr(0, r.Out.rfind('\n') + 1)), "") << r.Out;
  EXPECT_EQ(Unsafe(r.Err), "") << r.Err;
  EXPECT_NE(r.Err.find("tolupd: I/O error "), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find(" on file \"" + kShown + "/MGICFILE.TVN"), std::string::npos) << r.Err;
  EXPECT_TRUE(r.Err.ends_with(": " + kShown + "/MGICFILE.TVN was left as it was\n")) << r.Err;
}

// The record of the run quotes whatever a line of it holds (an obstacle's
// words may come to carry a name, an attribute's name among them).
TEST(HostileNames, RecordQuotesItsLines) {
  driver::ResetState();
  driver::RecordLeft(driver::kHatchConversion, "share violation: " + kHostile);
  driver::RecordConverted(driver::kNodesConversion, 1,
                          "nodefile.bak\x9b"
                          "2J");
  EXPECT_EQ(driver::RecordText(), "hatch.tvn: share violation: " + kShown +
                                      ", left as it was\n"
                                      "nodefile.tvn: converted, 1 record, old file kept as "
                                      "nodefile.bak\\x9B2J\n");
  driver::ResetState();
}

const driver::FileConversion* g_conversion = &driver::kHatchConversion;
int ConvertInChild(int, char**) {
  driver::ConvertFile(*g_conversion);
  return 0;
}

void RaiseTerm() {
  ::raise(SIGTERM);
}

// The conversion of a file in the directory, ended at its first write by
// an injected failure and by a signal: the failure line and the interrupt
// line, whole.
TEST(HostileNames, FailureAndInterruptLines) {
  TempDir work;
  const fs::path dir = work / kHostile;
  fs::create_directory(dir);
  WriteBytes(dir / "hatch.tvn", formats::SampleOldFile(FileKind::Hatch, 7, 2));
  const std::string shownDir = work.Path().string() + "/" + kShown + "/";
  FreshConsole().PushKey(keys::kEnter);
  driver::State().ConfigDir = dir.string() + "/";
  const auto before = Snapshot(dir);
  const int write = NthOperation(OperationsOf([] { driver::ConvertHatch(); }), "FileWrite");
  ASSERT_GT(write, 0);
  for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
  for (const auto& [name, bytes] : before) WriteBytes(dir / name, bytes);
  driver::ResetState();
  driver::State().ConfigDir = dir.string() + "/";
  const struct {
    const char* what;
    void (*inject)(int nth);
    int status;
    std::string prefix, suffix;
  } cases[] = {
      {"a failed write", [](int nth) { platform::InjectFileFailure(nth, 101); }, 217,
       "tolupd: I/O error 101 on file \"" + shownDir + "hatch.tvn",
       "\": " + shownDir + "hatch.tvn was left as it was\n"},
      {"a signal", [](int nth) { platform::InjectFileAction(nth, &RaiseTerm); }, 1000 + SIGTERM,
       "tolupd: interrupted; " + shownDir + "hatch.tvn was left as it was\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string errPath = (work / "err").string();
    const int status = RunInChild([&] {
      const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 2);
      c.inject(write);
      platform::RunProgram(&ConvertInChild, 0, nullptr);
    });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(Snapshot(dir), before);
    const std::string err = Text(errPath);
    EXPECT_EQ(Unsafe(err), "") << err;
    EXPECT_EQ(err.rfind(c.prefix, 0), 0u) << err;
    EXPECT_TRUE(err.ends_with(c.suffix)) << err;
  }
}

}  // namespace
