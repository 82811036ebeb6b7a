#include "base/name_list.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform {

namespace {

constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `candidate` (of the same length) folds to `folded`.
bool FoldsTo(std::string_view candidate, std::string_view folded) {
  for (size_t i = 0; i < folded.size(); ++i)
    if (Lower(candidate[i]) != folded[i]) return false;
  return true;
}

constexpr size_t kLongName = 255;  // the length byte of every longer name too

uint8_t LengthByte(size_t length) {
  return static_cast<uint8_t>(length < kLongName ? length : kLongName);
}

}  // namespace

std::string_view NameList::NameAt(size_t i) const {
  // The last name has no following start and ends with the buffer: "AB" and "CDE" start at 0 and
  // 2, so the second runs from 2 to 5.
  const size_t end = i + 1 < starts_.size() ? starts_[i + 1] : bytes_.size();
  return std::string_view(bytes_).substr(starts_[i], end - starts_[i]);
}

template <typename Visit>
std::optional<size_t> NameList::ForEachOfLength(size_t length, Visit visit) const {
  const uint8_t key = LengthByte(length);
  const uint8_t* const first = lengths_.data();
  const uint8_t* const last = first + lengths_.size();
  for (const uint8_t* at = first; at < last; ++at) {
    // Jumps to the next equal length byte; the loop's ++at then continues behind it.
    at = static_cast<const uint8_t*>(std::memchr(at, key, static_cast<size_t>(last - at)));
    if (!at) break;
    const size_t i = static_cast<size_t>(at - first);
    const std::string_view name = NameAt(i);
    // Key 255 also stands for longer names, so the real length is checked before visit, which
    // FoldsTo needs to stay inside the candidate.
    if (name.size() == length && visit(name)) return i;
  }
  return std::nullopt;
}

void NameList::Append(std::string_view name) {
  // The starts are 32-bit: a list never holds 4 GiB of names.
  if (name.size() > std::numeric_limits<uint32_t>::max() - bytes_.size()) return;
  starts_.push_back(static_cast<uint32_t>(bytes_.size()));
  lengths_.push_back(LengthByte(name.size()));
  bytes_.append(name);
}

bool NameList::Add(std::string_view name) {
  if (Locate(name)) return false;
  const size_t before = size();
  Append(name);
  // Append drops a name that would overflow the 32-bit starts, so only the grown size proves the
  // addition.
  return size() > before;
}

bool NameList::Remove(std::string_view name) {
  const auto at = Locate(name);
  if (!at) return false;
  const size_t i = *at;
  bytes_.erase(starts_[i], name.size());
  starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(i));
  lengths_.erase(lengths_.begin() + static_cast<std::ptrdiff_t>(i));
  const auto shift = static_cast<uint32_t>(name.size());
  // Names behind the gap slid down: with starts 0 and 2, removing "AB" leaves the 2, which becomes
  // 0.
  for (size_t j = i; j < starts_.size(); ++j) starts_[j] -= shift;
  return true;
}

bool NameList::Contains(std::string_view name) const {
  return Locate(name).has_value();
}

std::optional<size_t> NameList::Locate(std::string_view name) const {
  return ForEachOfLength(name.size(), [&](std::string_view n) { return n == name; });
}

std::optional<std::string_view> NameList::FindCaseless(std::string_view name) const {
  std::string folded(name);
  for (char& c : folded) c = Lower(c);
  std::optional<std::string_view> best;
  ForEachOfLength(folded.size(), [&](std::string_view n) {
    if (FoldsTo(n, folded) && (!best || n < *best)) best = n;
    return false;  // every variant is looked at
  });
  return best;
}

std::vector<std::string> NameList::StartingWith(std::string_view prefix, size_t length) const {
  std::vector<std::string> out;
  if (length < prefix.size()) return out;
  ForEachOfLength(length, [&](std::string_view n) {
    if (n.starts_with(prefix)) out.emplace_back(n);
    return false;
  });
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace platform
