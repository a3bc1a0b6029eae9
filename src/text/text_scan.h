// Byte-level scanning of code page 936 text: where a character starts and
// ends, the longest start of a text that fits a number of bytes, and the
// search the text operations are made of.
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_TEXT_TEXT_SCAN_H_
#define FEED_COLLECTOR_TEXT_TEXT_SCAN_H_

#include <cstddef>
#include <string_view>

namespace feed::scan {

// A byte of 0x80 or above starts a double-byte character.
inline bool IsLeadByte(unsigned char c) { return c >= 0x80; }

// How many bytes the character at |at| of |text| takes: two for a lead
// byte that has a byte after it, one otherwise (a lead byte alone at the
// end is a character of its own).
inline size_t CharacterLength(std::string_view text, size_t at) {
  return IsLeadByte(static_cast<unsigned char>(text[at])) &&
                 at + 1 < text.size()
             ? 2
             : 1;
}

// The length of the longest start of |text| that ends at a character's end
// and has at most |bytes| bytes.
size_t LongestStartWithin(std::string_view text, size_t bytes);

// "…" in code page 936: what a text cut short ends with.
inline constexpr std::string_view kEllipsis = "\xA1\xAD";

// Offset of the first occurrence of the non-empty |needle| in |hay| at or
// after |from| that begins on a character start, the characters being
// counted from |from|; npos when there is none. With |fold| the ASCII letters
// of both sides are compared without regard to case, byte by byte.
size_t FindAtCharacterStart(std::string_view hay, std::string_view needle,
                            size_t from, bool fold);

}  // namespace feed::scan

#endif  // FEED_COLLECTOR_TEXT_TEXT_SCAN_H_
