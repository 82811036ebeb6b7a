/*
 * Names are split at their last separator or colon, and directories are given a closing separator.
 * DirectoryPart and LastPart cut at the same place, so their results joined give the name back.
 */
#include "base/paths.h"

namespace platform {

namespace {

// The characters that end a directory part.
constexpr std::string_view kDirectoryEnds = "\\/:";

}  // namespace

std::string DirectoryPart(std::string_view name) {
  const size_t cut = name.find_last_of(kDirectoryEnds);
  // The separator stays with the directory: "C:NAME" gives "C:".
  return cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut + 1));
}

std::string DirectoryOrDot(std::string_view name) {
  const std::string dir = DirectoryPart(name);
  return dir.empty() ? std::string(".") : dir;
}

std::string_view LastPart(std::string_view name) {
  const size_t cut = name.find_last_of(kDirectoryEnds);
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

std::string AppendSeparator(std::string_view dir, char sep) {
  std::string out(dir);
  if (!EndsWithSeparator(out)) out += sep;
  return out;
}

std::string WithSeparatorItUses(std::string_view dir) {
  if (dir.empty() || EndsWithSeparator(dir)) return std::string(dir);
  // A colon does not count here, so "C:" gets kOwnSeparator while "A/B" becomes "A/B/".
  const size_t last = dir.find_last_of("\\/");
  return AppendSeparator(dir, last == std::string_view::npos ? kOwnSeparator : dir[last]);
}

}  // namespace platform
