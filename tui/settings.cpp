/*
 * Keeps the toolkit's process-wide settings in one object, created on first use, and gives the
 * other modules a getter and setter for them. A setter takes effect at the next read, so code that
 * must not see a change midway has to keep its own copy, as BoxInit does with the box colours.
 */
#include "tui/settings.h"

namespace tui {

namespace {

ToolkitSettings& State() {
  static ToolkitSettings settings;
  return settings;
}

}  // namespace

const ColorScheme& Colors() {
  return State().Colors;
}
void SetColors(const ColorScheme& colors) {
  State().Colors = colors;
}

uint8_t WindowColor(int i) {
  // Colour 3 is Window[2]; a number outside 1 to 6 falls back to colour 1.
  return State().Colors.Window[(i >= 1 && i <= 6) ? i - 1 : 0];
}

// BoxRun reads this once on opening; when on, it draws the lines and the selected button with
// WriteText, which moves the cursor to them.
bool CursorFollowOutput() {
  return State().CursorFollowOutput;
}
void SetCursorFollowOutput(bool on) {
  State().CursorFollowOutput = on;
}
bool ShellKeyEnabled() {
  return State().ShellKeyEnabled;
}
void SetShellKeyEnabled(bool on) {
  State().ShellKeyEnabled = on;
}
bool FlushKeyboard() {
  return State().FlushKeyboard;
}
void SetFlushKeyboard(bool on) {
  State().FlushKeyboard = on;
}
bool HelpAvailable() {
  return State().HelpAvailable;
}
void SetHelpAvailable(bool on) {
  State().HelpAvailable = on;
}
uint8_t HelpTopic() {
  return State().HelpTopic;
}
void SetHelpTopic(uint8_t topic) {
  State().HelpTopic = topic;
}

uint8_t BlankChar() {
  return State().BlankChar;
}
void SetBlankChar(uint8_t ch) {
  State().BlankChar = ch;
}
bool EscRestores() {
  return State().EscRestores;
}
void SetEscRestores(bool on) {
  State().EscRestores = on;
}
bool HelpKeyOff() {
  return State().HelpKeyOff;
}
void SetHelpKeyOff(bool on) {
  State().HelpKeyOff = on;
}
bool KeepLook() {
  return State().KeepLook;
}
void SetKeepLook(bool on) {
  State().KeepLook = on;
}

ScopedSettings::ScopedSettings() : saved_(State()) {}
ScopedSettings::~ScopedSettings() {
  // Assigns every setting back at once, so nested scopes must end in reverse order.
  State() = saved_;
}

int BoxCharsCodePage() {
  return State().BoxCharsCodePage;
}
void SetBoxCharsCodePage(int codePage) {
  State().BoxCharsCodePage = codePage;
}
HelpHandlerFn HelpHandler() {
  return State().HelpHandler;
}
void SetHelpHandler(HelpHandlerFn handler) {
  State().HelpHandler = handler;
}

}  // namespace tui
