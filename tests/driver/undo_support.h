// Helpers of the undo tests: conversions as a run makes them, and the undo
// of a whole directory as RunUndo makes it, with its lines.
#pragma once

#include <string>
#include <vector>

#include "driver/convert.h"
#include "driver/state.h"
#include "driver/undo.h"
#include "driver_support.h"

namespace drivertest {

using Snap = std::map<std::string, Bytes>;

// Convert(): converts one file of the directory as a run does, its box
// answered.
inline void Convert(const TempDir& dir, const driver::FileConversion& c) {
  FreshConsole().PushKeys("\r");
  driver::State().ConfigDir = dir.ConfigDir();
  driver::ConvertFile(c);
}

inline void ConvertAll(const TempDir& dir) {
  for (const driver::FileConversion* c : driver::BatchOrder()) Convert(dir, *c);
}

// The lines of an undo of the five files and its exit status.
struct UndoRun {
  std::vector<std::string> Lines;
  int Status = 0;
};

// UndoAll(): UndoFile() for the five files in the batch order, as RunUndo()
// runs it, with the lines it would print.
inline UndoRun UndoAll(const TempDir& dir, bool dryRun = false) {
  UndoRun run;
  for (const driver::FileConversion* c : driver::BatchOrder()) {
    const driver::UndoOutcome o = driver::UndoFile(*c, dir.ConfigDir(), dryRun);
    run.Lines.push_back(o.Line);
    if (o.Refused) run.Status = 1;
  }
  return run;
}

// A directory with one old file and a bystander, and its state before and
// after the conversion of the file.
struct Converted {
  TempDir dir;
  Bytes old;
  Snap before;
  Snap converted;
  Converted(const driver::FileConversion& c, const Bytes& oldFile) : old(oldFile) {
    WriteBytes(dir / std::string(c.SearchName), old);
    WriteBytes(dir / "other.dat", {1, 2, 3});
    before = Snapshot(dir.Path());
    Convert(dir, c);
    converted = Snapshot(dir.Path());
  }
};

}  // namespace drivertest
