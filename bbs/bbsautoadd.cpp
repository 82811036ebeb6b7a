/*
 * Runs the common steps of adding one file area to a BBS and keeps the list of areas added.
 * AutoAddArea() loads the settings block, then drives the virtual operations in a fixed order:
 * open, reset the template, look for the same directory, append, update, close. After that it
 * passes the area, its id text, number and positions to RecordNewArea(), which appends a record to
 * the list file and rewrites the settings block at its start. The block, its loaded flag and the
 * count of recorded areas are shared by all adders through State().
 */
#include "bbs/bbsautoadd.h"

#include <algorithm>
#include <cstring>

#include "base/paths.h"
#include "base/run_errors.h"
#include "bbs/filehelp.h"
#include "diag/log.h"
#include "platform/checked_io.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/recfile.h"

namespace bbs {

namespace {

struct AutoAddState {
  std::array<uint8_t, kSettingsSize> settings{};
  bool loaded = false;
  uint16_t areasRecorded = 0;
};

AutoAddState& State() {
  static AutoAddState state;
  return state;
}

std::string AreaListName() {
  return diag::SetupDir() + kAreaListName;
}

// WriteBlock(): writes `size` bytes at the file's current position; tested.
void WriteBlock(platform::RecordFile& f, const void* data, size_t size) {
  platform::checked::FileWrite(f.handle, data, static_cast<int64_t>(size));
}

// Indexed by the numeric value of AddMessage, so the order here must match the enum. The first
// text ends with a space because the file name is appended directly to it.
constexpr std::string_view kAddMessages[] = {
    "Msg  Unable to open ",
    "Msg  Not adding new area to BBS, area with same path already exists",
    "Msg  Unable to add new area to BBS",
    "Msg  New area added to BBS",
};

void Log(std::string_view text) {
  diag::LogWrite(1, 0, '?', text);
}

}  // namespace

// The length byte is limited to `cap` before the text is read: a byte of 75 in a field of capacity
// 60 gives 60 characters, so a damaged length cannot run into the next field.
std::string GetLenStr(std::span<const uint8_t> rec, size_t off, size_t cap) {
  const size_t len = std::min<size_t>(rec[off], cap);
  return std::string(reinterpret_cast<const char*>(rec.data() + off + 1), len);
}

void PutLenStr(std::span<uint8_t> rec, size_t off, size_t cap, std::string_view text) {
  const size_t len = std::min(text.size(), cap);
  rec[off] = static_cast<uint8_t>(len);
  if (len) std::memcpy(rec.data() + off + 1, text.data(), len);
}

std::string GetCharsToNul(std::span<const uint8_t> rec, size_t off, size_t width) {
  const char* p = reinterpret_cast<const char*>(rec.data() + off);
  const void* nul = std::memchr(p, 0, width);
  const size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : width;
  return std::string(p, len);
}

void PutChars(std::span<uint8_t> rec, size_t off, size_t width, std::string_view text) {
  std::memset(rec.data() + off, 0, width);
  const size_t len = std::min(text.size(), width);
  if (len) std::memcpy(rec.data() + off, text.data(), len);
}

std::string WithTrailingSlash(std::string_view dir) {
  return platform::AppendSeparator(dir, '\\');
}

std::array<uint8_t, kSettingsSize>& AutoAddSettings() {
  return State().settings;
}

bool AutoAddSettingsLoaded() {
  return State().loaded;
}

bool LoadAutoAddSettings() {
  AutoAddState& st = State();
  if (st.loaded) return true;
  platform::RecordFile f;
  f.name = AreaListName();
  if (OpenRecordFile(f, 1, false) != 0) return false;
  // Reading goes into a local block, so a short or failed read leaves the shared one untouched and
  // the next call tries again.
  std::array<uint8_t, kSettingsSize> block{};
  const int64_t got = platform::FileRead(f.handle, block.data(), kSettingsSize);
  const int readResult = platform::IoResult();
  platform::RecClose(f);
  const int closeResult = platform::IoResult();
  if (readResult != 0 || closeResult != 0 || got != static_cast<int64_t>(kSettingsSize))
    return false;
  st.settings = block;
  st.loaded = true;
  return true;
}

void ResetAutoAddState() {
  State() = AutoAddState{};
}

std::string BBSPath() {
  return GetLenStr(State().settings, setting::kBBSPath, setting::kPathCap);
}

std::string BBSPath2() {
  return GetLenStr(State().settings, setting::kBBSPath2, setting::kPathCap);
}

uint16_t ConcordRecordSize() {
  return platform::GetU16(State().settings, setting::kConcordRecordSize);
}

uint16_t AreasRecorded() {
  return State().areasRecorded;
}

AreaListRecord BuildAreaListRecord(const AreaRecord& area, std::string_view idText,
                                   uint16_t areaNumber, uint32_t pos1, uint32_t pos2) {
  AreaListRecord rec{};
  uint32_t crc = 0;
  // The table's order matters: Directory comes before Crc, so the checksum is ready when its field
  // is reached. It is taken from the stored text: a directory of 70 characters is cut to 60, and
  // the CRC covers those 60.
  for (const ListField& f : kAreaListFields) {
    const size_t cap = f.size - 1u;
    switch (f.source) {
      case ListSource::Zero:
        break;
      case ListSource::Directory:
        PutLenStr(rec, f.offset, cap, area.Text(formats::kFAreaDirectory));
        crc = Crc32OfText(GetLenStr(rec, f.offset, cap));
        break;
      case ListSource::Description:
        PutLenStr(rec, f.offset, cap, area.Text(formats::kFAreaDescription));
        break;
      case ListSource::IdText:
        PutLenStr(rec, f.offset, cap, idText);
        break;
      case ListSource::AreaNumber:
        platform::PutU16(rec, f.offset, areaNumber);
        break;
      case ListSource::Crc:
        platform::PutU32(rec, f.offset, crc);
        break;
      case ListSource::Pos1:
        platform::PutU32(rec, f.offset, pos1);
        break;
      case ListSource::Pos2:
        platform::PutU32(rec, f.offset, pos2);
        break;
    }
  }
  return rec;
}

void RecordNewArea(const AreaRecord& area, std::string_view idText, uint16_t areaNumber,
                   uint32_t pos1, uint32_t pos2) {
  // Without the file's own block in memory nothing is written: appending
  // behind a short header, or writing a zero block over the operator's
  // settings, would damage the file.
  if (!LoadAutoAddSettings()) return;
  AutoAddState& st = State();
  const AreaListRecord rec = BuildAreaListRecord(area, idText, areaNumber, pos1, pos2);

  platform::RecordFile f;
  f.name = AreaListName();
  const platform::RecordFileCloser closeF(f);
  // A record size of 1 makes counts and seeks work in bytes, so the seek below goes to the end of
  // the file. With two areas listed that is 512 + 2 * 230 = 972.
  if (OpenRecordFile(f, 1, false) == 0) {
    platform::RecSeek(f, platform::RecCount(f));
    platform::IoCheck();
    WriteBlock(f, rec.data(), rec.size());
    platform::checked::RecClose(f);
    ++st.areasRecorded;
  }

  const std::string stamp =
      GetLenStr(st.settings, setting::kStampFileName, setting::kStampFileNameCap);
  // An empty name keeps the stored size, while a name that matches no plain file stores 0. The new
  // size also stays in memory for later calls.
  if (!stamp.empty()) platform::PutU32(st.settings, setting::kStampFileSize, FileSizeByName(stamp));

  platform::RecordFile g;
  g.name = AreaListName();
  const platform::RecordFileCloser closeG(g);
  // The file is opened without being emptied, so writing 512 bytes at position 0 replaces the
  // block and leaves the area records behind it.
  if (OpenRecordFile(g, 1, false) == 0) {
    platform::checked::RecSeek(g, 0);
    WriteBlock(g, st.settings.data(), st.settings.size());
    platform::checked::RecClose(g);
  }
}

std::string_view AddMessageText(AddMessage m) {
  return kAddMessages[static_cast<size_t>(m)];
}

TBBSAutoAdder::~TBBSAutoAdder() = default;

void TBBSAutoAdder::AutoAddArea(const AreaRecord&) {
  throw platform::RunFailure(platform::run_error::kAbstractCall, "Call to abstract method");
}

namespace {
[[noreturn]] void Abstract() {
  throw platform::RunFailure(platform::run_error::kAbstractCall, "Call to abstract method");
}
}  // namespace

void TBBSAutoAdderBase::AutoAddArea(const AreaRecord& area) {
  // Without the settings block, or with an empty BBSPath in it, there is no
  // BBS directory: the BBS files would be looked for (and changed) in the
  // current directory.
  if (!LoadAutoAddSettings() || BBSPath().empty()) {
    Log(std::string(AddMessageText(AddMessage::UnableToOpen)) + AreaListName());
    return;
  }
  // The copy comes before any virtual operation because Directory(), Tag() and the other accessors
  // read NewArea, not the argument.
  NewArea = area;
  if (!OpenBBS()) {
    Log(std::string(AddMessageText(AddMessage::UnableToOpen)) + BBSFileName());
    return;
  }
  ResetTemplate();
  if (AreaPathExists()) {
    Log(AddMessageText(AddMessage::AlreadyExists));
    CloseBBS();
    return;
  }
  if (!AppendArea()) {
    Log(AddMessageText(AddMessage::UnableToAdd));
    CloseBBS();
    return;
  }
  // AfterAppend() runs while the BBS is still open and gives no result, so unless it throws, the
  // steps below go on.
  AfterAppend();
  CloseBBS();
  // These values are asked for after CloseBBS(), so an override must not need the open file. They
  // must also be read before RecordNewArea(), which raises AreasRecorded(): by default the first
  // area of a run gets number 1 and id text "1".
  const uint32_t pos1 = BBSRecordPos1();
  const uint32_t pos2 = BBSRecordPos2();
  const uint16_t number = NewAreaNumber();
  const std::string id = AreaIdText();
  RecordNewArea(NewArea, id, number, pos1, pos2);
  Log(AddMessageText(AddMessage::Added));
}

bool TBBSAutoAdderBase::OpenBBS() {
  Abstract();
}
bool TBBSAutoAdderBase::AreaPathExists() {
  Abstract();
}
bool TBBSAutoAdderBase::AppendArea() {
  Abstract();
}
void TBBSAutoAdderBase::CloseBBS() {
  Abstract();
}
std::string TBBSAutoAdderBase::BBSFileName() {
  Abstract();
}

std::string TBBSAutoAdderBase::AreaIdText() {
  return std::to_string(AreasRecorded() + 1);
}
uint16_t TBBSAutoAdderBase::NewAreaNumber() {
  return static_cast<uint16_t>(AreasRecorded() + 1);
}
uint32_t TBBSAutoAdderBase::BBSRecordPos1() {
  return 0;
}
uint32_t TBBSAutoAdderBase::BBSRecordPos2() {
  return 0;
}
void TBBSAutoAdderBase::AfterAppend() {}
void TBBSAutoAdderBase::ResetTemplate() {}

std::string TBBSAutoAdderBase::Tag() const {
  return std::string(NewArea.Text(formats::kFAreaTag));
}
std::string TBBSAutoAdderBase::Description() const {
  return std::string(NewArea.Text(formats::kFAreaDescription));
}
std::string TBBSAutoAdderBase::Directory() const {
  return std::string(NewArea.Text(formats::kFAreaDirectory));
}
uint8_t TBBSAutoAdderBase::AreaFlag() const {
  return NewArea.Byte(formats::kFAreaFlags);
}
uint16_t TBBSAutoAdderBase::TemplateNumber() const {
  return formats::TemplateNumber(NewArea);
}

std::string TBBSAutoAdderBase::BBSFile(std::string_view name) {
  return BBSPath() + std::string(name);
}

}  // namespace bbs
