// The scratch directory of the Win32 file tests: made fresh for each test,
// emptied afterwards (read-only and hidden files included), with raw helpers
// to make and read back small files through the file layer.
#pragma once
#ifdef _WIN32

#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/io_result.h"

namespace win32test {

class ScratchTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::IoResult();
    std::string pattern = (std::filesystem::temp_directory_path() / "tolupd-w32-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern + "\\";
  }
  void TearDown() override {
    platform::IoResult();
    // Read-only and hidden files would stop the clean-up.
    for (const auto& e : std::filesystem::directory_iterator(root_))
      ::SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void MakeFile(const std::string& name, const std::string& bytes) {
    const platform::FileHandle h = platform::FileCreate(root_ + name);
    platform::FileWrite(h, bytes.data(), static_cast<int64_t>(bytes.size()));
    platform::FileClose(h);
    ASSERT_EQ(platform::IoResult(), 0) << name;
  }
  std::string Contents(const std::string& name) {
    const platform::FileHandle h = platform::FileOpen(root_ + name, platform::OpenMode::Read);
    std::string out(256, '\0');
    out.resize(static_cast<size_t>(platform::FileRead(h, out.data(), 256)));
    platform::FileClose(h);
    return platform::IoResult() == 0 ? out : "<unreadable>";
  }
  std::string root_;
};

}  // namespace win32test

#endif
