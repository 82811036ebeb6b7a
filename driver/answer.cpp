#include "driver/answer.h"

#include "base/json.h"
#include "base/paths.h"

namespace driver {

std::string ShownPath(const FileConversion& c, std::string_view configDir, const Verdict& v) {
  std::string path = std::string(configDir) + std::string(c.SearchName);
  if (v.Kind == VerdictKind::NotFound) return path;
  return platform::DirectoryPart(path) + v.OnDiskName;
}

std::string_view OutcomeWord(const Verdict& v, Obstacle stop, std::string_view otherwise) {
  switch (v.Kind) {
    case VerdictKind::NotFound:
      return "not-found";
    case VerdictKind::AlreadyUpdated:
      return "already-updated";
    case VerdictKind::Corrupt:
      return "corrupt";
    case VerdictKind::NeedsConversion:
      break;
  }
  switch (stop) {
    case Obstacle::None:
      break;
    case Obstacle::Held:
      return "held";
    case Obstacle::Unreadable:
      return "unreadable";
    case Obstacle::Changed:
      return "changed";
    case Obstacle::MayNotReplace:
      return "may-not-replace";
    case Obstacle::NoFreeName:
      return "no-free-name";
  }
  return otherwise;
}

FileAnswer StartAnswer(const FileConversion& c, std::string_view configDir, const Verdict& v,
                       Obstacle stop, std::string_view otherwise) {
  FileAnswer a;
  a.Path = ShownPath(c, configDir, v);
  a.Name = v.Kind == VerdictKind::NotFound ? std::string(c.SearchName) : v.OnDiskName;
  a.Outcome = OutcomeWord(v, stop, otherwise);
  if (v.Kind != VerdictKind::NotFound) a.Size = v.Size;
  if (v.Kind == VerdictKind::Corrupt) a.RecordSize = c.OldSize;
  if (v.Kind == VerdictKind::NeedsConversion) {
    a.Records = v.Size / c.OldSize;
    a.NewSize = a.Records * c.NewSize;
  } else if (v.Kind == VerdictKind::AlreadyUpdated) {
    a.Records = v.Size / c.NewSize;
  }
  return a;
}

std::string AnswerJson(const FileAnswer& a) {
  platform::JsonObject o;
  o.Name("name", a.Name).Name("path", a.Path).Text("outcome", a.Outcome);
  if (a.Records >= 0) o.Number("records", a.Records);
  if (a.Size >= 0) o.Number("size", a.Size);
  if (a.NewSize >= 0) o.Number("new_size", a.NewSize);
  if (a.RecordSize >= 0) o.Number("record_size", a.RecordSize);
  if (!a.Backup.empty()) o.Name("backup", a.Backup);
  if (!a.Reason.empty()) o.Text("reason", a.Reason);
  if (!a.Notes.empty()) o.Text("notes", a.Notes);
  return o.Line();
}

}  // namespace driver
