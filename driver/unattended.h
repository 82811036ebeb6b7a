// The conversion without a dialogue (--convert): the batch mode's
// transaction, lock and outcomes for the five files in the batch order, with
// no screen, no keys and no boxes; one line per file on standard output.
#pragma once

#include <string>
#include <string_view>

#include "driver/convert.h"
#include "driver/verdict.h"

namespace driver {

// TurnResult: what one file's turn came to.
struct TurnResult {
  bool Converted = false;
  Verdict Judged;                  // what the file was judged before its turn
  Obstacle Stop = Obstacle::None;  // what left it as it was, if anything did
  std::string Backup;              // once converted: the backup's last name
  bool NotLocked = false;          // the directory's lock could not be taken: not judged
};

// ConvertFileQuietly(): ConvertFile's turn without its box: the same
// transaction under the same lock, the same line in the record of the run;
// a failure during the conversion is raised and a request to end the run
// ends it, as there.
TurnResult ConvertFileQuietly(const FileConversion& conversion);

// RunConvert(): "--convert [DIR]" on configDir (a ConfigDir: empty or ending
// with a separator): each of the five files in the batch order, one line
// per file on standard output as soon as its turn is over, in the words of
// the record of the run with the path as --check gives it ("cfg/hatch.tvn:
// converted, 2 records, old file kept as hatch.bak"), or with `json` one
// JSON object. Returns 0 when every file that is there is in the new layout
// now, 1 when a file was left as it was, none of the five is there or
// standard output could not be written.
int RunConvert(std::string_view configDir, bool json);

}  // namespace driver
