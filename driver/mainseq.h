// The main sequence of the program: screen and toolkit start, SetupDir,
// the command line, the screen frame and header, the colour scheme,
// ConfigDir, the upgrade dialogue and the end of the run.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace driver {

// SetupDir holds at most this many characters.
inline constexpr size_t kSetupDirCapacity = 79;

// FitDir(): dir cut to `capacity` characters and ending with a backslash
// when it is not empty (a slash counts too). When the cut directory is full
// and still needs its backslash, its last character gives way to it, so the
// result never exceeds the capacity and always ends with a separator.
std::string FitDir(std::string_view dir, size_t capacity);

// ProgramDir(): everything of a program path up to and including its last
// backslash, slash or drive colon ("" when there is none).
std::string ProgramDir(std::string_view path);

// LocateSetupDir(): the directory that holds "setup.tvn": the current
// directory, else the program's directory, else the value of TOLVEN, else
// the program's directory. Nothing is reported; the file is not read.
std::string LocateSetupDir();

// InteractiveConfigDir(): the value of TOLVEN with a trailing separator,
// the one the value uses (its last "\" or "/"), else the system's own (in
// capitals where names ignore case; as given elsewhere); "" when it is
// missing or empty; nothing when it does not fit ConfigDir.
std::optional<std::string> InteractiveConfigDir();
// BatchConfigDir(): parameter 2, with a separator added when it names an
// existing directory without one (by the rule of InteractiveConfigDir);
// nothing when it does not fit ConfigDir.
std::optional<std::string> BatchConfigDir(std::span<const std::string> params);

// DrawScreenHeader(): the frame of the interactive screen in absolute
// positions: the four header rows across the whole width, the double line
// on row H - 1 and the blank row H.
void DrawScreenHeader();

// The screen header's rows on top, the rule and status line below, and the
// columns the header's texts need inside its frame.
int ScreenHeaderRows();
int ScreenBottomRows();
platform::ScreenSize ScreenHeaderNeed();

// SetColourScheme(): the colours of the dialogs, colour or monochrome.
void SetColourScheme();

// UsageText(), VersionText(): the texts of --help and --version.
std::string UsageText();
std::string VersionText();

// InformationText(): the text that "--help" or "--version" as parameter 1
// asks for; nothing for every other command line.
std::optional<std::string> InformationText(std::span<const std::string> params);

// DirTooLongText(): the one line (without the program's name) of a run
// refused because its directory, given or from TOLVEN, does not fit
// ConfigDir.
std::string DirTooLongText(bool fromTolven);

// The exit code of a run refused because its configuration directory does
// not fit ConfigDir.
inline constexpr int kConfigDirTooLong = 2;

struct MainOptions {
  // Start and stop the console backend; tests keep their in-memory console.
  bool OwnConsole = true;
};

// MainSequence(): the whole run for the command-line parameters (params[0]
// is parameter 1). Returns the exit code, 0; an unhandled failure of a
// conversion leaves it as an exception.
int MainSequence(std::span<const std::string> params, const MainOptions& options = {});

}  // namespace driver
