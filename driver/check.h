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
// name); a file already updated also names the backup that converts to it
// (what an undo would put back). Only searches and reads are made: nothing
// is created, renamed, written or locked. Returns 0 when nothing is corrupt and every file that
// needs converting has a backup name free, else 1.
int CheckDirectory(std::string_view configDir, std::string& out);

// RunCheck(): "--check [DIR]": `args` are the parameters after "--check".
// DIR is used as "/FORCE" takes it, unchanged; without it the directory the
// interactive mode would use ($TOLVEN). Writes the lines to standard output
// and returns CheckDirectory's status, or 2 after a usage error (reported
// on standard error).
int RunCheck(std::span<const std::string> args);

}  // namespace driver
