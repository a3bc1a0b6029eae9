#include "collector/json_closed.h"

#include <string>

namespace feed {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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
  while (p < last) {
    char c = *p++;
    switch (c) {
      case '"':
        // A string: only its closing quote and escapes matter. Bytes of
        // UTF-8 sequences are all 0x80 or above.
        while (true) {
          if (p >= last) return false;
          char s = *p++;
          if (s == '"') break;
          if (s == '\\') {
            if (p >= last) return false;
            ++p;
          }
        }
        break;
      case '{':
        owed.push_back('}');
        break;
      case '[':
        owed.push_back(']');
        break;
      case '}':
      case ']':
        if (owed.empty() || owed.back() != c) return false;
        owed.pop_back();
        // The first value closed: it must be the end.
        if (owed.empty()) return p == last;
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace feed
