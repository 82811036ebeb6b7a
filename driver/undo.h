// Taking a conversion back: each converted file is replaced by the backup
// that converts to exactly its bytes.
#pragma once

#include <string_view>

namespace driver {

// RunUndo(): for each of the five files in configDir (a ConfigDir: empty or
// ending with a separator), puts back the backup that the conversion would
// turn into exactly the present file, and prints one line per file on
// standard output; with dryRun it only says what it would do. Returns the
// exit status: 0 when every file was restored or had nothing to undo, 1
// when a file was refused.
int RunUndo(std::string_view configDir, bool dryRun);

}  // namespace driver
