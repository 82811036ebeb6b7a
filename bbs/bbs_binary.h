// The common pattern of the auto-adders whose BBS keeps its file areas in a
// binary file of records of one size: the area file is read from the start
// for an area with the new directory (loading the template record on the
// way), then a copy of the template with the new area's fields is appended.
// What differs between the packages is data: a BinaryLayout per member.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bbs/bbsautoadd.h"
#include "platform/recfile.h"

namespace bbs {

// Which record of the area file is the template.
enum class TemplateRule : uint8_t {
  Counted,   // the record at the template number, counted from 1 (0: none)
  NumberAt,  // the record whose 16-bit area number at numberOffset equals it (0: none)
  None,      // the member loads its template itself
};

// How the duplicate check reads a record's directory.
enum class DirForm : uint8_t {
  None,         // no duplicate check
  LenStr,       // counted string of capacity `size`
  LenStrToNul,  // counted string of capacity `size`, cut at its first NUL
  CharsToNul,   // `size` characters up to the first NUL
};

struct DirField {
  DirForm form;
  uint16_t offset;
  uint16_t size;
};

// How a written field is stored.
enum class FieldForm : uint8_t {
  LenStr,  // counted string of capacity `size` (size + 1 bytes); bytes behind kept
  Chars,   // `size` characters, NUL-filled, no terminator
  U16,
  U32,
};

// What a written field holds.
enum class FieldValue : uint8_t {
  Description,
  Directory,
  DirFilesBbs,  // the directory + "FILES.BBS"
  DirFilesLst,  // the directory + "FILES.LST"
  DirTag12,     // the directory + the first 12 characters of the tag
  Tag,
  Tag12,        // the first 12 characters of the tag
  TagFileName,  // the first 8 characters of the tag, file-name safe
  TagKey,       // HexLong of the complement of the CRC-32 of the upper-cased tag
  Files,        // "FILES"
  AreaNumber,   // the member's area number
  Zero,
};

// When a written field is written.
enum class WriteRule : uint8_t {
  Always,
  SameAsOther,         // the template's field equals its field at `other`
  EmptyOrSameAsOther,  // the template's field is empty or equals its field at `other`
};

struct RecordField {
  uint16_t offset;
  FieldForm form;
  uint16_t size;   // capacity (LenStr) or width (Chars)
  uint16_t limit;  // at most this many characters of the value (0: the field's size)
  FieldValue value;
  WriteRule rule = WriteRule::Always;
  uint16_t other = 0;
};

struct BinaryLayout {
  const char* areaFile;
  uint16_t recordSize;  // 0: the member reads it at run time
  uint16_t bufferSize;  // the largest record the member accepts
  TemplateRule templateRule;
  uint16_t numberOffset;  // area number field (TemplateRule::NumberAt)
  DirField dirField;
  std::span<const RecordField> fields;
};

// FieldBytes(): bytes a field takes in the record.
constexpr uint32_t FieldBytes(FieldForm form, uint16_t size) {
  switch (form) {
    case FieldForm::LenStr:
      return size + 1u;
    case FieldForm::Chars:
      return size;
    case FieldForm::U16:
      return 2;
    case FieldForm::U32:
      return 4;
  }
  return 0;
}

// LayoutFits(): true when every field the layout reads or writes lies
// inside the member's buffer, so no record byte outside it is touched.
constexpr bool LayoutFits(const BinaryLayout& l) {
  if (l.bufferSize == 0 || l.recordSize > l.bufferSize) return false;
  if (l.dirField.form != DirForm::None) {
    const uint32_t n =
        l.dirField.form == DirForm::CharsToNul ? l.dirField.size : l.dirField.size + 1u;
    if (l.dirField.offset + n > l.bufferSize) return false;
  }
  if (l.templateRule == TemplateRule::NumberAt && l.numberOffset + 2u > l.bufferSize) return false;
  for (const RecordField& f : l.fields) {
    const uint32_t n = FieldBytes(f.form, f.size);
    if (f.offset + n > l.bufferSize) return false;
    if (f.rule != WriteRule::Always && (f.form != FieldForm::LenStr || f.other + n > l.bufferSize))
      return false;
    if ((f.form == FieldForm::U16 || f.form == FieldForm::U32) &&
        f.value != FieldValue::AreaNumber && f.value != FieldValue::Zero)
      return false;
  }
  return true;
}

// TBinaryAutoAdder: the common pattern over a BinaryLayout.
class TBinaryAutoAdder : public TBBSAutoAdderBase {
 public:
  explicit TBinaryAutoAdder(const BinaryLayout& layout);

  // OpenBBS(): opens the area file with its record size; false when the
  // file cannot be opened or the record size is 0 or beyond the buffer.
  bool OpenBBS() override;
  void ResetTemplate() override;
  // AreaPathExists(): reads the area file from its first record; true at
  // the first record whose directory equals the new one (the records after
  // it stay unread).
  bool AreaPathExists() override;
  // AppendArea(): writes the layout's fields into the template record and
  // appends it to the area file.
  bool AppendArea() override;
  void CloseBBS() override;
  std::string BBSFileName() override;

  // For tests: the record built by AppendArea() (the buffer, of which the
  // first RecordSize() bytes are written).
  std::span<const uint8_t> TemplateBytes() const { return Template; }

 protected:
  // RecordSize(): the size of the area file's records.
  virtual uint32_t RecordSize() const;
  // IsTemplate(): true when the record counted `n` from 1 is the template.
  virtual bool IsTemplate(uint32_t n, std::span<const uint8_t> rec) const;
  // OnRecordRead(): sees every record the duplicate check reads.
  virtual void OnRecordRead(std::span<const uint8_t> rec);
  // AreaNumberValue(): the value of FieldValue::AreaNumber fields.
  virtual uint16_t AreaNumberValue() const;

  // BuildRecord(): writes the layout's fields into Template.
  void BuildRecord();
  std::string FieldText(FieldValue v) const;

  const BinaryLayout& Layout;
  std::vector<uint8_t> Template;  // the record being built
  std::vector<uint8_t> Record;    // the record just read
  platform::RecordFile AreaFile;
  uint32_t AppendedAt = 0;  // record position of the appended record, from 0
};

}  // namespace bbs
