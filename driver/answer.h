// What the operator's options say of one file, for a program to read: the
// outcome as a fixed word with the file's figures, written as one JSON
// object per line (--json).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/convert.h"
#include "driver/verdict.h"

namespace driver {

struct FileAnswer {
  std::string Name;          // the last name component, as found on disk
  std::string Path;          // the path, as the plain line gives it
  std::string_view Outcome;  // "converted", "would-convert", "already-updated", ...
  int64_t Records = -1;      // -1: not given
  int64_t Size = -1;         // the file's size in bytes as found
  int64_t NewSize = -1;      // its size in the new layout
  int64_t RecordSize = -1;   // corrupt: the record size it is not a multiple of
  std::string Backup;        // the backup name (last component), when there is one
  std::string Reason;        // why the file was left as it was, in words
  std::string Notes;         // what else was found and left alone (--undo), in words
};

// ShownPath(): the path of a file as the plain lines give it: configDir +
// the search name when it is not there, else + the name it has on disk.
std::string ShownPath(const FileConversion& c, std::string_view configDir, const Verdict& v);

// OutcomeWord(): the fixed word of a file that was judged `v` and stopped by
// `stop` (None when nothing stopped it) and not converted: "not-found",
// "already-updated", "corrupt", "held", "unreadable", "changed",
// "may-not-replace", "no-free-name"; for nothing in the way, `otherwise`.
std::string_view OutcomeWord(const Verdict& v, Obstacle stop, std::string_view otherwise);

// StartAnswer(): the name, path, outcome word and size of a file.
FileAnswer StartAnswer(const FileConversion& c, std::string_view configDir, const Verdict& v,
                       Obstacle stop, std::string_view otherwise);

// AnswerJson(): the answer as one JSON object and a line end, with the keys
// name, path, outcome and those of the figures given (records, size,
// new_size, record_size, backup, reason, notes); a name, path or backup that is not
// valid UTF-8 also has its bytes in hexadecimal (name_bytes, ...).
std::string AnswerJson(const FileAnswer& a);

}  // namespace driver
