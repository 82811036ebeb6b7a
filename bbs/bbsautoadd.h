// The auto-adder base classes, the settings block and the list of added
// areas. An auto-adder adds a new File Manager area to the file-area
// configuration of one BBS package; TBBSAutoAdderBase runs the common
// procedure and each member class supplies the package's file operations.
// Every area added is recorded in SetupDir + "FILEAREA.TVN": a 512-byte
// settings block, then one 230-byte AreaListRecord per area.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "formats/farea.h"

namespace bbs {

// The new-layout File Manager area record, as the adders read it.
using AreaRecord = formats::FAreaNewRecord;

// Byte access to records. Offsets and sizes come from the callers' tables,
// which keep them inside their buffers.

// GetLenStr(): the text of the counted string of capacity `cap` at `off`; a
// length byte above the capacity is read as the capacity.
std::string GetLenStr(std::span<const uint8_t> rec, size_t off, size_t cap);
// PutLenStr(): stores the first `cap` characters of `text` as a counted
// string at `off`; the bytes behind them keep what they held.
void PutLenStr(std::span<uint8_t> rec, size_t off, size_t cap, std::string_view text);
// GetCharsToNul(): the characters of the `width`-byte field at `off` up to
// its first NUL.
std::string GetCharsToNul(std::span<const uint8_t> rec, size_t off, size_t width);
// PutChars(): fills the `width`-byte field at `off` with NULs and copies the
// first `width` characters of `text` to its start, without a terminator.
void PutChars(std::span<uint8_t> rec, size_t off, size_t width, std::string_view text);

// WithTrailingSlash(): `dir` with a "\" added unless it ends with "\" or "/"
// (an empty text becomes "\", so it never equals an empty directory).
std::string WithTrailingSlash(std::string_view dir);

// The settings block: the first 512 bytes of "FILEAREA.TVN".
inline constexpr size_t kSettingsSize = 512;
namespace setting {
inline constexpr size_t kBBSPath = 62;         // LenStr[60], ends with a backslash
inline constexpr size_t kBBSPath2 = 123;       // LenStr[60]
inline constexpr size_t kStampFileName = 184;  // LenStr[61]
inline constexpr size_t kStampFileNameCap = 61;
inline constexpr size_t kStampFileSize = 246;      // 32-bit
inline constexpr size_t kConcordRecordSize = 253;  // 16-bit
inline constexpr size_t kPathCap = 60;
}  // namespace setting

inline constexpr const char* kAreaListName = "FILEAREA.TVN";

// AutoAddSettings(): the block held in memory (zero until loaded).
std::array<uint8_t, kSettingsSize>& AutoAddSettings();
// LoadAutoAddSettings(): reads the block from SetupDir + "FILEAREA.TVN"
// unless it was read already. A missing file, one shorter than the block or
// one that cannot be read leaves it zero and not loaded (no failure is
// raised). True when the block is loaded.
bool LoadAutoAddSettings();
bool AutoAddSettingsLoaded();
// ResetAutoAddState(): the state of a fresh run: the block zero and not
// loaded, AreasRecorded 0.
void ResetAutoAddState();

std::string BBSPath();
std::string BBSPath2();
uint16_t ConcordRecordSize();

// AreasRecorded(): records appended to "FILEAREA.TVN" in this run.
uint16_t AreasRecorded();

// AreaListRecord: one added area, 230 bytes.
inline constexpr size_t kAreaListRecordSize = 230;
using AreaListRecord = std::array<uint8_t, kAreaListRecordSize>;

// What each stretch of an AreaListRecord holds.
enum class ListSource : uint8_t {
  Zero,
  Directory,
  Description,
  IdText,
  AreaNumber,
  Crc,
  Pos1,
  Pos2
};
enum class ListKind : uint8_t { Zero, String, U16, U32 };
struct ListField {
  uint16_t offset;
  uint16_t size;
  ListKind kind;
  ListSource source;
};

// offset, size, kind, source
inline constexpr ListField kAreaListFields[] = {
    {0, 61, ListKind::String, ListSource::Directory},     // LenStr[60]
    {61, 81, ListKind::String, ListSource::Description},  // LenStr[80]
    {142, 61, ListKind::String, ListSource::IdText},      // LenStr[60]
    {203, 10, ListKind::Zero, ListSource::Zero},
    {213, 2, ListKind::U16, ListSource::AreaNumber},
    {215, 2, ListKind::Zero, ListSource::Zero},
    {217, 4, ListKind::U32, ListSource::Crc},  // CRC-32 of the directory field
    {221, 4, ListKind::U32, ListSource::Pos1},
    {225, 4, ListKind::U32, ListSource::Pos2},
    {229, 1, ListKind::Zero, ListSource::Zero},
};

// ListTableTiles(): true when the fields follow one another without gaps
// from 0 and end at the record size, each of a size its kind can hold.
constexpr bool ListTableTiles(std::span<const ListField> fields, size_t total) {
  size_t pos = 0;
  for (const ListField& f : fields) {
    if (f.offset != pos || f.size == 0) return false;
    if (f.kind == ListKind::String && (f.size < 2 || f.size > 256)) return false;
    if (f.kind == ListKind::U16 && f.size != 2) return false;
    if (f.kind == ListKind::U32 && f.size != 4) return false;
    pos += f.size;
  }
  return pos == total;
}
static_assert(ListTableTiles(kAreaListFields, kAreaListRecordSize));

// BuildAreaListRecord(): all bytes zero, then the fields of the table; the
// CRC is taken over the directory field as stored.
AreaListRecord BuildAreaListRecord(const AreaRecord& area, std::string_view idText,
                                   uint16_t areaNumber, uint32_t pos1, uint32_t pos2);

// RecordNewArea(): appends the area's AreaListRecord to "FILEAREA.TVN" and
// writes the settings block back (with the stamp file's size updated).
// Nothing is written when the file is missing or its block was never read;
// AreasRecorded grows only when the record was appended. File steps after a
// successful open raise platform::IoFailure when they fail.
void RecordNewArea(const AreaRecord& area, std::string_view idText, uint16_t areaNumber,
                   uint32_t pos1, uint32_t pos2);

// The messages of the common procedure (mask 1, main channel, mark "?").
enum class AddMessage : uint8_t { UnableToOpen, AlreadyExists, UnableToAdd, Added };
// AddMessageText(): the fixed text of a message ("Unable to open " is
// followed by the member's file name).
std::string_view AddMessageText(AddMessage m);

// TBBSAutoAdder: the root of the auto-adder classes.
class TBBSAutoAdder {
 public:
  virtual ~TBBSAutoAdder();
  // AutoAddArea(): adds the area to the BBS. Abstract here: raises the
  // run-time error 211 "Call to abstract method".
  virtual void AutoAddArea(const AreaRecord& area);
};

// TBBSAutoAdderBase: the common procedure over the member's operations.
// Slots 2 to 6 are abstract (run-time error 211) and overridden by every
// member; slots 7 to 12 have defaults.
class TBBSAutoAdderBase : public TBBSAutoAdder {
 public:
  // AutoAddArea(): loads the settings block, copies the area into NewArea,
  // opens the BBS, checks for an area with the same directory, appends,
  // records the area in "FILEAREA.TVN" and logs the outcome. A settings
  // block that cannot be read stops it before any BBS file is touched, with
  // "Msg  Unable to open " + SetupDir + "FILEAREA.TVN". Returns nothing;
  // I/O failures inside the member operations raise platform::IoFailure.
  void AutoAddArea(const AreaRecord& area) override;

  // OpenBBS(): true when the BBS file (or the main one) is open.
  virtual bool OpenBBS();
  // AreaPathExists(): true when the BBS has an area with the new directory.
  virtual bool AreaPathExists();
  // AppendArea(): true when the area was added to the BBS files.
  virtual bool AppendArea();
  virtual void CloseBBS();
  // BBSFileName(): the file name reported when OpenBBS() fails.
  virtual std::string BBSFileName();
  // AreaIdText(): the BBS's identification of the new area; here the
  // decimal text of AreasRecorded() + 1.
  virtual std::string AreaIdText();
  // NewAreaNumber(): the BBS area number; here AreasRecorded() + 1.
  virtual uint16_t NewAreaNumber();
  virtual uint32_t BBSRecordPos1();
  virtual uint32_t BBSRecordPos2();
  // AfterAppend(): extra updates after a successful append.
  virtual void AfterAppend();
  // ResetTemplate(): clears the member's template.
  virtual void ResetTemplate();

 protected:
  std::string Tag() const;
  std::string Description() const;
  std::string Directory() const;
  uint8_t AreaFlag() const;
  uint16_t TemplateNumber() const;
  // BBSFile(): BBSPath() followed by `name`.
  static std::string BBSFile(std::string_view name);

  AreaRecord NewArea{};
};

}  // namespace bbs
