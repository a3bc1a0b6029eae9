#include "collector/json_closed.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace feed {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The walk runs over every reply, so the bytes that do not matter are
// passed over eight at a time: a word's bytes equal to |c| show as the
// high bit of their byte in ZeroBytes(word ^ Spread(c)), and the lowest
// such bit is exact (bits above it may be false).
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;
constexpr uint64_t Spread(uint8_t c) { return kOnes * c; }
constexpr uint64_t ZeroBytes(uint64_t word) {
  return (word - kOnes) & ~word & kHighs;
}

// Inside a string: '"' and '\'.
struct InString {
  static uint64_t Marks(uint64_t word) {
    return ZeroBytes(word ^ Spread('"')) | ZeroBytes(word ^ Spread('\\'));
  }
  static bool Mark(char c) { return c == '"' || c == '\\'; }
};

// Outside strings: '"', '{', '}', '[' and ']' ('[' and ']' are '{' and '}'
// without the 0x20 bit).
struct Outside {
  static uint64_t Marks(uint64_t word) {
    uint64_t folded = word | Spread(0x20);
    return ZeroBytes(word ^ Spread('"')) | ZeroBytes(folded ^ Spread('{')) |
           ZeroBytes(folded ^ Spread('}'));
  }
  static bool Mark(char c) {
    return c == '"' || c == '{' || c == '}' || c == '[' || c == ']';
  }
};

// The first byte at or after |p| that |Set| marks, or |last|.
template <typename Set>
const char* NextMark(const char* p, const char* last) {
  if constexpr (std::endian::native == std::endian::little) {
    while (last - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, sizeof(word));
      uint64_t marks = Set::Marks(word);
      if (marks != 0) return p + std::countr_zero(marks) / 8;
      p += 8;
    }
  }
  while (p < last && !Set::Mark(*p)) ++p;
  return p;
}

}  // namespace

bool JsonClosed(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && Blank(text[begin])) ++begin;
  while (end > begin && Blank(text[end - 1])) --end;
  if (begin == end || (text[begin] != '{' && text[begin] != '[')) return false;

  // The closers still owed, innermost last.
  std::string owed;
  const char* p = text.data() + begin;
  const char* const last = text.data() + end;
  while (true) {
    p = NextMark<Outside>(p, last);
    if (p == last) return false;
    char c = *p++;
    if (c == '"') {
      // A string: a backslash escapes the byte after it. Bytes of UTF-8
      // sequences are all 0x80 or above.
      while (true) {
        p = NextMark<InString>(p, last);
        if (p >= last) return false;
        if (*p++ == '"') break;
        ++p;  // the escaped byte
      }
    } else if (c == '{' || c == '[') {
      owed.push_back(c == '{' ? '}' : ']');
    } else {
      if (owed.empty() || owed.back() != c) return false;
      owed.pop_back();
      // The first value closed: it must be the end.
      if (owed.empty()) return p == last;
    }
  }
}

}  // namespace feed
