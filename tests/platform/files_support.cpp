/*
 * Prepares and inspects test files with the standard library, so a fault in the file layer cannot
 * hide itself in the set-up. A TempDir creates its directory on construction, resolves relative
 * names against it, and removes it on destruction. RunInChild forks, drains the child's standard
 * error through a pipe and then collects how it ended. FilesTest clears the layer's pending result
 * and injected failure around each test.
 */
#include "platform/files_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/io_result.h"

namespace files_test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tolupd-files-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only directories left by a test would stop the removal.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Path(std::string_view rel) const {
  return rel.empty() ? path_ : path_ + "/" + std::string(rel);
}

void TempDir::Write(std::string_view rel, std::string_view bytes) const {
  std::ofstream out(std::filesystem::u8path(Path(rel)), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << rel;
}

// A missing file reads as "", just like an empty one; Exists tells them apart.
std::string TempDir::Read(std::string_view rel) const {
  std::ifstream in(std::filesystem::u8path(Path(rel)), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::Exists(std::string_view rel) const {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing.
  return std::filesystem::exists(
      std::filesystem::symlink_status(std::filesystem::u8path(Path(rel)), ec));
}

// Creates one level and fails if the entry is already there, so parents must be made first.
void TempDir::Dir(std::string_view rel) const {
  std::error_code ec;
  ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(Path(rel)), ec)) << rel;
}

#ifdef _WIN32
ChildResult RunInChild(const std::function<void()>&) {
  ADD_FAILURE() << "no forked children on Windows";
  return ChildResult{};
}
#else
ChildResult RunInChild(const std::function<void()>& fn) {
  ChildResult r;
  int pipefd[2];
  if (::pipe(pipefd) != 0) return r;
  // Output still buffered at the fork would be copied into the child and could appear twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipefd[0]);
    ::dup2(pipefd[1], 2);
    ::close(pipefd[1]);
    fn();
    // Ends without running destructors, so the child does not remove the scratch directory the
    // parent still uses.
    std::_Exit(250);
  }
  ::close(pipefd[1]);
  char buf[512];
  // Reading to the end comes before waitpid, since a child blocked on a full pipe would never
  // exit. The end is seen only because the parent has closed its own write end.
  ssize_t n;
  while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<size_t>(n));
  ::close(pipefd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exited = WIFEXITED(status);
  r.status = r.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  return r;
}
#endif

void FilesTest::SetUp() {
  platform::InjectFileFailure(0, 0);
  platform::IoResult();
}

void FilesTest::TearDown() {
  platform::InjectFileFailure(0, 0);
  platform::IoResult();
}

}  // namespace files_test
