// Fuzz target: the Maximus adder's scan and copy of FILEAREA.CTL.
//
// Invariant, for any control-file contents and template number: no crash
// and no failure other than a logged one; and either the control file is
// left byte for byte as it was (an area with the directory exists, or the
// add failed), or it becomes its text with exactly one block inserted:
// the text is the file up to its first Ctrl-Z (the end of a DOS text), read
// as lines that end at CR, LF or CR LF; the new file is those lines, each
// with CR LF, with the eight lines of the new block after the first
// min(InsertLine, lines) of them, followed by every byte of the old file
// from its first Ctrl-Z on, unchanged. For a file of CR LF lines without a
// Ctrl-Z this is exactly the old file with one block inserted.
#include <string>
#include <vector>

#include "bbs/bbs_maximus.h"
#include "bbs/bbsautoadd.h"
#include "diag/log.h"
#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/iores.h"

namespace {

using fuzz::ReadFile;
using fuzz::WriteFile;

const std::string& Root() {
  static const std::string root = fuzz::ScratchPath("maximus/");
  return root;
}
std::string BbsDir() {
  return Root() + "bbs/";
}

// TextLines(): the lines of the text before the first Ctrl-Z.
std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < text.size() && text[i] != 26) {
    std::string line;
    while (i < text.size() && text[i] != 26 && text[i] != '\r' && text[i] != '\n')
      line += text[i++];
    if (i < text.size() && text[i] == '\r') {
      ++i;
      if (i < text.size() && text[i] == '\n') ++i;
    } else if (i < text.size() && text[i] == '\n') {
      ++i;
    }
    lines.push_back(line);
  }
  return lines;
}

constexpr const char* kDirs[] = {"C:\\FILES\\NEW\\", "C:\\FILES\\ONE\\", "D:\\"};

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
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint16_t templateNo = static_cast<uint16_t>(in.Byte() % 8);
  const std::string dir = kDirs[in.Byte() % 3];
  const std::string before(in.Rest());

  // The settings block: BBSPath at 62 as a LenStr[60].
  std::string header(bbs::kSettingsSize, '\0');
  header[bbs::setting::kBBSPath] = static_cast<char>(BbsDir().size());
  header.replace(bbs::setting::kBBSPath + 1, BbsDir().size(), BbsDir());
  WriteFile(Root() + "setup/FILEAREA.TVN", header);
  WriteFile(BbsDir() + "FILEAREA.CTL", before);
  platform::FileErase(BbsDir() + "FILEAREA.TMP");
  platform::IoResult();
  bbs::ResetAutoAddState();
  platform::TheConsole().ClrScr();

  bbs::AreaRecord area{};
  area.areaTag.Set("NEWAREA");
  area.description.Set("A new area");
  area.directory.Set(dir);
  formats::SetU16(area.templateArea, templateNo);
  bbs::TAutoAdder_Maximus adder;
  adder.AutoAddArea(area);
  FUZZ_CHECK(platform::IoResult() == 0);

  const std::string after = ReadFile(BbsDir() + "FILEAREA.CTL");
  if (bbs::AreasRecorded() == 0) {
    FUZZ_CHECK(after == before);
    return 0;
  }
  FUZZ_CHECK(bbs::AreasRecorded() == 1);
  const std::vector<std::string> lines = TextLines(before);
  // The scan's place for the block is a line of the text or its end.
  FUZZ_CHECK(adder.InsertLine() == bbs::kInsertAtEnd || adder.InsertLine() <= lines.size());
  const size_t at = std::min<size_t>(adder.InsertLine(), lines.size());
  std::string expected;
  for (size_t i = 0; i < at; ++i) expected += lines[i] + "\r\n";
  const bbs::TemplateRecord& t = adder.Template();
  for (const std::string& l :
       {std::string("FileArea NEWAREA"), std::string("Desc A new area"), "Download " + dir,
        "Upload " + t.Upload, "FileList " + dir + "FILES.BBS", "ACS " + t.ACS,
        std::string("End FileArea"), std::string()})
    expected += l + "\r\n";
  for (size_t i = at; i < lines.size(); ++i) expected += lines[i] + "\r\n";
  const size_t eot = before.find('\x1a');
  if (eot != std::string::npos) expected += before.substr(eot);
  FUZZ_CHECK(after == expected);
  return 0;
}
