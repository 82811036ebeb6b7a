// The Maximus copy keeps what follows the Ctrl-Z that ends a control
// file's text: the lines before it are copied and the block inserted as
// usual, the Ctrl-Z and every byte behind it follow unchanged.
#include <gtest/gtest.h>

#include <string>

#include "bbs/bbs_maximus.h"
#include "bbs_support.h"

namespace {

TEST(MaximusCopy, BytesFromTheEndOfTextOnAreKept) {
  struct Case {
    const char* name;
    std::string file;
    std::string kept;  // the lines copied before the block, CR LF each
    std::string tail;  // what follows the block, as it stood
  };
  const std::string block =
      "FileArea NEW\r\nDesc New\r\nDownload C:\\NEW\\\r\nUpload C:\\NEW\\\r\n"
      "FileList C:\\NEW\\FILES.BBS\r\nACS \r\nEnd FileArea\r\n\r\n";
  const Case cases[] = {
      {"Ctrl-Z at the end", "% a\r\n\x1a", "% a\r\n", "\x1a"},
      {"bytes behind the Ctrl-Z", "% a\r\n\x1a% old\r\nFileArea X\r\n", "% a\r\n",
       "\x1a% old\r\nFileArea X\r\n"},
      {"Ctrl-Z inside a line", "% a\r\n% b\x1a rest", "% a\r\n% b\r\n", "\x1a rest"},
  };
  for (const Case& c : cases) {
    bbstest::BbsDirs dirs;
    bbstest::WriteText(dirs.Bbs("FILEAREA.CTL"), c.file);
    bbs::TAutoAdder_Maximus a;
    a.AutoAddArea(bbstest::MakeArea("NEW", "New", "C:\\NEW\\", 0));
    EXPECT_EQ(bbstest::ReadText(dirs.Bbs("FILEAREA.CTL")), c.kept + block + c.tail) << c.name;
  }
}

}  // namespace
