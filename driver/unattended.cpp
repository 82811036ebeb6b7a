#include "driver/unattended.h"

#include "driver/answer.h"
#include "driver/check.h"
#include "driver/record.h"
#include "driver/state.h"
#include "platform/system.h"

namespace driver {

int RunConvert(std::string_view configDir, bool json) {
  DriverState& state = State();
  state.ConfigDir = std::string(configDir);
  state.Unattended = true;
  state.ProgressOnStdErr = platform::StdErrIsTerminal();
  bool left = false;
  size_t missing = 0;
  bool written = true;
  for (const FileConversion* c : BatchOrder()) {
    const TurnResult r = ConvertFileQuietly(*c);
    // A file is left as it was when the directory could not be locked for
    // it, or when it was found and is neither converted nor up to date.
    const bool found = r.Judged.Kind != VerdictKind::NotFound;
    if (!r.NotLocked && !found)
      ++missing;
    else if (r.NotLocked || (!r.Converted && r.Judged.Kind != VerdictKind::AlreadyUpdated))
      left = true;
    std::string line;
    if (json && r.NotLocked) {
      FileAnswer a = StartAnswer(*c, configDir, r.Judged, r.Stop, "not-locked");
      a.Outcome = "not-locked";
      // The record's words, without what every such line ends with.
      a.Reason = RecordWords(*c);
      constexpr std::string_view kLeft = ", left as it was";
      if (a.Reason.ends_with(kLeft)) a.Reason.resize(a.Reason.size() - kLeft.size());
      line = AnswerJson(a);
    } else if (json) {
      FileAnswer a = StartAnswer(*c, configDir, r.Judged, r.Stop, "converted");
      a.Backup = r.Backup;
      if (r.Stop != Obstacle::None) a.Reason = ObstacleText(r.Stop, *c);
      if (r.Judged.Kind == VerdictKind::Corrupt) a.Reason = CorruptText(r.Judged, *c);
      line = AnswerJson(a);
    } else {
      line = RecordLine(ShownPath(*c, configDir, r.Judged), RecordWords(*c));
    }
    written = platform::WriteStdOut(line) && written;
  }
  // Nothing there to convert: almost always the wrong directory.
  return left || missing == BatchOrder().size() || !written ? 1 : 0;
}

}  // namespace driver
