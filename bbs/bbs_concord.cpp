/*
 * This member supplies its record size at run time, derives an area ID text from the description,
 * and after an append raises a 32-bit counter in CONFIG.DAT.
 */
#include "bbs/bbs_concord.h"

#include "base/strutil.h"
#include "bbs/filehelp.h"
#include "platform/checked_io.h"
#include "platform/io_result.h"

namespace bbs {

const AutoAdderClass TAutoAdder_Concord::kClass{"TAutoAdder_Concord",
                                                &MakeAdder<TAutoAdder_Concord>};

namespace {
constexpr int64_t kChangeCounter = 34;
constexpr uint32_t kNoIdFlag = 512;
}  // namespace

uint32_t TAutoAdder_Concord::RecordSize() const {
  return ConcordRecordSize();
}

std::string TAutoAdder_Concord::AreaIdText() {
  // The flag is one bit of the 32-bit number at offset 4, so Template must be loaded before this
  // is asked.
  if (platform::GetU32(Template, 4) & kNoIdFlag) return {};
  return BBSPath2() + platform::HexLong(~Crc32OfText(platform::UpperText(Description())));
}

void TAutoAdder_Concord::AfterAppend() {
  platform::RecordFile f;
  f.name = BBSFile("CONFIG.DAT");
  // A record size of 1 turns record positions into byte offsets.
  if (OpenRecordFile(f, 1, false) != 0) return;
  uint8_t b[4] = {};
  platform::checked::RecSeek(f, kChangeCounter);
  const int64_t got = platform::checked::FileRead(f.handle, b, 4);
  // A file too short to hold the counter is left as it is.
  if (got == 4) {
    const uint32_t v = platform::GetU32(b, 0) + 1;
    platform::PutU32(b, 0, v);
    // The read moved the position on by 4 bytes; seeking back makes the write replace the counter.
    platform::checked::RecSeek(f, kChangeCounter);
    platform::checked::FileWrite(f.handle, b, 4);
  }
  platform::checked::RecClose(f);
}

}  // namespace bbs
