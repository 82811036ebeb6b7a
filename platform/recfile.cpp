// Record files on top of the file layer: whole records only, the record
// size fixed when the file is opened.
#include "platform/recfile.h"
#include "base/run_errors.h"

#include "platform/io_result.h"

namespace platform {

namespace {

// Open(): the common part of RecReset and RecRewrite.
enum class How { Open, Create, CreateNew };

void Open(RecordFile& f, std::string_view name, uint32_t recSize, How how) {
  if (IoPending()) return;
  if (RecIsOpen(f)) {
    SetIoResult(run_error::kFileNotAssigned, f.name);
    return;
  }
  if (recSize == 0) {
    SetIoResult(run_error::kInvalidAccessCode, name);
    return;
  }
  const FileHandle h = how == How::Create      ? FileCreate(name)
                       : how == How::CreateNew ? FileCreateNew(name)
                                               : FileOpen(name, OpenMode::ReadWrite);
  if (h == kNoFile) return;
  f.handle = h;
  f.recSize = recSize;
  f.name.assign(name);
}

// Usable(): false (with 103 left) when the file is not open; false without
// a new result while one is pending.
bool Usable(const RecordFile& f) {
  if (IoPending()) return false;
  if (!RecIsOpen(f)) {
    SetIoResult(run_error::kFileNotOpen, f.name);
    return false;
  }
  return true;
}

}  // namespace

RecordFileCloser::~RecordFileCloser() {
  if (!RecIsOpen(f_) || IoPending()) return;
  RecClose(f_);
  DropIoResult();
}

void RecReset(RecordFile& f, std::string_view name, uint32_t recSize) {
  Open(f, name, recSize, How::Open);
}

void RecRewriteNew(RecordFile& f, std::string_view name, uint32_t recSize) {
  Open(f, name, recSize, How::CreateNew);
}

void RecRewrite(RecordFile& f, std::string_view name, uint32_t recSize) {
  Open(f, name, recSize, How::Create);
}

bool RecRead(RecordFile& f, void* buf) {
  if (!Usable(f)) return false;
  const int64_t got = FileRead(f.handle, buf, f.recSize);
  if (got == static_cast<int64_t>(f.recSize)) return true;
  if (got > 0 && !IoPending()) {
    // A partial last record is no record; the position goes back to its
    // start, so the file still ends on a record boundary for a write.
    const int64_t pos = FilePos(f.handle);
    if (!IoPending()) FileSeek(f.handle, pos - got);
  }
  return false;
}

void RecWrite(RecordFile& f, const void* buf) {
  if (!Usable(f)) return;
  FileWrite(f.handle, buf, f.recSize);
}

void RecSeek(RecordFile& f, int64_t record) {
  if (!Usable(f)) return;
  if (record < 0 || record > INT64_MAX / f.recSize) {
    SetIoResult(run_error::kInvalidAccessCode, f.name);
    return;
  }
  FileSeek(f.handle, record * f.recSize);
}

int64_t RecPos(RecordFile& f) {
  if (!Usable(f)) return 0;
  return FilePos(f.handle) / f.recSize;
}

int64_t RecCount(RecordFile& f) {
  if (!Usable(f)) return 0;
  return FileSize(f.handle) / f.recSize;
}

void RecClose(RecordFile& f) {
  if (!Usable(f)) return;
  const FileHandle h = f.handle;
  f.handle = kNoFile;
  FileClose(h);
}

bool RecIsOpen(const RecordFile& f) {
  return f.handle != kNoFile;
}

}  // namespace platform
