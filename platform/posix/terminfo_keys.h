// The key sequences of a terminal and what it can draw, as its terminfo
// entry gives them, read with the system's terminfo library.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/posix/terminal_render.h"
#include "platform/term/keydecode.h"

namespace platform {

// TerminfoKeyStrings(): each key capability of KeyCapabilities() that the
// entry `term` has, with its string; empty when there is no such entry.
std::vector<std::pair<std::string, std::string>> TerminfoKeyStrings(const std::string& term);

// TerminfoKeys(): the decoder's table for the entry `term` (TermKeysFrom).
std::vector<TermKey> TerminfoKeys(const std::string& term);

// TerminfoScreenOf(): the drawing capabilities of the entry `term`
// (Loaded false when there is no such entry).
TerminfoScreen TerminfoScreenOf(const std::string& term);

}  // namespace platform
