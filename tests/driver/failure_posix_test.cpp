// A failing open, read, write, sync or close after the rename: both files
// are closed, the partial new file is deleted and the backup is moved back,
// so the directory is exactly as before; then the run ends with 217.
#include <sys/mount.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "base/keys.h"
#include "driver/convert.h"
#include "driver/state.h"
#include "driver_support.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "support/process.h"
#include "tools/sample.h"

namespace {

using namespace drivertest;
using driver::FileConversion;
using formats::FileKind;

constexpr uint32_t kSeed = 99;

// The conversion the forked children run through the run-time support.
const FileConversion* g_childConversion = nullptr;
int ConvertInChild(int, char**) {
  driver::ConvertFile(*g_childConversion);
  return 0;
}

// Runs ConvertFile the way the program does (through RunProgram) in a
// child, with the nth file operation failing when nth > 0.
int ExitCodeOfConversion(const FileConversion& c, int nth, int code) {
  g_childConversion = &c;
  return RunInChild([&] {
    if (nth > 0) platform::InjectFileFailure(nth, code);
    platform::RunProgram(&ConvertInChild, 0, nullptr);
  });
}

// The backup taken under a numbered name is moved back as well.
TEST(ConvertFileFailure, NumberedBackupIsMovedBack) {
  platform::MemoryDevice& dev = FreshConsole();
  TempDir dir;
  WriteBytes(dir / "hatch.tvn", formats::SampleOldFile(FileKind::Hatch, kSeed, 4));
  WriteBytes(dir / "hatch.bak", {'b'});
  WriteBytes(dir / "hatch.ba1", {'1'});
  driver::State().ConfigDir = dir.ConfigDir();
  const auto before = Snapshot(dir.Path());
  dev.PushKey(keys::kEnter);
  const int write = NthOperation(OperationsOf([] { driver::ConvertHatch(); }), "FileWrite");
  ASSERT_GT(write, 0);
  RestoreDir(dir, before);
  dev.ClearKeys();
  const int waits = dev.keyWaits;
  platform::InjectFileFailure(write, 101);
  EXPECT_THROW(driver::ConvertHatch(), platform::IoFailure);
  platform::InjectFileFailure(0, 0);
  EXPECT_EQ(Snapshot(dir.Path()), before);
  EXPECT_EQ(dev.keyWaits, waits);
}

// The name in capitals that the file had on disk is what it gets back.
TEST(ConvertFileFailure, UpperCaseNameIsRestored) {
  FreshConsole();
  TempDir dir;
  WriteBytes(dir / "HATCH.TVN", formats::SampleOldFile(FileKind::Hatch, kSeed, 4));
  driver::State().ConfigDir = dir.ConfigDir();
  const auto before = Snapshot(dir.Path());
  FreshConsole().PushKey(keys::kEnter);
  driver::State().ConfigDir = dir.ConfigDir();
  const int write = NthOperation(OperationsOf([] { driver::ConvertHatch(); }), "FileWrite");
  ASSERT_GT(write, 0);
  RestoreDir(dir, before);
  platform::InjectFileFailure(write, 101);
  EXPECT_THROW(driver::ConvertHatch(), platform::IoFailure);
  platform::InjectFileFailure(0, 0);
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

// A real full disk: a 64 KiB tmpfs that cannot hold the old and the new
// file together.
class FullDisk : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolupd-full-XXXXXX").string();
    mountPoint_ = ::mkdtemp(pattern.data());
    if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      fs::remove(mountPoint_);
      mountPoint_.clear();
      GTEST_SKIP() << "cannot mount a tmpfs here (needs root and mount rights): " << errno;
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount(mountPoint_.c_str());
    if (!mountPoint_.empty()) {
      std::error_code ec;
      fs::remove_all(mountPoint_, ec);
    }
  }
  fs::path mountPoint_;
  bool mounted_ = false;
};

TEST_F(FullDisk, WriteFailureRestoresTheDirectory) {
  // 180 old records take 38 520 bytes; the 43 560 of the new file do not fit
  // beside them.
  const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 180);
  WriteBytes(mountPoint_ / "hatch.tvn", old);
  const auto before = Snapshot(mountPoint_);

  platform::MemoryDevice& dev = FreshConsole();
  driver::State().ConfigDir = mountPoint_.string() + "/";
  try {
    driver::ConvertHatch();
    ADD_FAILURE() << "the conversion fitted on the full disk";
  } catch (const platform::IoFailure& f) {
    EXPECT_EQ(f.Code(), 101);
  }
  EXPECT_EQ(Snapshot(mountPoint_), before);
  EXPECT_EQ(dev.keyWaits, 0);

  // Through the run-time support: exit code 217, directory unchanged.
  EXPECT_EQ(ExitCodeOfConversion(driver::kHatchConversion, 0, 0), 217);
  EXPECT_EQ(Snapshot(mountPoint_), before);
}

// The built program on the full disk: the piped batch run ends with 217 and
// a report on standard error; the directory is as before.
TEST_F(FullDisk, ProgramEndsWith217) {
  const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 180);
  WriteBytes(mountPoint_ / "hatch.tvn", old);
  const auto before = Snapshot(mountPoint_);
  TempDir work;
  const std::string command = "cd " + work.Path().string() + " && printf 'y\\n\\n\\n' | " +
                              std::string(TOLUPD_BINARY) + " /FORCE " + mountPoint_.string() +
                              "/ > log 2> err";
  EXPECT_EQ(test_support::Shell(command).Status, 217);
  EXPECT_EQ(Snapshot(mountPoint_), before);
  const Bytes err = ReadBytes(work / "err");
  const std::string report(err.begin(), err.end());
  EXPECT_NE(report.find("101"), std::string::npos) << report;
  EXPECT_NE(report.find("hatch.tvn"), std::string::npos) << report;
  // No completion box, no closing box.
  const Bytes log = ReadBytes(work / "log");
  const std::string transcript(log.begin(), log.end());
  EXPECT_EQ(transcript.find("Update procedure completed"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("Please finish"), std::string::npos);
}

// A file-size limit (ulimit -f) with SIGXFSZ ignored by the process set-up:
// the write fails, the directory is restored and the run ends with 217.
TEST(ConvertFileFailure, FileSizeLimit) {
  FreshConsole();
  TempDir dir;
  const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 100);  // 21 400 bytes
  WriteBytes(dir / "hatch.tvn", old);
  driver::State().ConfigDir = dir.ConfigDir();
  const auto before = Snapshot(dir.Path());
  g_childConversion = &driver::kHatchConversion;
  const int status = RunInChild([] {
    platform::InitProcess();
    const rlimit limit{8192, 8192};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    platform::RunProgram(&ConvertInChild, 0, nullptr);
  });
  EXPECT_EQ(status, 217);
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

}  // namespace
