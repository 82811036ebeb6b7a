// The dry run: for each of the five files, in the batch order, the verdict
// the conversion would reach, one line each, without changing anything.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace driver {

// CheckDirectory(): appends one line per file to `out`, in the batch order
// (hatch, magic filenames, File Manager areas, groups, nodes): the path,
// then its verdict (not found; already updated; corrupt, with the size and
// the record size it is not a multiple of; would be converted, with the
// records, the old and the new size and the backup name; no free backup
// name). Only searches are made: nothing is opened, created, renamed or
// locked. Returns 0 when nothing is corrupt and every file that needs
// converting has a backup name free, else 1; 1 also when none of the five
// is there (nothing to convert is almost always the wrong directory).
int CheckDirectory(std::string_view configDir, std::string& out);

// RunCheck(): "--check [DIR]" on the directory as the conversion takes it:
// writes the lines to standard output and returns CheckDirectory's status
// (1 when they could not be written; the caller reports why).
int RunCheck(std::string_view configDir);

}  // namespace driver
