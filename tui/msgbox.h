// The message box: a framed, shadowed box centred on the screen with up to
// 15 lines and up to five buttons in a row; returns one character that tells
// what was chosen. The screen under it is saved and put back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/charset.h"

namespace tui {

inline constexpr int kBoxMaxLines = 15;
inline constexpr int kBoxMaxButtons = 5;
inline constexpr size_t kBoxLineCapacity = 70;
inline constexpr size_t kBoxButtonCapacity = 25;

// MessageBox: owned by the caller. BoxInit first, then lines and buttons,
// BoxRun once, BoxDone.
struct MessageBox {
  uint8_t Alignment = 0;  // 0 centred, 1 left-aligned, 2 right-aligned
  uint8_t BoxColor = 0;   // frame, background, button shadows
  uint8_t SelectedColor = 0;
  uint8_t ButtonColor = 0;
  uint8_t TextColor = 0;
  std::vector<std::string> Lines;    // each cut to 70
  uint8_t LongestLine = 0;           // longest line as passed in
  uint8_t LongestButton = 0;         // longest button text as passed in
  std::vector<std::string> Buttons;  // each cut to 25
  CharSet Keys;                      // characters that end the box as they are
};

// BoxInit(): empties the box, takes keys as its key set and copies the four
// box colours of the colour scheme.
void BoxInit(MessageBox& box, const CharSet& keys);
// BoxAddLine(): appends a line (cut to 70) unless there are 15; the longest
// line follows the length passed in (cut to 255).
void BoxAddLine(MessageBox& box, std::string_view text);
// BoxAddPathLine(): appends a line that names a file: a path longer than a
// line may be shows its end (FitPathLine), so the file's name stays seen.
void BoxAddPathLine(MessageBox& box, std::string_view path);
// FitPathLine(): path as it is when it has at most `width` characters;
// else its end behind the mark "..." in exactly `width` characters, or
// fewer when the cut moves to a separator: a separator inside that end that
// keeps the directory's last part whole (not the one before the file's
// name) starts it. A width no larger than the mark gets the path's last
// characters alone.
inline constexpr std::string_view kPathCutMark = "...";
std::string FitPathLine(std::string_view path, size_t width);
// BoxAddButton(): appends a button (cut to 25) unless there are five; adds
// its first character to the key set.
void BoxAddButton(MessageBox& box, std::string_view text);
// BoxRun(): shows the box and waits. Enter returns the first character of
// the selected button (Enter itself, 13, for a box without buttons); a key
// whose upper-case character (a to z only) is in the key set returns that
// character (Esc 27). Tab/Right select the next button, Shift-Tab/Left the
// previous one, with wrap-around; F1 calls the help hook with HelpTopic;
// Alt-Z runs the shell when ShellKeyEnabled. The screen is restored.
uint8_t BoxRun(MessageBox& box);
// BoxDone(): frees the lines.
void BoxDone(MessageBox& box);

// The computed placement of a box, in toolkit columns and real screen rows
// (for callers and tests).
struct BoxGeometry {
  int X1, Y1, X2, Y2;  // frame corners
  int ButtonWidth;     // U = longest button + 4
  int Gap;             // space before each button
};
// BoxLayout(): the geometry BoxRun uses for this box on a screen of `rows`.
BoxGeometry BoxLayout(const MessageBox& box, int rows);

}  // namespace tui
