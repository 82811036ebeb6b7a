// Positioning inside a buffered text file opened for reading: take and set
// the read position, jump to the end, test for the end, move back by lines
// and read one line with any of the usual line ends. Every operation works on
// the file's handle directly (size, position, seek, block read) and then sets
// the buffer fields so that ordinary reads go on from the new place; the
// invariant of platform::TextFile (the buffer holds the bytes just before the
// raw position) holds after each of them.
#pragma once

#include <cstdint>
#include <string>

#include "base/lenstr.h"
#include "platform/textfile.h"

namespace viewer {

// TextRawPos(): the raw position R, the handle's file pointer. A failure
// raises platform::IoFailure.
int32_t TextRawPos(platform::TextFile& f);

// TextPos(): the byte position of the next unread byte,
// R - bufEnd + bufPos. A failure raises platform::IoFailure.
int32_t TextPos(platform::TextFile& f);

// TextLoadAt(): refills the buffer from byte p, so that the next unread
// byte is the byte at p. A seek that fails leaves the buffer and its fields
// as they were (its I/O result is cleared); a failing read raises
// platform::IoFailure.
void TextLoadAt(platform::TextFile& f, int32_t p);

// TextSeekEnd(): raw position := file size, buffer emptied (bufEnd and
// bufPos 0). Also serves a file just opened for appending, before anything
// was written to it. A failure raises platform::IoFailure.
void TextSeekEnd(platform::TextFile& f);

// TextAtEnd(): true when the buffer is consumed and the raw position equals
// the file size (the handle is asked only when the buffer is consumed).
bool TextAtEnd(platform::TextFile& f);

// TextBackLines(): moves the read position to the start of the line n lines
// before the current one (the end of the file counts as the start of a line
// after the last one; a position inside a line goes as the start of that
// line). `moved` receives the number of lines actually passed; at the start
// of the file it is 0. The line ends passed are those TextReadLine ends a
// line at: CR, LF or NUL, a CR LF or LF CR pair being one. A Ctrl-Z as the
// last byte of the file marks its end and is not a line of its own.
// Reading forward pairs a run of alternating CR and LF bytes (empty lines)
// from its first byte; the walk back pairs it from its right end, where it
// meets it, and stops as soon as the line start wanted is known:
//   - in a run of even length (every CR LF or LF CR text) both pairings are
//     the same, and the place reached is the line start reading forward
//     gives;
//   - in a run of odd length (a lone CR or LF among pairs, as in
//     x CR LF CR y) a line start inside the run may be reached one byte
//     early, at the line-end byte just before it; reading forward from
//     there gives the same lines, and the same number of lines is passed.
// So a place reached, and a place reached from it, always stands for the
// line start asked for. Costs one block read per buffer passed and
// examines each byte once; only the part before the first full block is
// read from the start of the file. A seek or read that fails raises
// platform::IoFailure.
void TextBackLines(platform::TextFile& f, uint16_t n, int32_t& moved);

// TextReadLine(): reads the next line without its line end. A line ends at
// CR, LF or NUL; CR LF and LF CR count as one line end. Characters beyond
// the 255th are read and dropped. Ctrl-Z is an ordinary character here;
// callers test platform::TextEof between lines, which stops at a Ctrl-Z
// that starts a line.
void TextReadLine(platform::TextFile& f, Str255& s);
// The same, returning the line as a string (at most 255 characters).
std::string TextReadLine(platform::TextFile& f);
// The same into `s`, whose storage is reused, keeping at most `keep`
// characters (never more than 255) of the line.
void TextReadLine(platform::TextFile& f, std::string& s, size_t keep);

}  // namespace viewer
