/*
 * One area file is worked through as its BinaryLayout describes. OpenBBS opens it, AreaPathExists
 * searches it and picks up the template record on the way, AppendArea fills the layout's fields
 * into that template and writes it behind the last record, and CloseBBS closes the file. The
 * search has to come before the append, since otherwise the new record is built on whatever
 * Template held. AppendArea changes Template itself, so its bytes carry over into a later append
 * unless they are reset or loaded again.
 */
#include "bbs/bbs_binary.h"

#include <algorithm>

#include "base/strutil.h"
#include "bbs/filehelp.h"
#include "platform/checked_io.h"
#include "platform/io_result.h"

namespace bbs {

namespace {

// Characters a file name cannot hold; replaced by "_" in TagFileName.
constexpr std::string_view kNameUnsafe = "&*+,./:;<=>?[\\]|";

std::string ReadDir(const DirField& d, std::span<const uint8_t> rec) {
  switch (d.form) {
    case DirForm::None:
      return {};
    case DirForm::LenStr:
      return GetLenStr(rec, d.offset, d.size);
    case DirForm::LenStrToNul: {
      std::string s = GetLenStr(rec, d.offset, d.size);
      // Without a NUL, find() gives npos and substr() keeps the whole text.
      return s.substr(0, s.find('\0'));
    }
    case DirForm::CharsToNul:
      return GetCharsToNul(rec, d.offset, d.size);
  }
  return {};
}

}  // namespace

// Layout is kept as a reference, so the caller's layout must outlive the adder. Both buffers take
// the largest record, because a member may learn its real record size only at run time.
TBinaryAutoAdder::TBinaryAutoAdder(const BinaryLayout& layout)
    : Layout(layout), Template(layout.bufferSize, 0), Record(layout.bufferSize, 0) {}

uint32_t TBinaryAutoAdder::RecordSize() const {
  return Layout.recordSize;
}

bool TBinaryAutoAdder::OpenBBS() {
  const uint32_t size = RecordSize();
  // A record size that comes from a file or a setting is not trusted.
  if (size == 0 || size > Layout.bufferSize) return false;
  AreaFile.name = BBSFile(Layout.areaFile);
  // The cast loses nothing: size is at most bufferSize, itself a 16-bit number.
  return OpenRecordFile(AreaFile, static_cast<uint16_t>(size), false) == 0;
}

void TBinaryAutoAdder::ResetTemplate() {
  std::fill(Template.begin(), Template.end(), 0);
}

bool TBinaryAutoAdder::IsTemplate(uint32_t n, std::span<const uint8_t> rec) const {
  const uint16_t wanted = TemplateNumber();
  // 0 means no template; without this test, NumberAt would accept records whose area number is 0.
  if (wanted == 0) return false;
  switch (Layout.templateRule) {
    case TemplateRule::Counted:
      return n == wanted;
    case TemplateRule::NumberAt:
      return platform::GetU16(rec, Layout.numberOffset) == wanted;
    case TemplateRule::None:
      return false;
  }
  return false;
}

void TBinaryAutoAdder::OnRecordRead(std::span<const uint8_t>) {}

uint16_t TBinaryAutoAdder::AreaNumberValue() const {
  return 0;
}

bool TBinaryAutoAdder::AreaPathExists() {
  const std::string dir = Directory();
  uint32_t n = 0;
  for (;;) {
    const bool got = platform::checked::RecRead(AreaFile, Record.data());
    // A read that yields no record ends the search as "not found"; with DirForm::None this is the
    // only way out, after the whole file has been read.
    if (!got) return false;
    ++n;
    // The template is taken before the directory is compared, so a match in the template record
    // itself still loads it. If several records qualify, the last one read wins.
    if (IsTemplate(n, Record)) Template = Record;
    OnRecordRead(Record);
    if (Layout.dirField.form != DirForm::None &&
        WithTrailingSlash(ReadDir(Layout.dirField, Record)) == dir)
      return true;
  }
}

std::string TBinaryAutoAdder::FieldText(FieldValue v) const {
  std::string dir = Directory();
  switch (v) {
    case FieldValue::Description:
      return Description();
    case FieldValue::Directory:
      return dir;
    case FieldValue::DirFilesBbs:
      return dir + "FILES.BBS";
    case FieldValue::DirFilesLst:
      return dir + "FILES.LST";
    case FieldValue::DirTag12:
      return dir + Tag().substr(0, 12);
    case FieldValue::Tag:
      return Tag();
    case FieldValue::Tag12:
      return Tag().substr(0, 12);
    case FieldValue::TagFileName: {
      std::string name = Tag().substr(0, 8);
      ReplaceCharsInSet(name, kNameUnsafe, '_');
      return name;
    }
    case FieldValue::TagKey:
      return platform::HexLong(~Crc32OfText(platform::UpperText(Tag())));
    case FieldValue::Files:
      return "FILES";
    // Numbers have no text form here; BuildRecord takes them from AreaNumberValue or stores 0.
    case FieldValue::AreaNumber:
    case FieldValue::Zero:
      return {};
  }
  return {};
}

void TBinaryAutoAdder::BuildRecord() {
  // The conditions compare the template as it was loaded, before any field
  // is overwritten.
  const std::vector<uint8_t> loaded = Template;
  for (const RecordField& f : Layout.fields) {
    if (f.rule != WriteRule::Always) {
      const std::string mine = GetLenStr(loaded, f.offset, f.size);
      const std::string other = GetLenStr(loaded, f.other, f.size);
      const bool same = mine == other;
      if (f.rule == WriteRule::SameAsOther && !same) continue;
      // Mine "A" against other "B" keeps the template's field; an empty mine is filled even though
      // the two differ.
      if (f.rule == WriteRule::EmptyOrSameAsOther && !same && !mine.empty()) continue;
    }
    std::string text = FieldText(f.value);
    if (f.limit != 0 && text.size() > f.limit) text.resize(f.limit);
    switch (f.form) {
      case FieldForm::LenStr:
        PutLenStr(Template, f.offset, f.size, text);
        break;
      case FieldForm::Chars:
        PutChars(Template, f.offset, f.size, text);
        break;
      case FieldForm::U16:
        platform::PutU16(Template, f.offset,
                         f.value == FieldValue::AreaNumber ? AreaNumberValue() : 0);
        break;
      case FieldForm::U32:
        platform::PutU32(Template, f.offset,
                         f.value == FieldValue::AreaNumber ? AreaNumberValue() : 0);
        break;
    }
  }
}

bool TBinaryAutoAdder::AppendArea() {
  BuildRecord();
  // Positions count from 0, so the record count is the position behind the last record: with 5
  // records the new one goes to 5. The seek is needed because the search may have stopped anywhere
  // in the file.
  const int64_t count = platform::checked::RecCount(AreaFile);
  AppendedAt = static_cast<uint32_t>(count);
  platform::checked::RecSeek(AreaFile, count);
  platform::checked::RecWrite(AreaFile, Template.data());
  return true;
}

void TBinaryAutoAdder::CloseBBS() {
  platform::checked::RecClose(AreaFile);
}

std::string TBinaryAutoAdder::BBSFileName() {
  return BBSFile(Layout.areaFile);
}

}  // namespace bbs
