// The Maximus auto-adder: adds a "FileArea" block to the BBS's text control
// file "FILEAREA.CTL", behind the template area's division, with the
// template's access and upload settings.
#pragma once

#include <cstdint>
#include <string>

#include "bbs/bbsautoadd.h"
#include "bbs/bbsreg.h"
#include "platform/textfile.h"

namespace bbs {

// TemplateRecord: what the new block takes over from the template block.
struct TemplateRecord {
  std::string ACS;
  std::string Upload;
  std::string Download;  // upper case, ending with a backslash
};

// InsertLine value that puts the new block behind the last line.
inline constexpr uint32_t kInsertAtEnd = 0xFFFFFFFFu;

class TAutoAdder_Maximus : public TBBSAutoAdderBase {
 public:
  static const AutoAdderClass kClass;

  // OpenBBS(): opens "FILEAREA.CTL" for reading.
  bool OpenBBS() override;
  // AreaPathExists(): scans the control file for an area with the new
  // directory, loads the template block and finds InsertLine.
  bool AreaPathExists() override;
  // AppendArea(): writes "FILEAREA.TMP" with the new block behind InsertLine
  // lines, flushes it to the disk and puts it in the place of "FILEAREA.CTL"
  // in one step. False when the copy cannot be made or cannot take the
  // control file's place (the control file is then as it was).
  bool AppendArea() override;
  void CloseBBS() override;
  std::string BBSFileName() override;
  // AreaIdText(): the directory followed by "FILES.BBS".
  std::string AreaIdText() override;
  void ResetTemplate() override;

  // For tests: what the scan found.
  const TemplateRecord& Template() const { return TemplateRecord_; }
  uint32_t InsertLine() const { return InsertLine_; }

 private:
  TemplateRecord TemplateRecord_;
  // Lines of the control file that stand before the new block.
  uint32_t InsertLine_ = 0;
  platform::TextFile CtlFile;
  bool CtlClosed = false;
};

}  // namespace bbs
