#include "collector/command_line.h"

#include <algorithm>
#include <optional>

#include "collector/collection_run.h"

namespace feed {
namespace {

constexpr std::string_view kApiHostOption = "--api-host";

struct ValueOption {
  std::string_view name;
  Text HeadlessSettings::*setting;  // null: not a headless setting
};

constexpr ValueOption kValueOptions[] = {
    {"--count", &HeadlessSettings::fetchCount},
    {"--delay", &HeadlessSettings::pauseMs},
    {kApiHostOption, nullptr},
};

// A decimal number without sign or leading zero, at most |largest|.
std::optional<int> DecimalUpTo(std::string_view digits, int largest) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > largest) return std::nullopt;
  return value;
}

// Whether |value| holds a digit the window's boxes read: ASCII or
// full-width ("\xA3\xB0" to "\xA3\xB9" in code page 936).
bool HasDigit(std::string_view value) {
  for (size_t i = 0; i < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    if (c >= '0' && c <= '9') return true;
    if (c >= 0x80 && i + 1 < value.size()) {
      unsigned char trail = static_cast<unsigned char>(value[++i]);
      if (c == 0xA3 && trail >= 0xB0 && trail <= 0xB9) return true;
    }
  }
  return false;
}

// The addresses that name no one host to send a request to.
bool NamesNoHost(std::string_view address) {
  return address == "0.0.0.0" || address == "255.255.255.255";
}

CommandLine UsageError(std::string error) {
  CommandLine line;
  line.mode = ProgramMode::kUsageError;
  line.error = std::move(error);
  return line;
}

// A value never starts with "--": "--count --delay 5" lacks the count
// rather than fetching "--delay" times (which would be 0).
bool LooksLikeOption(std::string_view argument) {
  return argument.size() >= 2 && argument.substr(0, 2) == "--";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<Text>& arguments) {
  CommandLine line;
  bool headless = false;
  bool version = false;
  // The first headless setting given, to name it should --headless be
  // missing.
  std::optional<std::string> setting_given;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i].view();
    if (argument == "--help" || argument == "-h") {
      line.mode = ProgramMode::kHelp;
      return line;
    }
  }
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i].view();
    if (argument == "--headless") {
      headless = true;
      continue;
    }
    if (argument == "--version") {
      version = true;
      continue;
    }
    if (argument == "--no-suppress") {
      line.headless.suppressDuplicates = false;
      if (!setting_given) setting_given = std::string(argument);
      continue;
    }
    const ValueOption* option = nullptr;
    std::optional<std::string_view> value;
    for (const ValueOption& candidate : kValueOptions) {
      if (argument == candidate.name) {
        option = &candidate;
        if (i + 1 < arguments.size() &&
            !LooksLikeOption(arguments[i + 1].view())) {
          value = arguments[++i].view();
        }
      } else if (argument.size() > candidate.name.size() &&
                 argument.substr(0, candidate.name.size()) == candidate.name &&
                 argument[candidate.name.size()] == '=') {
        option = &candidate;
        value = argument.substr(candidate.name.size() + 1);
      }
      if (option) break;
    }
    if (!option) {
      if (argument.empty() || argument[0] != '-') {
        return UsageError("unexpected argument: " + std::string(argument));
      }
      return UsageError("unknown option: " + std::string(argument));
    }
    if (!value || value->empty()) {
      return UsageError(std::string(option->name) + " needs a value");
    }
    if (!option->setting) {
      std::optional<Text> host = ParseApiHost(*value);
      if (!host && NamesNoHost(value->substr(0, value->find(':')))) {
        return UsageError("--api-host needs the address of one host, not " +
                          std::string(*value));
      }
      if (!host) {
        return UsageError(
            "--api-host needs an IPv4 address and an optional "
            "port from 1 to 65535 (a.b.c.d or a.b.c.d:port), "
            "not " +
            std::string(*value));
      }
      line.apiHost = *host;
      continue;
    }
    // A box's text without a digit reads as 0, but on a command line it
    // is a mistake ("--count two" would fetch nothing and succeed).
    if (!HasDigit(*value)) {
      return UsageError(std::string(option->name) + " needs a number, not " +
                        std::string(*value));
    }
    line.headless.*(option->setting) = Text(*value);
    if (!setting_given) setting_given = std::string(option->name);
  }
  if (version) {
    if (arguments.size() != 1) {
      return UsageError("--version takes no other option");
    }
    line.mode = ProgramMode::kVersion;
    return line;
  }
  if (!headless) {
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
  if (parts != 4 || NamesNoHost(address)) return std::nullopt;
  if (colon == std::string_view::npos) return Text(address);
  std::optional<int> port = DecimalUpTo(value.substr(colon + 1), 65535);
  if (!port || *port == 0) return std::nullopt;
  if (*port == 80) return Text(address);
  return Text(value);
}

std::string UsageSynopsis(std::string_view program) {
  std::string name(program);
  return "Usage: " + name +
         " [--headless [--count N] [--delay MS] [--no-suppress]]"
         " [--api-host ADDRESS[:PORT]]\n"
         "       " +
         name + " --help | --version\n";
}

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
         "Progress goes to standard error, one summary line to standard "
         "output.\n"
         "Exit status: 0 collected and everything stored, 1 a record or the\n"
         "seen-id list could not be stored, 2 bad options, 3 stopped by a "
         "signal,\n"
         "4 no fetch brought an item (no network, or the service refused "
         "every\n"
         "request: the summary says why).\n";
}

}  // namespace feed
