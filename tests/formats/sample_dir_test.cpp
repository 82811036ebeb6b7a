// Writing a sample configuration directory, in process and through the
// tolupd_mksample tool: the five files under their names, byte for byte the
// generator's output.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/catalog.h"
#include "platform/io_result.h"
#include "tests/formats/fixture.h"
#include "tools/sample.h"
#include "tools/sample_dir.h"

namespace {

using namespace formats_test;

// A fresh scratch directory, removed with everything in it afterwards.
class ScratchDir {
 public:
  // mkdtemp replaces the six X's in place and creates the directory. If it fails, path_ stays
  // empty, so each test asserts a non-empty Path() before building names from it.
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tolupd-formats-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same directory a second time, and while the other object still used
  // it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A file that cannot be opened reads as empty, so callers check that it exists first.
Bytes ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A negative record count means each kind's own default. The ASSERT needs a void function and
// leaves only this helper: the calling test runs on after a failure.
void ExpectSampleFiles(const std::string& dir, uint32_t seed, int records) {
  for (const formats::RecordFormat& f : formats::AllRecordFormats()) {
    SCOPED_TRACE(f.fileName);
    const std::string name = dir + "/" + f.fileName;
    ASSERT_TRUE(std::filesystem::is_regular_file(name));
    const int n = records < 0 ? formats::DefaultSampleRecords(f.kind) : records;
    EXPECT_EQ(ReadFile(name), formats::SampleOldFile(f.kind, seed, n));
  }
}

TEST(WriteSampleConfig, CreatesTheDirectoryAndTheFiveFiles) {
  ScratchDir tmp;
  ASSERT_FALSE(tmp.Path().empty());
  const std::string dir = tmp.Path() + "/nested/cfg";
  EXPECT_EQ(formats::WriteSampleConfig(dir, 9), 0);
  ExpectSampleFiles(dir, 9, -1);
  // Writing again over an existing directory (with a trailing separator)
  // replaces the files.
  EXPECT_EQ(formats::WriteSampleConfig(dir + "/", 10, 2), 0);
  ExpectSampleFiles(dir, 10, 2);
  // Files larger than one written piece (about 1 MiB) come out whole.
  EXPECT_EQ(formats::WriteSampleConfig(dir, 11, 500), 0);
  // At 500 records the magic filename file has 500 * 2500 = 1,250,000 bytes, above 1 MiB, while
  // the hatch file has only 107,000.
  ExpectSampleFiles(dir, 11, 500);
}

TEST(WriteSampleConfig, ReportsAFileInTheWay) {
  ScratchDir tmp;
  ASSERT_FALSE(tmp.Path().empty());
  // The temporary stream closes at the end of the statement, so a regular file already stands
  // where a parent directory is needed.
  std::ofstream(tmp.Path() + "/plain") << "x";
  EXPECT_NE(formats::WriteSampleConfig(tmp.Path() + "/plain/cfg", 1), 0);
  EXPECT_FALSE(platform::IoPending());
}

TEST(MkSample, WritesTheSampleFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "the command lines are quoted for a POSIX shell";
#endif
  ScratchDir tmp;
  ASSERT_FALSE(tmp.Path().empty());
  const std::string tool = TOLUPD_MKSAMPLE;
  ASSERT_EQ(std::system((tool + " '" + tmp.Path() + "/a'").c_str()), 0);
  // Without options the tool must use seed 1 and the default counts.
  ExpectSampleFiles(tmp.Path() + "/a", 1, -1);
  ASSERT_EQ(std::system((tool + " '" + tmp.Path() + "/b' --seed 77 --records 4").c_str()), 0);
  ExpectSampleFiles(tmp.Path() + "/b", 77, 4);
}

TEST(MkSample, RejectsBadArguments) {
  const std::string tool = TOLUPD_MKSAMPLE;
  const char* bad[] = {"",          "--seed 1",   "dir --seed", "dir --seed x", "dir --records -1",
                       "dir other", "dir --bogus"};
  // The arguments go in unquoted so that the shell splits them into words; the empty string runs
  // the tool with none.
  for (const char* args : bad) {
    SCOPED_TRACE(args);
    const int status = std::system((tool + " " + args + " 2>/dev/null").c_str());
    EXPECT_NE(status, 0);
  }
}

}  // namespace
