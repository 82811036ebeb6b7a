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

// Every operation follows the I/O result convention; an operation other than
// RecReset/RecRewrite on a file that is not open gives 103.

// Opens an existing file for reading and writing (the toolkit's file mode).
// A file that is still open gives 102 (and stays open); a record size of 0
// gives 12.
void RecReset(RecordFile& f, std::string_view name, uint32_t recSize);
// Creates (or truncates) a file; 102 and 12 as RecReset.
void RecRewrite(RecordFile& f, std::string_view name, uint32_t recSize);
// Creates a new file that must not exist yet (see FileCreateNew).
void RecRewriteNew(RecordFile& f, std::string_view name, uint32_t recSize);
// Reads the next whole record into buf; false at the end (or on failure,
// with a result left). A partial last record counts as the end: the
// position is put back to its start.
bool RecRead(RecordFile& f, void* buf);
void RecWrite(RecordFile& f, const void* buf);
// Positions at a record number (0 = the first); negative gives 12.
void RecSeek(RecordFile& f, int64_t record);
// The number of the record the next read or write is at.
int64_t RecPos(RecordFile& f);
// Number of whole records in the file.
int64_t RecCount(RecordFile& f);
// Closes the file; it counts as closed afterwards even when the close fails.
void RecClose(RecordFile& f);
bool RecIsOpen(const RecordFile& f);

// RecordFileCloser: closes the file when the scope is left with the file
// still open, as when a failure is raised between its open and its close.
// The close's own result is dropped there (the failure on its way says
// more); with another result pending it leaves everything as it is.
class RecordFileCloser {
 public:
  explicit RecordFileCloser(RecordFile& f) : f_(f) {}
  ~RecordFileCloser();
  RecordFileCloser(const RecordFileCloser&) = delete;
  RecordFileCloser& operator=(const RecordFileCloser&) = delete;

 private:
  RecordFile& f_;
};

}  // namespace platform
