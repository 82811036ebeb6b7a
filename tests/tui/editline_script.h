// Key scripts for the input line and the dialogs built on it: plain
// characters as they stand, named keys in braces ("{Left}", "{F3}", "{^T}"
// for Ctrl-T), turned into the key events of the in-memory console.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/keys.h"
#include "platform/console.h"

namespace keyscript {

inline int NamedKey(const std::string& name) {
  using keys::Ext;
  static const std::map<std::string, int> named = {
      {"Enter", 13},
      {"Esc", 27},
      {"Tab", 9},
      {"BS", 8},
      {"CtrlBS", 127},
      {"ShiftTab", Ext(keys::kShiftTab)},
      {"AltZ", Ext(keys::kAltZ)},
      {"F1", Ext(keys::kF1)},
      {"F2", Ext(keys::kF2)},
      {"F3", Ext(keys::kF3)},
      {"F4", Ext(keys::kF4)},
      {"F5", Ext(keys::kF5)},
      {"F6", Ext(keys::kF6)},
      {"F7", Ext(keys::kF7)},
      {"F8", Ext(keys::kF8)},
      {"F9", Ext(keys::kF9)},
      {"F10", Ext(keys::kF10)},
      {"Home", Ext(keys::kHome)},
      {"Up", Ext(keys::kUp)},
      {"PgUp", Ext(keys::kPgUp)},
      {"Left", Ext(keys::kLeft)},
      {"Right", Ext(keys::kRight)},
      {"End", Ext(keys::kEnd)},
      {"Down", Ext(keys::kDown)},
      {"PgDn", Ext(keys::kPgDn)},
      {"Ins", Ext(keys::kIns)},
      {"Del", Ext(keys::kDel)},
      {"CtrlLeft", Ext(keys::kCtrlLeft)},
      {"CtrlRight", Ext(keys::kCtrlRight)},
      {"CtrlEnd", Ext(keys::kCtrlEnd)},
      {"CtrlPgDn", Ext(keys::kCtrlPgDn)},
      {"CtrlHome", Ext(keys::kCtrlHome)},
      {"CtrlPgUp", Ext(keys::kCtrlPgUp)},
      {"Ext13", Ext(13)},
      {"AltA", Ext(30)},
      {"Ext27", Ext(27)},
  };
  if (name.size() == 2 && name[0] == '^') return name[1] - '@';
  const auto it = named.find(name);
  if (it == named.end()) throw std::invalid_argument("unknown key name " + name);
  return it->second;
}

// Parse(): the key events of a script.
inline std::vector<int> Parse(std::string_view script) {
  std::vector<int> out;
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '{') {
      const size_t end = script.find('}', i);
      if (end == std::string_view::npos) throw std::invalid_argument("unclosed key name");
      out.push_back(NamedKey(std::string(script.substr(i + 1, end - i - 1))));
      i = end;
    } else {
      out.push_back(static_cast<uint8_t>(script[i]));
    }
  }
  return out;
}

// Push(): queues a script on the in-memory device.
inline void Push(platform::MemoryDevice& dev, std::string_view script) {
  for (int k : Parse(script)) dev.PushKey(k);
}

// RecordingDevice: the in-memory device that also notes the cursor as it
// stood at each key wait.
class RecordingDevice : public platform::MemoryDevice {
 public:
  struct Cursor {
    int col, row;
    platform::CursorShape shape;
  };
  RecordingDevice(int w, int h) : MemoryDevice(w, h) {}
  int ReadKey(const platform::Frame& frame) override {
    cursors.push_back({frame.cursorCol, frame.cursorRow, frame.cursor});
    return MemoryDevice::ReadKey(frame);
  }
  std::vector<Cursor> cursors;
};

// UseRecordingConsole(): installs a fresh recording console of that size.
inline RecordingDevice& UseRecordingConsole(int w, int h) {
  auto dev = std::make_unique<RecordingDevice>(w, h);
  RecordingDevice& ref = *dev;
  platform::TheConsole().Attach(std::move(dev));
  return ref;
}

}  // namespace keyscript
