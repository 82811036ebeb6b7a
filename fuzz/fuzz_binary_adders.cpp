// Fuzz target: the auto-adders that keep their areas in binary record files
// (all but Maximus, and PCBoard, whose directory lists are named by full
// paths inside its CNAMES file and could point anywhere on the fuzzing
// machine), on any area file, any second file and any template number.
//
// Invariant: no crash and no failure other than platform::RunFailure; the
// area file keeps every record it had: afterwards it is the old file, or
// its whole records followed by exactly one new record of the member's
// size. (A partial record at the end, the remains of a broken write, gives
// way to the new record: the append goes to the end in whole records, so
// the file stays aligned for the BBS.)
// Input: member, template number, record size (Concord's setting), the
// area file (16-bit length, bytes), the member's second file (16-bit
// length, bytes; absent when the length is 0).
#include <string>
#include <vector>

#include "bbs/bbsautoadd.h"
#include "bbs/bbsreg.h"
#include "diag/log.h"
#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/iores.h"

namespace {

using fuzz::ReadFile;
using fuzz::WriteFile;

struct Member {
  uint8_t bbsType;
  const char* areaFile;
  uint32_t recordSize;  // 0: Concord's setting
  const char* secondFile;
};

constexpr Member kMembers[] = {
    {6, "FILES.RA", 168, "FILES.RDX"},    {23, "FAREAS.DAT", 0, "CONFIG.DAT"},
    {7, "FBASES.DAT", 242, nullptr},      {5, "FILECFG.PRO", 266, nullptr},
    {20, "FAREA.DAT", 4096, "USERS.SPF"}, {9, "SFFAREA.DAT", 268, nullptr},
    {13, "FBOARDS.DAT", 135, nullptr},    {25, "FA000000.DAT", 304, "FA000001.DAT"},
    {24, "FILECFG.DAT", 234, nullptr},
};

const std::string& Root() {
  static const std::string root = fuzz::ScratchPath("binary/");
  return root;
}
std::string BbsDir() {
  return Root() + "bbs/";
}

void Remove(const std::string& name) {
  platform::SetFileAttr(name, 0);
  platform::IoResult();
  platform::FileErase(name);
  platform::IoResult();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::UseMemoryConsole(80, 25);
  // The settings block holds the BBS directory as a LenStr[60].
  FUZZ_CHECK(BbsDir().size() <= bbs::setting::kPathCap);
  platform::MakeDir(Root());
  platform::MakeDir(Root() + "setup");
  platform::MakeDir(BbsDir());
  platform::IoResult();  // they may exist from an earlier run
  diag::SetSetupDir(Root() + "setup/");
  bbs::RegisterAllAutoAdders();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const Member& m = kMembers[in.Byte() % std::size(kMembers)];
  const uint16_t templateNo = in.U16();
  const uint16_t concordSize = in.U16();
  const std::string area(in.Bytes(in.U16() % 16384));
  const std::string second(in.Bytes(in.U16() % 4096));

  // The settings block: BBSPath at 62 as a LenStr[60], Concord's record size.
  std::string header(bbs::kSettingsSize, '\0');
  header[bbs::setting::kBBSPath] = static_cast<char>(BbsDir().size());
  header.replace(bbs::setting::kBBSPath + 1, BbsDir().size(), BbsDir());
  header[bbs::setting::kConcordRecordSize] = static_cast<char>(concordSize & 0xFF);
  header[bbs::setting::kConcordRecordSize + 1] = static_cast<char>(concordSize >> 8);
  WriteFile(Root() + "setup/FILEAREA.TVN", header);

  for (const Member& other : kMembers) {
    Remove(BbsDir() + other.areaFile);
    if (other.secondFile) Remove(BbsDir() + other.secondFile);
  }
  Remove(BbsDir() + "USERS.AF");
  WriteFile(BbsDir() + m.areaFile, area);
  if (m.secondFile && !second.empty()) WriteFile(BbsDir() + m.secondFile, second);
  bbs::ResetAutoAddState();
  platform::TheConsole().ClrScr();

  bbs::AreaRecord rec{};
  rec.areaTag.Set("NEW.AREA/TAG-LONGER");
  rec.description.Set("New files");
  rec.directory.Set("C:\\FILES\\NEW\\");
  formats::SetU16(rec.templateArea, templateNo);
  auto adder = bbs::CreateAutoAdder(m.bbsType);
  FUZZ_CHECK(adder != nullptr);
  try {
    adder->AutoAddArea(rec);
  } catch (const platform::RunFailure&) {
    // A failure the program reports and ends on; the files are checked all
    // the same.
  }
  adder.reset();
  platform::IoResult();

  const std::string after = ReadFile(BbsDir() + m.areaFile);
  const uint32_t recordSize = m.recordSize != 0 ? m.recordSize : concordSize;
  const size_t whole = recordSize ? area.size() / recordSize * recordSize : area.size();
  const bool kept = after == area || (after.size() == whole + recordSize &&
                                      after.compare(0, whole, area, 0, whole) == 0);
  if (!kept) {
    std::fprintf(stderr, "%s: %zu bytes before, %zu after, records of %u\n", m.areaFile,
                 area.size(), after.size(), recordSize);
    FUZZ_CHECK(!"the area file keeps its records and gains at most one");
  }
  return 0;
}
