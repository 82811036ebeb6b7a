// Record files: opened with a record size, read and written in whole
// records. A read at the end returns no record, which ends record loops.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

struct RecordFile {
  FileHandle handle = kNoFile;
  uint32_t recSize = 0;
  std::string name;
};

// Opens an existing file for reading and writing (the toolkit's file mode).
// A file that is still open gives 102.
void RecReset(RecordFile& f, std::string_view name, uint32_t recSize);
// Creates (or truncates) a file.
void RecRewrite(RecordFile& f, std::string_view name, uint32_t recSize);
// Reads the next whole record into buf; false at the end (or on failure,
// with a result left). A partial last record counts as the end.
bool RecRead(RecordFile& f, void* buf);
void RecWrite(RecordFile& f, const void* buf);
void RecSeek(RecordFile& f, int64_t record);
// Number of whole records in the file.
int64_t RecCount(RecordFile& f);
void RecClose(RecordFile& f);
bool RecIsOpen(const RecordFile& f);

}  // namespace platform
