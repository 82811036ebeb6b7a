#include "bbs/bbs_maximus.h"

#include "base/strutil.h"
#include "bbs/filehelp.h"
#include "platform/checked_io.h"
#include "platform/files.h"
#include "platform/io_result.h"

namespace bbs {

const AutoAdderClass TAutoAdder_Maximus::kClass{"TAutoAdder_Maximus",
                                                &MakeAdder<TAutoAdder_Maximus>};

namespace {

constexpr std::string_view kCtlName = "FILEAREA.CTL";
constexpr std::string_view kTmpName = "FILEAREA.TMP";
// The scan looks at this many characters of a line; the copy keeps them all.
constexpr size_t kScanWidth = 255;

// ReadLine(): reads the next line of a text file opened for reading, whole,
// without its line end (CR, LF or CR LF). False at the end of the file (no
// bytes left, or a Ctrl-Z next). Read failures raise platform::IoFailure.
bool ReadLine(platform::TextFile& f, std::string& line) {
  line.clear();
  const bool eof = platform::checked::TextEof(f);
  if (eof) return false;
  auto more = [&f] {
    if (f.bufPos < f.bufEnd) return true;
    const bool filled = platform::checked::TextFill(f);
    return filled && f.bufPos < f.bufEnd;
  };
  while (more()) {
    const uint8_t c = f.buffer[static_cast<size_t>(f.bufPos)];
    if (c == 26) break;  // Ctrl-Z ends the text
    ++f.bufPos;
    if (c == '\n') break;
    if (c == '\r') {
      if (more() && f.buffer[static_cast<size_t>(f.bufPos)] == '\n') ++f.bufPos;
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  return true;
}

void WriteLine(platform::TextFile& f, std::string_view line) {
  platform::TextWriteLn(f, line);
  platform::IoCheck();
}

// CopyRest(): writes every byte of `from` not read yet, as it stands. The
// line copy stops at the Ctrl-Z that ends the text; what follows it is the
// operator's too and is kept. Failures raise platform::IoFailure.
void CopyRest(platform::TextFile& from, platform::TextFile& to) {
  for (;;) {
    if (from.bufPos >= from.bufEnd) {
      const bool filled = platform::checked::TextFill(from);
      if (!filled || from.bufPos >= from.bufEnd) return;
    }
    const auto* bytes = reinterpret_cast<const char*>(from.buffer.data());
    platform::checked::TextWrite(
        to, std::string_view(bytes + from.bufPos, static_cast<size_t>(from.bufEnd - from.bufPos)));
    from.bufPos = from.bufEnd;
  }
}

// ScanText(): the part of a line the scan looks at, trimmed of blanks and NULs.
std::string ScanText(const std::string& line) {
  std::string s = line.substr(0, kScanWidth);
  platform::TrimText(s);
  return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// AfterFirstSpace(): the text behind the first space, trimmed; empty when
// the text holds no space.
std::string AfterFirstSpace(std::string_view s) {
  const size_t sp = s.find(' ');
  if (sp == std::string_view::npos) return {};
  std::string v(s.substr(sp + 1));
  platform::TrimText(v);
  return v;
}

}  // namespace

bool TAutoAdder_Maximus::OpenBBS() {
  CtlClosed = false;
  CtlFile.name = BBSFile(kCtlName);
  return OpenTextForReading(CtlFile) == 0;
}

void TAutoAdder_Maximus::ResetTemplate() {
  TemplateRecord_ = {};
}

bool TAutoAdder_Maximus::AreaPathExists() {
  const std::string dir = Directory();
  const uint16_t templateNo = TemplateNumber();
  uint32_t areaCount = 0;
  uint32_t lineNo = 0;
  uint32_t lastDivisionEnd = 0;
  bool afterTemplate = false;
  InsertLine_ = 0;

  std::string raw;
  while (ReadLine(CtlFile, raw)) {
    const std::string text = ScanText(raw);
    ++lineNo;
    const std::string upper = platform::UpperText(text);
    const bool areaLine = StartsWith(upper, "FILEAREA");
    if (areaLine) ++areaCount;

    if (areaLine && templateNo != 0 && templateNo == areaCount) {
      // The template block: take its settings up to its "End" line.
      afterTemplate = true;
      while (ReadLine(CtlFile, raw)) {
        const std::string line = ScanText(raw);
        ++lineNo;
        const size_t sp = line.find(' ');
        const std::string keyword =
            sp == std::string::npos ? std::string() : platform::UpperText(line.substr(0, sp));
        const std::string value = AfterFirstSpace(line);
        if (keyword == "ACS") {
          TemplateRecord_.ACS = value;
        } else if (keyword == "DOWNLOAD") {
          TemplateRecord_.Download = WithTrailingSlash(platform::UpperText(value));
          if (TemplateRecord_.Download == dir) return true;
        } else if (keyword == "UPLOAD") {
          TemplateRecord_.Upload = value;
        } else if (keyword == "END") {
          break;
        }
      }
      continue;
    }

    // A division line is a division line whatever its name holds (a
    // division called "Downloads" must still close the template's one).
    const bool divisionLine =
        upper == "FILEDIVISIONEND" || upper.find("FILEDIVISIONBEGIN") != std::string::npos;
    if (divisionLine) {
      if (afterTemplate) {
        afterTemplate = false;
        InsertLine_ = lineNo - 1;
      }
    } else if (upper.find("DOWNLOAD") != std::string::npos) {
      if (WithTrailingSlash(AfterFirstSpace(upper)) == dir) return true;
    }
    if (upper == "FILEDIVISIONEND") lastDivisionEnd = lineNo;
  }
  if (InsertLine_ == 0) InsertLine_ = lastDivisionEnd == 0 ? kInsertAtEnd : lastDivisionEnd - 1;
  return false;
}

bool TAutoAdder_Maximus::AppendArea() {
  platform::checked::TextClose(CtlFile);
  // A control file that cannot be read again must not be replaced by a copy
  // that lacks its lines.
  if (OpenTextForReading(CtlFile) != 0) {
    CtlClosed = true;
    return false;
  }

  platform::TextFile tmp;
  tmp.name = BBSFile(kTmpName);
  if (CreateTextFile(tmp) != 0) return false;

  std::string line;
  uint32_t copied = 0;
  while (copied < InsertLine_ && ReadLine(CtlFile, line)) {
    WriteLine(tmp, line);
    ++copied;
  }

  const std::string dir = Directory();
  // The download value was kept upper-cased with a trailing backslash; the
  // upload value is compared in the same form, so that "C:\FILES\A" and
  // "c:\files\a\" count as the template's shared directory.
  if (TemplateRecord_.Upload.empty() ||
      WithTrailingSlash(platform::UpperText(TemplateRecord_.Upload)) == TemplateRecord_.Download)
    TemplateRecord_.Upload = dir;
  WriteLine(tmp, "FileArea " + Tag());
  WriteLine(tmp, "Desc " + Description());
  WriteLine(tmp, "Download " + dir);
  WriteLine(tmp, "Upload " + TemplateRecord_.Upload);
  WriteLine(tmp, "FileList " + dir + "FILES.BBS");
  WriteLine(tmp, "ACS " + TemplateRecord_.ACS);
  WriteLine(tmp, "End FileArea");
  WriteLine(tmp, "");

  while (ReadLine(CtlFile, line)) WriteLine(tmp, line);
  CopyRest(CtlFile, tmp);

  // The copy is complete and on the disk before it takes the control
  // file's place, and it takes it in one step: at every moment the BBS
  // has either its old control file or the new one.
  platform::checked::TextFlush(tmp);
  platform::checked::FileSync(tmp.handle);
  platform::checked::TextClose(CtlFile);
  platform::checked::TextClose(tmp);
  CtlClosed = true;

  platform::FileReplace(tmp.name, CtlFile.name);
  if (platform::IoResult() != 0) return false;
  // The new entry is made durable too; the replace has happened either way.
  platform::SyncDirectory(CtlFile.name);
  platform::DropIoResult();
  return true;
}

void TAutoAdder_Maximus::CloseBBS() {
  if (CtlClosed) return;
  platform::checked::TextClose(CtlFile);
}

std::string TAutoAdder_Maximus::BBSFileName() {
  return BBSFile(kCtlName);
}

std::string TAutoAdder_Maximus::AreaIdText() {
  return Directory() + "FILES.BBS";
}

}  // namespace bbs
