// The I/O result convention: every file operation leaves a result (0 for
// success, otherwise a run-time error number); reading it clears it; a file
// operation started while a result is pending does nothing.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// IoResult(): returns the pending result and clears it.
int IoResult();
// DropIoResult(): takes the pending result and drops it, on purpose: after
// a best-effort step whose failure changes nothing, or before operations
// that must not find a result left over from elsewhere.
void DropIoResult();
// True while a non-zero result waits to be read.
bool IoPending();
// Leaves a result (used by the file layer; a later one never hides an
// earlier pending one).
void SetIoResult(int code, std::string_view file = {});
// The name of the file the pending (or last) failing operation was about.
const std::string& IoResultFile();

// RunFailure: a run-time failure raised as an exception; carries the
// run-time error number. No caller in the upgrade driver catches it, so it
// ends the program with exit code 217.
class RunFailure : public std::runtime_error {
 public:
  RunFailure(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// IoFailure: a failed file operation whose caller asked for an I/O check.
class IoFailure : public RunFailure {
 public:
  IoFailure(int code, std::string file, std::string detail = {});
  const std::string& File() const { return file_; }
  // What the failure left behind, for the report ("" when nothing to say).
  const std::string& Detail() const { return detail_; }

 private:
  std::string file_;
  std::string detail_;
};

// IoCheck(): takes the pending result; a non-zero one raises IoFailure.
void IoCheck();

// Maps a POSIX errno value to a run-time error number.
int MapErrno(int err);
// LastSystemErrorText(): the system's own text ("Permission denied") for
// the errno that MapErrno() mapped last, so a message can give the reason
// as other programs do; "" when none was, or a Win32 code was mapped since.
std::string LastSystemErrorText();
// Maps a Win32 error code to a run-time error number.
int MapWin32Error(unsigned long err);
// Maps the Win32 error code of a failed flush (FlushFileBuffers): network,
// WebDAV and virtual file systems that cannot flush answer
// ERROR_INVALID_FUNCTION (1) or ERROR_NOT_SUPPORTED (50), which mean there
// is nothing to flush (0); every other code as MapWin32Error().
int MapWin32FlushError(unsigned long err);

}  // namespace platform
