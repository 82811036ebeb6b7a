#include "driver/options.h"

#include <string_view>

#include "base/quote.h"

namespace driver {

namespace {

constexpr std::string_view kCheckUsage = "Usage: tolupd --check [--json] [DIR]";
constexpr std::string_view kConvertUsage = "Usage: tolupd --convert [--json] [DIR]";
constexpr std::string_view kDumpUsage = "Usage: tolupd --dump [--old | --new] FILE";
constexpr std::string_view kUndoUsage = "Usage: tolupd --undo [--dry-run] [--json] [DIR]";

// Windows programs give their help for "/?" too.
#ifdef _WIN32
constexpr bool kSlashQuestionIsHelp = true;
#else
constexpr bool kSlashQuestionIsHelp = false;
#endif

bool IsShortHelp(std::string_view a) {
  return a == "-h" || (kSlashQuestionIsHelp && a == "/?");
}

std::string_view ModeName(Mode m) {
  switch (m) {
    case Mode::Check:
      return "--check";
    case Mode::Convert:
      return "--convert";
    case Mode::Dump:
      return "--dump";
    case Mode::Undo:
      return "--undo";
    default:
      return "";
  }
}

// Starts from a fresh CommandLine, so whatever the parser had gathered is dropped with the
// refusal.
CommandLine Refused(std::string_view what, std::string_view usage = {}) {
  CommandLine c;
  c.Kind = Mode::Usage;
  c.Error = UsageError(what, usage);
  return c;
}

// The options that take no value.
CommandLine NoValue(std::string_view name) {
  return Refused("option '" + std::string(name) + "' takes no value");
}

}  // namespace

std::string UsageError(std::string_view what, std::string_view usage) {
  std::string text = "tolupd: " + platform::QuoteName(what) + "\n";
  if (!usage.empty()) text += std::string(usage) + "\n";
  return text + "Try 'tolupd --help'.\n";
}

CommandLine ParseCommandLine(std::span<const std::string> params) {
  CommandLine line;
  if (params.empty()) return line;
  if (IsShortHelp(params[0])) {
    line.Kind = Mode::Help;
    return line;
  }
  if (!params[0].starts_with("--") || params[0] == "--") return line;

  std::optional<Mode> mode;
  std::vector<std::string> operands;
  std::optional<std::string> layoutOption;  // "--old" or "--new", as given
  bool dryRun = false;
  bool json = false;
  bool optionsEnd = false;
  for (const std::string& a : params) {
    if (optionsEnd || !(a.starts_with("--") || IsShortHelp(a))) {
      operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
      continue;
    }
    if (IsShortHelp(a)) {
      line.Kind = Mode::Help;
      return line;
    }
    const size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    const std::optional<std::string> value =
        eq == std::string::npos ? std::nullopt : std::optional<std::string>(a.substr(eq + 1));
    if (name == "--help" || name == "--version") {
      if (value) return NoValue(name);
      line.Kind = name == "--help" ? Mode::Help : Mode::Version;
      return line;
    }
    if (name == "--check" || name == "--convert" || name == "--dump" || name == "--undo") {
      const Mode m = name == "--check"     ? Mode::Check
                     : name == "--convert" ? Mode::Convert
                     : name == "--dump"    ? Mode::Dump
                                           : Mode::Undo;
      if (mode)
        return Refused(*mode == m
                           ? name + " is given twice"
                           : std::string(ModeName(*mode)) + " and " + name + " exclude each other");
      mode = m;
      if (value) operands.push_back(*value);
      continue;
    }
    if (name == "--old" || name == "--new") {
      if (value) return NoValue(name);
      if (layoutOption && *layoutOption != name)
        return Refused("--old and --new exclude each other", kDumpUsage);
      layoutOption = name;
      continue;
    }
    if (name == "--dry-run") {
      if (value) return NoValue(name);
      dryRun = true;
      continue;
    }
    if (name == "--json") {
      if (value) return NoValue(name);
      json = true;
      continue;
    }
    return Refused("unknown option '" + a + "'");
  }

  if (!mode) {
    // Only options that go with a mode were given.
    if (layoutOption) return Refused(*layoutOption + " goes only with --dump");
    if (dryRun) return Refused("--dry-run goes only with --undo");
    return Refused("--json goes only with --check, --convert and --undo");
  }
  if (layoutOption && *mode != Mode::Dump)
    return Refused(*layoutOption + " goes only with --dump", kDumpUsage);
  if (dryRun && *mode != Mode::Undo) return Refused("--dry-run goes only with --undo", kUndoUsage);
  if (json && *mode == Mode::Dump)
    return Refused("--json goes only with --check, --convert and --undo");

  line.Kind = *mode;
  line.DryRun = dryRun;
  line.Json = json;
  if (layoutOption) line.Layout = *layoutOption == "--old" ? LayoutChoice::Old : LayoutChoice::New;
  switch (*mode) {
    case Mode::Check:
    case Mode::Convert:
    case Mode::Undo: {
      const std::string_view usage = *mode == Mode::Check     ? kCheckUsage
                                     : *mode == Mode::Convert ? kConvertUsage
                                                              : kUndoUsage;
      if (operands.size() > 1)
        return Refused(std::string(ModeName(*mode)) + " takes at most one directory; '" +
                           operands[1] + "' is one too many",
                       usage);
      if (!operands.empty()) line.Operand = operands[0];
      break;
    }
    case Mode::Dump:
      if (operands.empty()) return Refused("--dump takes one file", kDumpUsage);
      if (operands.size() > 1)
        return Refused("--dump takes one file; '" + operands[1] + "' is one too many", kDumpUsage);
      if (operands[0].empty()) return Refused("the file name is empty", kDumpUsage);
      line.Operand = operands[0];
      break;
    default:
      break;
  }
  return line;
}

}  // namespace driver
