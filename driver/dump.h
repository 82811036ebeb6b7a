// The record dump: every record of a file field by field, read by the
// layout tables the converter walks, so that a backup and its new file can
// be compared line by line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/catalog.h"
#include "formats/recdump.h"

namespace driver {

// Which layout the operator asked for: the one the file's size tells, or
// one forced with --old / --new.
enum class LayoutChoice { BySize, Old, New };

// FormatFromName(): the file whose names the last component of `path`
// matches without regard to case (as the file layer finds names): its
// search name, its backup name or its backup stem with a digit 1 to 9.
// Nothing for every other name.
const formats::RecordFormat* FormatFromName(std::string_view path);

// ChooseSide(): the layout a file of `size` bytes is read by: as the
// conversion judges it, a multiple of the new record size (0 included) is
// in the new layout, else a multiple of the old record size is in the old
// one; forced, the size must be a multiple of that layout's record size.
// Nothing when it fits neither (a truncated file or an unrelated size).
std::optional<formats::LayoutSide> ChooseSide(const formats::RecordFormat& format, int64_t size,
                                              LayoutChoice choice);

// DumpFile(): writes the dump of `path` through `write` in pieces of
// bounded size (memory stays flat however large the file is). Returns 0,
// or 1 after a refusal or a failure, with `error` set to a one-line reason
// (without the program's name). `write` returns false when the output is
// gone, which ends the dump with 1. Before the first record, `about` (when
// given) is told the file and layout read and the number of records
// ("hatch.tvn, old layout (214-byte records), 2 records").
int DumpFile(std::string_view path, LayoutChoice choice,
             const std::function<bool(std::string_view)>& write, std::string& error,
             const std::function<void(std::string_view)>& about = {});

// RunDump(): "--dump [--old | --new] FILE": prints the dump of `path` on
// standard output, a line naming the layout read and reasons for a refusal
// on standard error (a failed write of standard output is left to the
// caller to report). Returns 0, or 1 (refused or failed).
int RunDump(const std::string& path, LayoutChoice choice);

}  // namespace driver
