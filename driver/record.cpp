#include "driver/record.h"

#include <algorithm>

#include "base/quote.h"
#include "driver/state.h"
#include "platform/runtime.h"

namespace driver {

namespace {

void Note(std::string_view name, std::string what, bool converted) {
  std::vector<RecordEntry>& record = State().Record;
  const auto it = std::find_if(record.begin(), record.end(),
                               [&](const RecordEntry& e) { return e.Name == name; });
  if (it == record.end()) {
    record.push_back({std::string(name), std::move(what), converted});
  } else if (!it->Converted) {
    it->What = std::move(what);
    it->Converted = converted;
  }
  // Written at every end of the run, also by a signal or a failure; a run
  // without a dialogue has written each line as its file was done.
  if (!State().Unattended) platform::SetEndNote(RecordText());
}

}  // namespace

void RecordConverted(const FileConversion& c, int64_t records, std::string_view backupName,
                     std::string_view notKept) {
  Note(c.SearchName,
       "converted, " + std::to_string(records) + (records == 1 ? " record" : " records") +
           ", old file kept as " + std::string(backupName) +
           (notKept.empty() ? std::string()
                            : ", not all extended attributes kept (" + std::string(notKept) + ")"),
       true);
}

void RecordLeft(const FileConversion& c, std::string_view what) {
  // A file that was not found has nothing to leave, so that text goes without the ending.
  Note(c.SearchName,
       what == "not found" ? std::string(what) : std::string(what) + ", left as it was", false);
}

std::string RecordLine(std::string_view name, std::string_view what) {
  return platform::QuoteName(std::string(name) + ": " + std::string(what)) + "\n";
}

std::string RecordWords(const FileConversion& c) {
  for (const RecordEntry& e : State().Record)
    if (e.Name == c.SearchName) return e.What;
  return {};
}

std::string RecordText() {
  std::string text;
  for (const RecordEntry& e : State().Record) text += RecordLine(e.Name, e.What);
  return text;
}

}  // namespace driver
