// The file-name prompt: one input field on the screen (a value with its
// position, maximum length and picture, edited with EditLine), with options
// for directories (checked, offered for creation, ending in a backslash),
// files (a warning when they cannot be opened) and character sets (each
// character once, in code order); plus the small boxes these checks show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "tui/charset.h"

namespace tui {

// InputField: a plain record owned by the caller. FieldInit first, then the
// option flags and ExitKeys as wanted, then FieldRun once or more.
struct InputField {
  bool Skip = false;  // FieldRun does nothing
  uint8_t Col = 0;    // toolkit position of the first character
  uint8_t Row = 0;
  uint8_t ExitKey = 0;  // code that ended the last edit (EditLine's table)
  CharSet ExitKeys;     // codes that end the edit
  bool SortChars = false;
  std::string Value;  // at most 255 characters
  uint8_t Width = 0;  // screen columns of the field
  uint8_t MaxLen = 0;
  std::string Picture;
  bool MustExist = false;    // warn when the value names no file that can be opened
  bool IsDirectory = false;  // check, offer to create, end with a backslash
};

// FieldInit(): plain defaults: no options, ExitKeys {13, 27} ({13, 16, 17,
// 27} with FlushKeyboard: F10 and F9 too), width maxLen + 1 (so the cursor
// always has a free column behind the value; at most 255).
void FieldInit(InputField& field, std::string_view value, uint8_t col, uint8_t row, uint8_t maxLen,
               std::string_view picture);

// FieldRun(): edits the field and applies its options. Esc (27) and F9 (17)
// keep the stored value; the checks still run on it. Afterwards the value
// stands in window colour 6 (the prompt colour).
void FieldRun(InputField& field);

// FileFound(): the file can be opened for reading and writing (the mode of
// record files); it is closed again at once. A read-only file counts as
// not found. Leaves no I/O result.
bool FileFound(std::string_view name);

// AskCreateDir(): "Create directory?" with Yes and No; on Yes the directory
// named by the field's value is created with every missing parent (a
// trailing separator is ignored); a failure shows "Error creating
// directory".
void AskCreateDir(InputField& field);

// ShowOkBox(): a box with the one line text and the button "Ok".
void ShowOkBox(std::string_view text);
// ShowTextBox(): a box with text split into lines at each "/" and the
// button "Ok"; a text that begins with "/" is one line without that "/".
void ShowTextBox(std::string_view text);
// ShowWarning(): ShowTextBox of "WARNING!//" followed by text.
void ShowWarning(std::string_view text);

// DirectorySearch: the state of one search-first by name and attribute.
struct DirectorySearch {
  bool found = false;
  platform::FoundFile entry;  // what was found
  int error = 0;              // the search's I/O result, 0 when an entry was found
};
// SearchFirst(): searches for the entry `name` with attribute mask `mask`.
DirectorySearch SearchFirst(std::string_view name, uint8_t mask);
// CloseSearch(): ends a search and releases what it holds.
void CloseSearch(DirectorySearch& search);

}  // namespace tui
