/*
 * Parses unsigned ASCII numbers: whole-text decimal, and four hex digits at an offset. DecimalUpTo
 * builds on WholeDecimal.
 */
#include "text/ascii_number.h"

namespace feed {

std::optional<int64_t> WholeDecimal(std::string_view text, size_t maxDigits) {
  // Eighteen digits cap the value at 999999999999999999, so value * 10 + 9 cannot overflow
  // int64_t.
  if (text.empty() || text.size() > maxDigits || text.size() > 18) {
    return std::nullopt;
  }
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<int> DecimalUpTo(std::string_view text, int largest) {
  // Rejects "01" but keeps "0".
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  // One digit more than |largest| has can only be larger.
  std::optional<int64_t> value = WholeDecimal(text, 10);
  if (!value || *value > largest) return std::nullopt;
  return static_cast<int>(*value);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<uint16_t> HexUnit(std::string_view text, size_t at) {
  // Checking at against the size first keeps size - at from wrapping around below zero.
  if (at > text.size() || text.size() - at < 4) return std::nullopt;
  uint16_t unit = 0;
  for (char c : text.substr(at, 4)) {
    int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    // "4e2D" accumulates as 0x4, 0x4E, 0x4E2, 0x4E2D.
    unit = static_cast<uint16_t>(unit << 4 | digit);
  }
  return unit;
}

}  // namespace feed
