// Fuzz target: the Maximus adder on any control file FILEAREA.CTL.
//
// The harness reads the control file itself, as the BBS's text: the lines
// before the first Ctrl-Z, each ending at CR, LF or CR LF, each looked at
// in its first 255 characters, trimmed of spaces and NULs. From them it
// computes whether an area with the new directory exists (a DOWNLOAD value
// anywhere, upper-cased with a trailing backslash, equal to the directory
// as stored; division lines, FILEDIVISIONEND or holding FILEDIVISIONBEGIN,
// are never Download lines), the template block (the FileArea line counted
// as the template number, up to its "End ..." line) with its ACS, Upload
// and Download values, and the line after which the new block goes (before
// the first division line after the template block; else before the last
// FILEDIVISIONEND line; else at the end). The adder must agree:
//   - an existing area: the control file and the area list are unchanged;
//   - else the control file is its lines, each ending in CR LF, with the
//     eight lines of the new block at that place ("Upload" carries the
//     template's value unless that is empty or names the template's
//     download directory, both compared upper-cased with a trailing
//     backslash; then the new directory), followed by every byte from the
//     first Ctrl-Z on; and the area list FILEAREA.TVN gains one record with
//     the directory, the description, the id text directory + "FILES.BBS",
//     the number 1 and the CRC-32 of the directory;
//   - when the settings block of FILEAREA.TVN cannot be read (here: too
//     short) or holds an empty BBSPath, the adder stops and changes
//     nothing, not even a control file in the current directory.
// Input: template number, directory choice and flags, then the control file.
#include <string>
#include <vector>

#include "bbs/bbs_maximus.h"
#include "bbs/bbsautoadd.h"
#include "diag/log.h"
#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/io_result.h"

namespace {

using fuzz::Crc32;
using fuzz::ReadFile;
using fuzz::Upper;
using fuzz::WriteFile;

// The scratch root: short, whatever TMPDIR is, so that the BBS directory
// fits the settings block's BBSPath (a LenStr[60]) and the setup directory
// SetupDir (79 characters) whole.
const std::string& Root() {
  static const std::string root = fuzz::ShortScratchDir("maximus", 60 - 4);
  return root;
}
std::string BbsDir() {
  return Root() + "bbs/";
}
std::string ListFile() {
  return Root() + "setup/FILEAREA.TVN";
}

std::string Settings() {
  std::string header(bbs::kSettingsSize, '\0');
  header[62] = static_cast<char>(BbsDir().size());  // BBSPath, a LenStr[60] at 62
  header.replace(63, BbsDir().size(), BbsDir());
  return header;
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

std::string Trim(std::string_view s) {
  s = s.substr(0, 255);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}
std::string Slashed(std::string s) {
  if (s.empty() || (s.back() != '\\' && s.back() != '/')) s += '\\';
  return s;
}
bool Has(const std::string& s, std::string_view part) {
  return s.find(part) != std::string::npos;
}
// The value behind the first space, trimmed (empty without a space).
std::string Value(const std::string& s) {
  const size_t sp = s.find(' ');
  return sp == std::string::npos ? std::string() : Trim(std::string_view(s).substr(sp + 1));
}

struct Scan {
  bool exists = false;
  size_t insertAfter = 0;  // lines before the new block (may exceed the line count: the end)
  std::string acs, upload, download;
};

Scan ScanLines(const std::vector<std::string>& lines, uint16_t templateNo, const std::string& dir) {
  Scan s;
  size_t areas = 0, insert = 0, lastEnd = 0;
  bool afterTemplate = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string u = Upper(Trim(lines[i]));
    const size_t lineNo = i + 1;
    const bool area = u.rfind("FILEAREA", 0) == 0;
    if (area) ++areas;
    if (area && templateNo != 0 && templateNo == areas) {
      afterTemplate = true;
      while (++i < lines.size()) {
        const std::string t = Trim(lines[i]);
        const size_t sp = t.find(' ');
        const std::string keyword = sp == std::string::npos ? "" : Upper(t.substr(0, sp));
        if (keyword == "ACS") s.acs = Value(t);
        if (keyword == "UPLOAD") s.upload = Value(t);
        if (keyword == "DOWNLOAD") {
          s.download = Slashed(Upper(Value(t)));
          if (s.download == dir) {
            s.exists = true;
            return s;
          }
        }
        if (keyword == "END") break;
      }
      continue;
    }
    const bool division = u == "FILEDIVISIONEND" || Has(u, "FILEDIVISIONBEGIN");
    if (division) {
      if (afterTemplate) insert = lineNo - 1;
      afterTemplate = false;
    } else if (Has(u, "DOWNLOAD") && Slashed(Value(u)) == dir) {
      s.exists = true;
      return s;
    }
    if (u == "FILEDIVISIONEND") lastEnd = lineNo;
  }
  if (insert == 0) insert = lastEnd == 0 ? lines.size() : lastEnd - 1;
  s.insertAfter = insert;
  return s;
}

// ListRecord(): the 230-byte record of an added area.
std::string ListRecord(const std::string& dir, const std::string& desc, const std::string& id,
                       uint16_t number, uint32_t pos1, uint32_t pos2) {
  std::string r(230, '\0');
  auto lenStr = [&r](size_t at, size_t cap, const std::string& t) {
    const size_t n = std::min(cap, t.size());
    r[at] = static_cast<char>(n);
    r.replace(at + 1, n, t.substr(0, n));
  };
  auto put = [&r](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) r[at + i] = static_cast<char>(v >> (8 * i));
  };
  lenStr(0, 60, dir);
  lenStr(61, 80, desc);
  lenStr(142, 60, id);
  put(213, number, 2);
  put(217, Crc32(dir.substr(0, 60)), 4);
  put(221, pos1, 4);
  put(225, pos2, 4);
  return r;
}

constexpr const char* kDirs[] = {"C:\\FILES\\NEW\\", "C:\\FILES\\ONE\\", "D:\\", "c:\\low\\"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::UseMemoryConsole(80, 25);
  platform::MakeDir(Root() + "setup");
  platform::MakeDir(BbsDir());
  platform::IoResult();  // they may exist from an earlier run
  diag::SetSetupDir(Root() + "setup/");
  WriteFile(ListFile(), Settings());
  // The adders find the area list in SetupDir and read the BBS directory
  // whole from the settings block.
  FUZZ_CHECK(diag::SetupDir() + "FILEAREA.TVN" == ListFile());
  FUZZ_CHECK(bbs::LoadAutoAddSettings());
  FUZZ_CHECK(bbs::BBSPath() == BbsDir());
  bbs::ResetAutoAddState();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint16_t templateNo = static_cast<uint16_t>(in.Byte() % 8);
  const uint8_t choice = in.Byte();
  const std::string dir = kDirs[choice % 4];
  // Now and then a settings block that cannot be read, or one whose BBSPath
  // is empty, with the control file also in the current directory, where an
  // empty BBS path points.
  const bool shortSettings = (choice & 0xF0) == 0xF0;
  const bool emptyPath = (choice & 0xF0) == 0xE0;
  const bool noSettings = shortSettings || emptyPath;
  std::string noPath = Settings();
  noPath[62] = 0;
  const std::string unusable = shortSettings ? Settings().substr(0, 100) : noPath;
  const std::string before(in.Rest());

  WriteFile(BbsDir() + "FILEAREA.CTL", before);
  std::string cwd;
  if (noSettings) {
    WriteFile(ListFile(), unusable);
    cwd = platform::GetCurrentDir();
    platform::ChangeDir(BbsDir());
    FUZZ_CHECK(platform::IoResult() == 0);
  }
  bbs::ResetAutoAddState();
  platform::TheConsole().ClrScr();

  bbs::AreaRecord area{};
  area.SetText(formats::kFAreaTag, "NEWAREA");
  area.SetText(formats::kFAreaDescription, "A new area");
  area.SetText(formats::kFAreaDirectory, dir);
  area.SetU16(formats::kFAreaTemplate, templateNo);
  bbs::TAutoAdder_Maximus adder;
  adder.AutoAddArea(area);
  FUZZ_CHECK(platform::IoResult() == 0);
  if (noSettings) {
    platform::ChangeDir(cwd);
    FUZZ_CHECK(platform::IoResult() == 0);
  }

  const std::string after = ReadFile(BbsDir() + "FILEAREA.CTL");
  const std::string list = ReadFile(ListFile());
  const Scan s = ScanLines(TextLines(before), templateNo, dir);
  if (noSettings || s.exists) {
    FUZZ_CHECK(after == before);
    FUZZ_CHECK(bbs::AreasRecorded() == 0);
    FUZZ_CHECK(list == (noSettings ? unusable : Settings()));
    if (noSettings) WriteFile(ListFile(), Settings());
    return 0;
  }

  const std::vector<std::string> lines = TextLines(before);
  const size_t at = std::min(s.insertAfter, lines.size());
  std::string upload = s.upload;
  if (upload.empty() || Slashed(Upper(upload)) == s.download) upload = dir;
  std::string expected;
  for (size_t i = 0; i < at; ++i) expected += lines[i] + "\r\n";
  for (const std::string& l :
       {std::string("FileArea NEWAREA"), std::string("Desc A new area"), "Download " + dir,
        "Upload " + upload, "FileList " + dir + "FILES.BBS", "ACS " + s.acs,
        std::string("End FileArea"), std::string()})
    expected += l + "\r\n";
  for (size_t i = at; i < lines.size(); ++i) expected += lines[i] + "\r\n";
  const size_t eot = before.find('\x1a');
  if (eot != std::string::npos) expected += before.substr(eot);
  if (after != expected) {
    std::fprintf(stderr, "template %d: block expected after line %zu of %zu, upload \"%s\"\n",
                 templateNo, at, lines.size(), upload.c_str());
    FUZZ_CHECK(!"the control file gains the new block at the model's place");
  }
  FUZZ_CHECK(bbs::AreasRecorded() == 1);
  FUZZ_CHECK(list == Settings() + ListRecord(dir, "A new area", dir + "FILES.BBS", 1, 0, 0));
  WriteFile(ListFile(), Settings());
  return 0;
}
