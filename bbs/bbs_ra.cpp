/*
 * Adds an area record and keeps a separate number index in step with it. IndexResult, set on
 * opening, selects the mode for the later calls: 0 means the index decides both the template match
 * and the new number, while other values fall back to record positions. Appending picks the number
 * first, then writes the record, then the index entry that points to it.
 */
#include "bbs/bbs_ra.h"

#include "bbs/filehelp.h"
#include "platform/checked_io.h"
#include "platform/io_result.h"

namespace bbs {

const AutoAdderClass TAutoAdder_RA::kClass{"TAutoAdder_RA", &MakeAdder<TAutoAdder_RA>};

namespace {

// `got` tells the end of the index from a stored 0, since both return 0.
uint16_t ReadEntry(platform::RecordFile& f, bool& got) {
  uint8_t b[2] = {};
  got = platform::checked::RecRead(f, b);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

void WriteEntry(platform::RecordFile& f, int64_t at, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  platform::checked::RecSeek(f, at);
  platform::checked::RecWrite(f, b);
}

}  // namespace

bool TAutoAdder_RA::OpenBBS() {
  if (!TBinaryAutoAdder::OpenBBS()) return false;
  // The index is opened only beside an open area file, so that CloseBBS()
  // always closes it.
  Index.name = BBSFile("FILES.RDX");
  IndexResult = OpenRecordFile(Index, 2, false);
  return true;
}

// With the index open, n plays no part and template number 0 matches no record.
bool TAutoAdder_RA::IsTemplate(uint32_t n, std::span<const uint8_t> rec) const {
  if (IndexResult != 0) return TBinaryAutoAdder::IsTemplate(n, rec);
  return TemplateNumber() != 0 && platform::GetU16(rec, 0) == TemplateNumber();
}

bool TAutoAdder_RA::AppendArea() {
  const int64_t records = platform::checked::RecCount(AreaFile);
  uint32_t number = 0;
  if (IndexResult == 0) {
    platform::checked::RecSeek(Index, 0);
    uint32_t pos = 0;
    for (;;) {
      bool got = false;
      const uint16_t entry = ReadEntry(Index, got);
      if (!got) break;
      ++pos;
      if (entry == 0) {
        number = pos;
        break;
      }
    }
    // No free entry was found: five used entries give number 6, and an empty index gives 1.
    // Entries 1, 0, 3 would have given 2.
    if (number == 0) number = pos + 1;
  } else {
    // Without an index the record's position names the area.
    number = static_cast<uint32_t>(records) + 1;
  }
  // Neither the area number nor the index entry (record number + 1) may
  // wrap around 16 bits.
  if (number > 0xFFFF || records >= 0xFFFF) return false;
  // Set before the base class appends, because the record's number field is filled through
  // AreaNumberValue().
  AreaNumber = static_cast<uint16_t>(number);

  TBinaryAutoAdder::AppendArea();

  if (IndexResult == 0) {
    int64_t entries = platform::checked::RecCount(Index);
    for (; entries < static_cast<int64_t>(number) - 1; ++entries) WriteEntry(Index, entries, 0);
    // Area n sits at entry n - 1; record 0 is stored as 1, as 0 means free.
    WriteEntry(Index, number - 1, static_cast<uint16_t>(AppendedAt + 1));
  }
  return true;
}

void TAutoAdder_RA::CloseBBS() {
  TBinaryAutoAdder::CloseBBS();
  if (IndexResult == 0) {
    platform::checked::RecClose(Index);
    // Any value but 0 keeps a second call from closing the index again.
    IndexResult = 2;
  }
}

std::string TAutoAdder_RA::BBSFileName() {
  return BBSFile("FILES.RA,FILES.RDX");
}

}  // namespace bbs
