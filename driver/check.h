// The dry run: for each of the five files, in the batch order, the verdict
// the conversion would reach, one line each, without changing anything.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "driver/convert.h"
#include "driver/verdict.h"

namespace driver {

// CheckDirectory(): appends one line per file to `out`, in the batch order
// (hatch, magic filenames, File Manager areas, groups, nodes): the path,
// then its verdict (not found; already updated; corrupt, with the size and
// the record size it is not a multiple of; would be converted, with the
// records, the old and the new size and the backup name; or what stops the
// conversion: a share violation, a file this user may not replace there,
// no free backup name), as PlanConversion decides it for the conversion; a
// file already updated also names the backup that converts to it (what an
// undo would put back). Nothing is created, renamed, written or locked; a
// file that needs converting is opened for reading, to learn whether
// another process holds it, and the backups of a file already updated are
// read. Returns 0 when nothing stands in the way of any file, else 1; 1
// also when none of the five is there (nothing to convert is almost always
// the wrong directory).
// With `json`, one JSON object per file instead (AnswerJson).
int CheckDirectory(std::string_view configDir, std::string& out, bool json = false);

// RunCheck(): "--check [DIR]" on the directory as the conversion takes it:
// writes the lines to standard output and returns CheckDirectory's status
// (1 when they could not be written; the caller reports why).
int RunCheck(std::string_view configDir, bool json = false);

// ObstacleText(): the words of --check for what stops a conversion ("share
// violation: another program has it open", ...); CorruptText() those for a
// corrupt file ("is corrupt: 300 bytes, not a multiple of ...").
std::string ObstacleText(Obstacle stop, const FileConversion& c);
std::string CorruptText(const Verdict& v, const FileConversion& c);

}  // namespace driver
