// NameList: the entry names of one directory, kept for finding a name
// without regard to case. The names lie packed in one buffer with a length
// per name, in no particular order; a lookup walks the lengths and compares
// only the names of the length it looks for. Upper and lower case are the
// ASCII letters only: every other byte (also 0x80 and above) matches only
// itself.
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

  size_t size() const { return lengths_.size(); }
  bool empty() const { return lengths_.empty(); }

 private:
  // Where the exact name is: its index and the offset of its bytes.
  struct Place {
    size_t index = 0;
    size_t offset = 0;
  };
  std::optional<Place> Locate(std::string_view name) const;

  std::string bytes_;              // every name, one after the other
  std::vector<uint32_t> lengths_;  // the length of each name, in the same order
};

}  // namespace platform
