#include "bbs/bbs_tribbs.h"

#include <array>

#include "bbs/filehelp.h"
#include "diag/log.h"
#include "platform/checked_io.h"
#include "platform/files.h"
#include "platform/io_result.h"

namespace bbs {

const AutoAdderClass TAutoAdder_TriBBS::kClass{"TAutoAdder_TriBBS", &MakeAdder<TAutoAdder_TriBBS>};

namespace {

constexpr std::string_view kNotUpdated = "Warn USERS.SPF file not updated.";

void Warn(char mark, std::string_view text) {
  diag::LogWrite(4, 0, mark, text);
}

}  // namespace

std::string TAutoAdder_TriBBS::AreaIdText() {
  return Directory() + "FILES.LST";
}

bool TAutoAdder_TriBBS::AppendArea() {
  // The user file's entries are one byte per area already there; without
  // areas, or with as many as the widening copy takes, a new area would
  // leave every user record after the first out of step.
  const int64_t areas = platform::checked::RecCount(AreaFile);
  if (areas < 1 || areas >= static_cast<int64_t>(kTriBBSMaxAreas)) return false;
  return TBinaryAutoAdder::AppendArea();
}

void TAutoAdder_TriBBS::AfterAppend() {
  const std::string spf = BBSFile("USERS.SPF");
  const std::string af = BBSFile("USERS.AF");

  const int64_t areas = platform::checked::RecCount(AreaFile);
  // One user's old entry is one byte per area that was there before.
  const int64_t width = areas - 1;
  if (width < 1 || width > static_cast<int64_t>(kTriBBSMaxAreas)) {
    // Pieces of 0 bytes would never end, and wider ones do not fit the
    // copy buffer: the user file is left alone.
    Warn('!', kNotUpdated);
    return;
  }

  EraseFileRetry(af);
  const uint8_t attributes = platform::GetFileAttr(spf);
  if (platform::IoResult() == 0 && (attributes & platform::attr::kReadOnly))
    platform::SetFileAttr(spf, 0);
  platform::DropIoResult();

  platform::FileRename(spf, af);
  if (const int r = platform::IoResult(); r != 0) {
    Warn('?', "Warn Unable to rename " + spf + " file. IO error " + std::to_string(r));
    Warn('!', kNotUpdated);
    return;
  }

  platform::RecordFile oldFile;
  oldFile.name = af;
  const int r1 = OpenRecordFile(oldFile, 1, false);
  platform::RecordFile newFile;
  newFile.name = spf;
  const int r2 = CreateRecordFile(newFile, 1);

  if (r1 == 0 && r2 == 0) {
    std::array<uint8_t, kTriBBSMaxAreas + 1> buf{};
    const int64_t w = width;
    try {
      for (;;) {
        const int64_t got = platform::checked::FileRead(oldFile.handle, buf.data(), w);
        if (got <= 0) break;
        buf[static_cast<size_t>(got)] = 0;
        platform::checked::FileWrite(newFile.handle, buf.data(), got + 1);
      }
      platform::checked::RecClose(oldFile);
      platform::checked::RecClose(newFile);
    } catch (const platform::RunFailure&) {
      // A copy that broke off must not stand as the user file: the old
      // file goes back to its name before the failure goes on.
      platform::RecClose(oldFile);
      platform::DropIoResult();
      platform::RecClose(newFile);
      platform::DropIoResult();
      platform::FileErase(spf);
      platform::DropIoResult();
      platform::FileRename(af, spf);
      platform::DropIoResult();
      throw;
    }
    platform::checked::FileErase(af);
    return;
  }

  // The user file could not be rewritten: it stays as it was, which the
  // operator has to know (its entries are now one area short).
  Warn('!', kNotUpdated);

  if (r2 == 0) {
    platform::checked::RecClose(newFile);
    platform::FileErase(spf);
    platform::DropIoResult();
  }
  if (r1 == 0) platform::checked::RecClose(oldFile);
  // The old file goes back to its name whether or not it could be opened.
  platform::FileRename(af, spf);
  platform::DropIoResult();
}

}  // namespace bbs
