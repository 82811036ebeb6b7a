// NameList: the entry names of one directory, kept for finding a name
// without regard to case. The names lie packed in one buffer, in no
// particular order, with a table of where each starts and a table of their
// lengths, one byte each (255 for any longer name, whose length the start
// table gives); a lookup runs over the length bytes and compares only the
// names of the length it looks for. Upper and lower case are the ASCII
// letters only: every other byte (also 0x80 and above) matches only itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class NameList {
 public:
  // Append(): adds a name without looking for it first (for a listing being
  // read, whose names are distinct already).
  void Append(std::string_view name);
  // Add(): adds a name unless the list holds it exactly; whether it was added.
  bool Add(std::string_view name);
  // Remove(): takes out the name that equals `name` exactly; whether there
  // was one.
  bool Remove(std::string_view name);
  bool Contains(std::string_view name) const;

  // FindCaseless(): the name that equals `name` without regard to case; of
  // several, the one that sorts first byte-wise (bytes as unsigned). The
  // view lasts until the list is next changed.
  std::optional<std::string_view> FindCaseless(std::string_view name) const;

  // StartingWith(): every name of exactly `length` bytes that begins with
  // `prefix` (compared exactly), in the order they sort byte-wise.
  std::vector<std::string> StartingWith(std::string_view prefix, size_t length) const;

  size_t size() const { return lengths_.size(); }
  bool empty() const { return lengths_.empty(); }

 private:
  // ForEachOfLength(): calls `visit(name)` for each name of `length`
  // bytes until it returns true; the index of that name, or none.
  template <typename Visit>
  std::optional<size_t> ForEachOfLength(size_t length, Visit visit) const;
  std::string_view NameAt(size_t i) const;
  std::optional<size_t> Locate(std::string_view name) const;

  std::string bytes_;             // every name, one after the other
  std::vector<uint32_t> starts_;  // where each name starts in bytes_
  std::vector<uint8_t> lengths_;  // each name's length, 255 for 255 and longer
};

}  // namespace platform
