/*
 * Exact and caseless lookups both walk the lengths from the front and sum them to get each name's
 * offset. The lengths must therefore add up to the buffer's size, and adding or removing a name
 * changes both containers at the same position.
 */
#include "platform/name_list.h"

#include <limits>

namespace platform {

namespace {

constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `candidate` (of the same length) folds to `folded`.
bool FoldsTo(const char* candidate, std::string_view folded) {
  for (size_t i = 0; i < folded.size(); ++i)
    if (Lower(candidate[i]) != folded[i]) return false;
  return true;
}

// A name whose length the list cannot record is never kept (no entry of a
// directory comes near it).
bool Storable(std::string_view name) {
  return name.size() <= std::numeric_limits<uint32_t>::max();
}

}  // namespace

void NameList::Append(std::string_view name) {
  // Cutting the length to 32 bits would shift the offset of every later name.
  if (!Storable(name)) return;
  bytes_.append(name);
  lengths_.push_back(static_cast<uint32_t>(name.size()));
}

bool NameList::Add(std::string_view name) {
  if (!Storable(name) || Locate(name)) return false;
  Append(name);
  return true;
}

bool NameList::Remove(std::string_view name) {
  const auto at = Locate(name);
  if (!at) return false;
  // Later names move down by name.size() bytes, which the erased length balances.
  bytes_.erase(at->offset, name.size());
  lengths_.erase(lengths_.begin() + static_cast<std::ptrdiff_t>(at->index));
  return true;
}

bool NameList::Contains(std::string_view name) const {
  return Locate(name).has_value();
}

std::optional<NameList::Place> NameList::Locate(std::string_view name) const {
  size_t offset = 0;
  for (size_t i = 0; i < lengths_.size(); ++i) {
    // Without the length test, "abc" would match the packed names "ab" and "c".
    if (lengths_[i] == name.size() && bytes_.compare(offset, name.size(), name) == 0)
      return Place{i, offset};
    offset += lengths_[i];
  }
  return std::nullopt;
}

std::optional<std::string_view> NameList::FindCaseless(std::string_view name) const {
  std::string folded(name);
  for (char& c : folded) c = Lower(c);
  std::optional<std::string_view> best;
  size_t offset = 0;
  for (const uint32_t length : lengths_) {
    if (length == folded.size() && FoldsTo(bytes_.data() + offset, folded)) {
      const std::string_view candidate(bytes_.data() + offset, length);
      // Capitals sort before small letters, so "README" wins over "ReadMe" whatever their order in
      // the list.
      if (!best || candidate < *best) best = candidate;
    }
    offset += length;
  }
  return best;
}

}  // namespace platform
