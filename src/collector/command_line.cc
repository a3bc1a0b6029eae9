/*
 * Turns the program's arguments into a CommandLine by matching each one against a table of options
 * whose actions write into one shared Parse record. The mode is chosen only after every argument
 * is read, from the headless and version flags the actions set, so the order of options does not
 * matter. The four lasting settings go through SetSettingValue, and its refusals become usage
 * errors. Help is looked for in a pass of its own first. The file also checks --api-host values as
 * IPv4 address and port, and builds the synopsis and the full usage text.
 */
#include "collector/command_line.h"

#include <algorithm>
#include <optional>

#include "collector/collection_run.h"
#include "text/ascii_number.h"
#include "text/text_scan.h"

namespace feed {
namespace {

// Whether |value| holds a digit the window's boxes read: ASCII or
// full-width ("\xA3\xB0" to "\xA3\xB9" in code page 936).
bool HasDigit(std::string_view value) {
  // When a character is two bytes long, the ++i on its trail byte moves the loop past it, so the
  // trail byte is never read again as a character of its own; "\xA3\xC1" has lead 0xA3 and trail
  // 0xC1, which lies outside B0 to B9, so the result is false.
  for (size_t i = 0; i < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    if (c >= '0' && c <= '9') return true;
    if (scan::CharacterLength(value, i) == 2) {
      unsigned char trail = static_cast<unsigned char>(value[++i]);
      if (c == 0xA3 && trail >= 0xB0 && trail <= 0xB9) return true;
    }
  }
  return false;
}

// Only mode and error are set, so the caller gets default headless settings and no settings at
// all, whatever earlier options had parsed.
CommandLine UsageError(std::string error) {
  CommandLine line;
  line.mode = ProgramMode::kUsageError;
  line.error = std::move(error);
  return line;
}

// A value never starts with "--": "--count --delay 5" lacks the count
// rather than fetching "--delay" times (which would be 0).
bool LooksLikeOption(std::string_view argument) {
  // A lone "-" or "-3" does not look like an option, so "--count -3" takes -3 as its value.
  return argument.size() >= 2 && argument.substr(0, 2) == "--";
}

// What the options said so far.
struct Parse {
  CommandLine line;
  bool headless = false;
  bool version = false;
};

// One option: its name, whether a value follows it, whether it belongs to a
// run without a window, and what it does. An action returns why its value
// is refused, empty when taken.
struct Option {
  std::string_view name;
  // When true, a missing or empty value is refused before the action runs, and the "--name=value"
  // form is matched; when false, "--headless=1" matches no row.
  bool takesValue;
  // The first option with this flag is the one named in "needs --headless".
  bool headlessOnly;
  std::string (*act)(Parse& parse, std::string_view value);
};

// A box's text without a digit reads as 0, but on a command line it is a
// mistake ("--count two" would fetch nothing and succeed).
std::string SetCount(Parse& parse, std::string_view value) {
  // Only the presence of a digit is checked: the text is stored as given, so "x9" and " 3.9" are
  // kept verbatim and read later as a box would read them.
  if (!HasDigit(value)) return "needs a number, not " + std::string(value);
  parse.line.headless.fetchCount = Text(value);
  return std::string();
}

std::string SetDelay(Parse& parse, std::string_view value) {
  if (!HasDigit(value)) return "needs a number, not " + std::string(value);
  parse.line.headless.pauseMs = Text(value);
  return std::string();
}

std::string KeepDuplicates(Parse& parse, std::string_view) {
  parse.line.headless.suppressDuplicates = false;
  return std::string();
}

// SetSettingValue returns the reason without the option's name (for example "needs none, jsonl,
// csv or jsonl,csv, not xlsx"), and ParseCommandLine puts the name in front.
std::string SetApiHost(Parse& parse, std::string_view value) {
  return SetSettingValue(parse.line.settings, "api-host", value);
}

std::string SetProxy(Parse& parse, std::string_view value) {
  return SetSettingValue(parse.line.settings, "proxy", value);
}

std::string SetRequest(Parse& parse, std::string_view value) {
  return SetSettingValue(parse.line.settings, "request", value);
}

std::string SetExport(Parse& parse, std::string_view value) {
  return SetSettingValue(parse.line.settings, "export", value);
}

// --headless and --version decide the mode once every option is read.
std::string AskHeadless(Parse& parse, std::string_view) {
  parse.headless = true;
  return std::string();
}

std::string AskVersion(Parse& parse, std::string_view) {
  parse.version = true;
  return std::string();
}

// The rows are tried in order and the first match wins; a row matches its exact name, or, when it
// takes a value, its name directly followed by '=', so "--counts=5" matches no row.
constexpr Option kOptions[] = {
    {"--headless", false, false, &AskHeadless},
    {"--version", false, false, &AskVersion},
    {"--count", true, true, &SetCount},
    {"--delay", true, true, &SetDelay},
    {"--no-suppress", false, true, &KeepDuplicates},
    {"--api-host", true, false, &SetApiHost},
    {"--proxy", true, false, &SetProxy},
    {"--request", true, false, &SetRequest},
    {"--export", true, false, &SetExport},
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<Text>& arguments) {
  Parse parse;
  CommandLine& line = parse.line;
  // The help pass runs before any option is checked, so "--headless --bogus -h" gives help rather
  // than an unknown-option error.
  for (const Text& argument : arguments) {
    if (argument.view() == "--help" || argument.view() == "-h") {
      line.mode = ProgramMode::kHelp;
      return line;
    }
  }
  // The first headless setting given, to name it should --headless be
  // missing.
  std::optional<std::string> setting_given;
  // i also moves inside the loop when an option uses the next argument as its value.
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i].view();
    const Option* option = nullptr;
    std::optional<std::string_view> value;
    for (const Option& candidate : kOptions) {
      if (argument == candidate.name) {
        option = &candidate;
        // The next argument is used only if it exists and does not start with "--"; otherwise
        // value stays empty and the needs-a-value check below reports it, as for "--count --delay
        // 5".
        if (candidate.takesValue && i + 1 < arguments.size() &&
            !LooksLikeOption(arguments[i + 1].view())) {
          value = arguments[++i].view();
        }
      } else if (candidate.takesValue &&
                 argument.size() > candidate.name.size() &&
                 argument.substr(0, candidate.name.size()) == candidate.name &&
                 argument[candidate.name.size()] == '=') {
        // The value is everything after '=', possibly empty: "--delay=" reaches the check below
        // with an empty text.
        option = &candidate;
        value = argument.substr(candidate.name.size() + 1);
      }
      if (option) break;
    }
    // If an argument holds '@', its text is kept out of the message; an argument that is empty or
    // does not start with '-' is "unexpected", so "" gives "unexpected argument: ".
    if (!option) {
      // "--proxy:u:p@h:1", or a proxy after an empty --proxy=, may hold a
      // password.
      std::string shown =
          argument.find('@') == std::string_view::npos
              ? ": " + std::string(argument)
              : " (not shown: it may hold a password)";
      if (argument.empty() || argument[0] != '-') {
        return UsageError("unexpected argument" + shown);
      }
      return UsageError("unknown option" + shown);
    }
    // Empty is refused like missing, so no action ever gets an empty value.
    if (option->takesValue && (!value || value->empty())) {
      return UsageError(std::string(option->name) + " needs a value");
    }
    // Options without a value get an empty view, which their actions ignore.
    std::string reason = option->act(parse, value.value_or(""));
    if (!reason.empty()) {
      return UsageError(std::string(option->name) + " " + reason);
    }
    // Only the first such option is kept: "--no-suppress --delay 5" names --no-suppress.
    if (option->headlessOnly && !setting_given) {
      setting_given = std::string(option->name);
    }
  }
  if (parse.version) {
    // This counts arguments rather than options, so "--version" must stand alone, and it is
    // checked before the headless rule, so "--version --count 5" reports the version error.
    if (arguments.size() != 1) {
      return UsageError("--version takes no other option");
    }
    line.mode = ProgramMode::kVersion;
    return line;
  }
  if (!parse.headless) {
    if (setting_given) {
      return UsageError(*setting_given + " needs --headless");
    }
    line.mode = ProgramMode::kWindow;
    return line;
  }
  line.mode = ProgramMode::kHeadless;
  return line;
}

std::optional<Text> ParseApiHost(std::string_view value) {
  size_t colon = value.find(':');
  std::string_view address = value.substr(0, colon);
  int parts = 0;
  for (size_t start = 0; start <= address.size(); ++parts) {
    size_t dot = std::min(address.find('.', start), address.size());
    if (!DecimalUpTo(address.substr(start, dot - start), 255)) {
      return std::nullopt;
    }
    start = dot + 1;
  }
  // Too few or too many dot-separated parts leave parts other than 4.
  if (parts != 4 || NamesNoHost(address)) return std::nullopt;
  if (colon == std::string_view::npos) return Text(address);
  std::optional<int> port = DecimalUpTo(value.substr(colon + 1), 65535);
  if (!port || *port == 0) return std::nullopt;
  if (*port == 80) return Text(address);
  return Text(value);
}

bool NamesNoHost(std::string_view address) {
  return address == "0.0.0.0" || address == "255.255.255.255";
}

// The continuation lines start with seven spaces, the width of "Usage: ", plus one space per
// character of the name, so each line's options start under the first line's.
std::string UsageSynopsis(std::string_view program) {
  std::string name(program);
  return "Usage: " + name +
         " [--headless [--count N] [--delay MS] [--no-suppress]]"
         "\n"
         "       " + std::string(name.size(), ' ') +
         " [--api-host ADDRESS[:PORT] | --request FILE]"
         " [--proxy [USER:PASSWORD@]HOST:PORT]\n"
         "       " + std::string(name.size(), ' ') +
         " [--export none|jsonl|csv|jsonl,csv]\n"
         "       " +
         name + " --help | --version\n";
}

// The built-in host is taken from DefaultApiHost() each time the text is built, so the printed
// value follows the build's setting.
std::string UsageText(std::string_view program) {
  return UsageSynopsis(program) +
         "\n"
         "Without options the window opens. With --headless one collection\n"
         "run goes without a window, into the same two files as the "
         "window's.\n"
         "  --count N      fetches of the run (default 100)\n"
         "  --delay MS     pause after each fetch, in milliseconds "
         "(default 10)\n"
         "  --no-suppress  keep duplicates and store nothing, as the "
         "window's\n"
         "                 unchecked box does\n"
         "Numbers are read as the window reads its boxes (\"3.9\" is 3), "
         "but one\n"
         "without a digit is refused.\n"
         "  --api-host ADDRESS[:PORT]\n"
         "                 the feed service's IPv4 address, port 80 unless "
         "given,\n"
         "                 with or without a window (built in: " +
         DefaultApiHost().str() +
         ",\n"
         "                 which cmake -DFEED_API_HOST=ADDRESS changes)\n"
         "  --request FILE the user's own feed request, a raw HTTP request "
         "or a curl\n"
         "                 command saved from a capture tool, sent in place "
         "of the\n"
         "                 built-in one (a name without a folder is in the "
         "data folder)\n"
         "  --proxy [USER:PASSWORD@]HOST:PORT\n"
         "                 an HTTP proxy for every request\n"
         "  --export none|jsonl|csv|jsonl,csv\n"
         "                 every stored record also goes, in UTF-8 with "
         "every\n"
         "                 character kept, to a .jsonl and/or a .csv file "
         "beside\n"
         "                 the record file, by its name (default none)\n"
         "The same four settings last in feed-collector.ini in the data "
         "folder, one\n"
         "\"key = value\" a line (api-host, request, proxy, export); the "
         "options go\n"
         "over it.\n"
         "Progress goes to standard error, one summary line to standard "
         "output.\n"
         "Exit status: 0 collected and everything stored, 1 a record or the\n"
         "seen-id list could not be stored, 2 bad options or settings, 3 stopped "
         "by a "
         "signal,\n"
         "4 no fetch brought an item (no network, or the service refused "
         "every\n"
         "request: the summary says why).\n";
}

}  // namespace feed
