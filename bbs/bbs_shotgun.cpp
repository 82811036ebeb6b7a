/*
 * Numbers a new area one above the highest number met while records are read, appends it to the
 * main file and copies it to its group's file. ResetTemplate() has to come before a new scan, or
 * the old maximum carries over. After the append, Template holds the new record, from which the id
 * text and number are read back.
 */
#include "bbs/bbs_shotgun.h"

#include <algorithm>

#include "base/strutil.h"
#include "bbs/filehelp.h"
#include "platform/checked_io.h"
#include "platform/io_result.h"

namespace bbs {

const AutoAdderClass TAutoAdder_ShotGun::kClass{"TAutoAdder_ShotGun",
                                                &MakeAdder<TAutoAdder_ShotGun>};

void TAutoAdder_ShotGun::ResetTemplate() {
  TBinaryAutoAdder::ResetTemplate();
  Highest = 0;
  Pos1 = 0;
  Pos2 = 0;
}

void TAutoAdder_ShotGun::OnRecordRead(std::span<const uint8_t> rec) {
  Highest = std::max(Highest, platform::GetU16(rec, shotgun::kAreaNumber));
}

bool TAutoAdder_ShotGun::AppendArea() {
  // One more than 65535 would wrap to 0 and clash with the numbering.
  if (Highest == 0xFFFF) return false;
  TBinaryAutoAdder::AppendArea();
  Pos1 = AppendedAt;

  // Group 0 names "FA000000.DAT" itself, which holds the record already.
  const uint16_t groupNo = platform::GetU16(Template, shotgun::kGroup);
  // Pos2 stays 0 here, as it does when the group file cannot be opened.
  if (groupNo == 0) return true;
  platform::RecordFile group;
  // Group 12 gives "FA000012.DAT".
  group.name = BBSFile("FA" + platform::PadLeft(std::to_string(groupNo), 6, '0') + ".DAT");
  if (OpenRecordFile(group, static_cast<uint16_t>(RecordSize()), true) == 0) {
    const int64_t count = platform::checked::RecCount(group);
    platform::checked::RecSeek(group, count);
    platform::checked::RecWrite(group, Template.data());
    platform::checked::RecClose(group);
    // The count taken before the write is the new record's position, counted from 0.
    Pos2 = static_cast<uint32_t>(count);
  }
  return true;
}

std::string TAutoAdder_ShotGun::AreaIdText() {
  return GetLenStr(Template, shotgun::kAreaId, shotgun::kAreaIdCap);
}

uint16_t TAutoAdder_ShotGun::NewAreaNumber() {
  return platform::GetU16(Template, shotgun::kAreaNumber);
}

}  // namespace bbs
