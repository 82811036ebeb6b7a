// File helpers that report failure as an I/O result instead of raising it,
// and that create a missing directory and try once more where a file is to
// be created; plus small text conversions (character replacement, CRC-32,
// copying a counted string into a character field).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/lenstr.h"
#include "platform/recfile.h"
#include "platform/textfile.h"

namespace bbs {

// OpenRecordFile(): opens the existing file f.name for reading and writing
// with `recSize`. With `create` set, a missing file (2) or directory (3) is
// created (directory first) and the file opened again. Returns the I/O
// result; only the close between create and reopen raises on failure.
int OpenRecordFile(platform::RecordFile& f, uint16_t recSize, bool create);

// CreateRecordFile(): creates f.name (an existing file is emptied); on 3
// creates the missing directories and tries once more. Returns the I/O
// result of the last attempt.
int CreateRecordFile(platform::RecordFile& f, uint16_t recSize);

// OpenTextForReading(): opens the existing text file f.name for reading.
int OpenTextForReading(platform::TextFile& f);

// CreateTextFile(): creates the text file f.name for writing; on 3 creates
// the missing directories and tries once more.
int CreateTextFile(platform::TextFile& f);

// AppendTextFile(): opens the text file f.name for writing at its end; a
// missing file or directory is created by CreateTextFile.
int AppendTextFile(platform::TextFile& f);

// EraseFileRetry(): deletes `name`; on 5 (access denied) clears all its
// attributes and deletes once more. Returns the last I/O result.
int EraseFileRetry(std::string_view name);

// ForceDirectory(): creates every missing directory of `dir`, outermost
// first (a trailing separator is ignored). True when the whole path exists
// afterwards; an empty name gives false.
bool ForceDirectory(std::string_view dir);

// FileSizeByName(): size of the plain file `name` (low 32 bits), 0 when no
// plain file of that name exists (hidden, system and directories are not
// found).
uint32_t FileSizeByName(std::string_view name);

// ReplaceCharsInSet(): every character of `text` that is in `set` becomes
// `with`; the length stays.
void ReplaceCharsInSet(std::string& text, std::string_view set, char with);
template <size_t N>
void ReplaceCharsInSet(LenStr<N>& text, std::string_view set, char with) {
  for (size_t i = 0; i < text.Length(); ++i)
    if (set.find(text.chars[i]) != std::string_view::npos) text.chars[i] = with;
}

// Crc32OfText(): the CRC-32 of ISO 3309 / IEEE 802.3 (reflected polynomial
// EDB88320, initial FFFFFFFF, final complement) over the characters;
// "123456789" gives CBF43926, the empty text 0.
uint32_t Crc32OfText(std::string_view text);

// LenStrToChars(): copies the characters of `text` (no length byte, no
// terminator) to the start of the field dest[0 .. destSize); the rest of
// the field keeps what it held. A text longer than the field is cut to it.
void LenStrToChars(void* dest, size_t destSize, std::string_view text);
template <size_t M, size_t N>
void LenStrToChars(char (&dest)[M], const LenStr<N>& text) {
  LenStrToChars(dest, M, text.View());
}
template <size_t M, size_t N>
void LenStrToChars(uint8_t (&dest)[M], const LenStr<N>& text) {
  LenStrToChars(dest, M, text.View());
}

}  // namespace bbs
