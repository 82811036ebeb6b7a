// The record of the run: one line per file the conversion looked at,
// written on standard error once the console has been given back, so that
// an operator who pressed Enter through the boxes can tell what was done.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/convert.h"

namespace driver {

// RecordConverted(): the file was converted: "hatch.tvn: converted, 2
// records, old file kept as hatch.bak". When the system refused some
// extended attribute of the old file for the new one, `notKept` says why
// and the line ends ", not all extended attributes kept (Operation not
// supported)".
void RecordConverted(const FileConversion& c, int64_t records, std::string_view backupName,
                     std::string_view notKept = {});

// RecordLeft(): the file was looked at and not converted; `what` says why
// in the words of --check ("already updated", "share violation", ...):
// "fareas.tvn: already updated, left as it was" (a missing file is only
// "not found").
void RecordLeft(const FileConversion& c, std::string_view what);

// A file looked at again (from the menu) gets the newer line, unless this
// run converted it: that stays the news.

// RecordLine(): one line of the record: "hatch.tvn: converted, ...", with
// `name` the file's name, or its path where a line stands on its own.
std::string RecordLine(std::string_view name, std::string_view what);

// RecordWords(): what the record says of the file ("" when it was not
// looked at).
std::string RecordWords(const FileConversion& c);

// RecordText(): the lines of the record, in the order the files were first
// looked at.
std::string RecordText();

}  // namespace driver
