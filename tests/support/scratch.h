// Scratch directories and whole-file reads and writes for tests that set up
// files around the layer under test.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace test_support {

// ScratchDir: a new directory under the system's temporary folder, removed
// with everything in it (read-only entries too) when the object goes. Its
// name has a fixed length, so texts that hold it wrap the same way in
// every run.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "tolupd-test-") {
    std::random_device random;
    do {
      path_ = std::filesystem::temp_directory_path() /
              (prefix + std::to_string(1000000000L + random() % 1000000000L));
    } while (!std::filesystem::create_directory(path_));
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The directory with a trailing separator, ready to have a name joined.
  std::string Dir() const { return path_.string() + "/"; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace test_support
