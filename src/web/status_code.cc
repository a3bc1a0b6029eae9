/*
 * Reads a three-digit HTTP status code, either from the start of a status text or after a status
 * line's first blank.
 */
#include "web/status_code.h"

#include "text/ascii_number.h"

namespace feed {

std::optional<int> LeadingStatus(std::string_view statusText) {
  // A fourth character must be a blank, so "4040 x" is refused while "404" passes.
  if (statusText.size() > 3 && statusText[3] != ' ') return std::nullopt;
  std::optional<int64_t> code = WholeDecimal(statusText.substr(0, 3), 3);
  // Anything shorter than three characters, such as "40", is refused here whatever the parse gave.
  if (!code || statusText.size() < 3) return std::nullopt;
  return static_cast<int>(*code);
}

std::optional<int> StatusLineCode(std::string_view statusLine) {
  size_t blank = statusLine.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  std::string_view digits = statusLine.substr(blank + 1, 3);
  if (digits.size() < 3) return std::nullopt;
  std::optional<int64_t> code = WholeDecimal(digits, 3);
  if (!code) return std::nullopt;
  return static_cast<int>(*code);
}

}  // namespace feed
