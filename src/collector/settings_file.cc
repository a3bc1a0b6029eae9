/*
 * Reads a settings file's bytes into SettingValues line by line, stopping at the first refused
 * line. It strips a byte-order mark and converts valid UTF-8 to code page 936. Each line is then
 * trimmed, skipped when blank or a comment, and split at its first '=' into a key and a value,
 * which SetSettingValue checks and stores.
 */
#include "collector/settings_file.h"

#include "text/ascii_case.h"
#include "text/code_page.h"
#include "text/utf8_check.h"

namespace feed {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

SettingsFileRead ReadSettingsFile(std::string_view name,
                                  std::string_view bytes) {
  SettingsFileRead read;
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    bytes.remove_prefix(kByteOrderMark.size());
  }
  // The program's own text is code page 936 (a request file's name, which
  // may be Chinese, among it).
  std::string converted;
  // Bytes that fail the UTF-8 check are taken as code page 936 already. Once converted, |bytes|
  // views |converted|, which must outlive the loop.
  if (IsValidUtf8(bytes)) {
    converted = Utf8ToGbk(Text(bytes)).str();
    bytes = converted;
  }
  int number = 0;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimSpacesAndTabs(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    auto refuse = [&](const std::string& reason) {
      read.error = std::string(name) + " line " + std::to_string(number) +
                   ": " + reason;
      return read;
    };
    // The first '=' splits the line, so a value may itself hold '=', as in u:a=b#c@h:1.
    size_t equals = line.find('=');
    std::string_view key = TrimSpacesAndTabs(line.substr(0, equals));
    if (equals == std::string_view::npos || key.empty()) {
      return refuse("not a \"key = value\" line");
    }
    if (!IsSettingName(key)) {
      return refuse("unknown key \"" + std::string(key) +
                    "\" (the keys are api-host, proxy, request and export)");
    }
    std::string_view value = TrimSpacesAndTabs(line.substr(equals + 1));
    // A value that is one lone quote is kept as it is. "" becomes empty, which SetSettingValue
    // then refuses with "needs a value".
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    std::string reason = SetSettingValue(read.values, key, value);
    if (!reason.empty()) return refuse(std::string(key) + " " + reason);
  }
  return read;
}

}  // namespace feed
