// Helpers of the file-layer tests: a scratch directory removed afterwards,
// raw file set-up that bypasses the layer under test, and a forked child
// whose exit status and standard error are collected.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace files_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The absolute native path of an entry ("" is the directory itself).
  std::string Path(std::string_view rel = {}) const;
  void Write(std::string_view rel, std::string_view bytes) const;
  std::string Read(std::string_view rel) const;
  bool Exists(std::string_view rel) const;
  void Dir(std::string_view rel) const;

 private:
  std::string path_;
};

struct ChildResult {
  bool exited = false;  // ended by _exit/exit rather than a signal
  int status = -1;      // exit code, or the signal number when !exited
  std::string err;      // what the child wrote on standard error
};

// Runs fn in a forked child with standard error captured; a child whose fn
// returns ends with 250.
ChildResult RunInChild(const std::function<void()>& fn);

// Clears any pending I/O result and injected failure before and after each
// test of the file layer.
class FilesTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TempDir tmp;
};

}  // namespace files_test
