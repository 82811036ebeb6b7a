// Process-wide settings of the text-mode toolkit, all in one place: the
// colour scheme, the behaviour switches and the input line's options. Read
// and set them through the named functions; tests that change any of them
// hold a ScopedSettings, which puts every setting back when it ends.
#pragma once

#include <cstdint>

namespace tui {

// The colour scheme: PC text attributes (background in the high nibble,
// foreground in the low nibble). Windows and message boxes copy the values
// they need when they are created.
struct ColorScheme {
  uint8_t Window[6] = {0x0B, 0x01, 0x1E, 0x71, 0x07, 0x03};  // window colours 1 to 6
  uint8_t Status = 0x07;                                     // status line text
  uint8_t StatusHigh = 0x0E;                                 // status line text between "~"
  uint8_t Box = 0x70;                                        // message box frame and background
  uint8_t BoxSelectedButton = 0x1E;
  uint8_t BoxButton = 0x10;
  uint8_t BoxText = 0x70;
  uint8_t Input = 0x0F;      // input line while it is edited
  uint8_t InputDone = 0x1F;  // input line after editing ends
};

// Every toolkit setting with its value at program start.
struct ToolkitSettings {
  ColorScheme Colors;
  bool CursorFollowOutput = false;  // focus elements are written at the cursor
  bool ShellKeyEnabled = false;     // Alt-Z runs the command shell
  bool FlushKeyboard = false;       // pending keys are dropped before a dialog waits
  bool HelpAvailable = false;       // F1 can show help
  uint8_t HelpTopic = 0;            // the current help topic
  // Input line options.
  uint8_t BlankChar = 176;  // empty placeholder positions of a picture
  bool EscRestores = true;  // Esc on a changed value restores it and goes on
  bool HelpKeyOff = false;  // F1 does not call the help hook
  bool KeepLook = false;    // the value is not redrawn in the done colour
  // The frame characters chosen at start-up (frame.h): 0 not chosen yet,
  // else the code page they were chosen for.
  int BoxCharsCodePage = 0;
  // The handler F1 calls (help.h); none by default.
  void (*HelpHandler)(uint8_t topic) = nullptr;
};

// Colors() / SetColors(): the whole colour scheme. SetWindowColors,
// SetBoxColors and SetInputColors (screen.h) change parts of it.
const ColorScheme& Colors();
void SetColors(const ColorScheme& colors);

// WindowColor(): window colour i, i from 1 to 6 (others give colour 1).
uint8_t WindowColor(int i);

bool CursorFollowOutput();
void SetCursorFollowOutput(bool on);
bool ShellKeyEnabled();
void SetShellKeyEnabled(bool on);
bool FlushKeyboard();
void SetFlushKeyboard(bool on);
bool HelpAvailable();
void SetHelpAvailable(bool on);
uint8_t HelpTopic();
void SetHelpTopic(uint8_t topic);

uint8_t BlankChar();
void SetBlankChar(uint8_t ch);
bool EscRestores();
void SetEscRestores(bool on);
bool HelpKeyOff();
void SetHelpKeyOff(bool on);
bool KeepLook();
void SetKeepLook(bool on);

int BoxCharsCodePage();
void SetBoxCharsCodePage(int codePage);
using HelpHandlerFn = void (*)(uint8_t topic);
HelpHandlerFn HelpHandler();
void SetHelpHandler(HelpHandlerFn handler);

// ScopedSettings: remembers every setting when it is made and puts them all
// back when it goes out of scope (for tests).
class ScopedSettings {
 public:
  ScopedSettings();
  ~ScopedSettings();
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;

 private:
  ToolkitSettings saved_;
};

}  // namespace tui
