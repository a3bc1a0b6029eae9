// Numbers written in ASCII digits inside protocol text, settings and
// command lines: decimal and hexadecimal, without sign. Full-width digits
// are the text operations' (text_primitives.h).
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_TEXT_ASCII_NUMBER_H_
#define FEED_COLLECTOR_TEXT_ASCII_NUMBER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace feed {

// The decimal number that is the whole of |text|: one to |maxDigits|
// digits (at most 18), leading zeros allowed; nullopt otherwise.
std::optional<int64_t> WholeDecimal(std::string_view text, size_t maxDigits);

// The decimal number that is the whole of |text|, without a leading zero
// (unless it is "0") and at most |largest|; nullopt otherwise.
std::optional<int> DecimalUpTo(std::string_view text, int largest);

// The value of the hex digit |c| (either case); -1 when it is none.
int HexDigitValue(char c);

// The four hex digits at |at| of |text| as one number; nullopt when there
// are not four there.
std::optional<uint16_t> HexUnit(std::string_view text, size_t at);

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_ASCII_NUMBER_H_
