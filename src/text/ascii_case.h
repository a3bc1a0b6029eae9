// ASCII rules of protocol text (header names and values, URL schemes,
// proxy lists): the letter case, where only A to Z change and every other
// byte or code unit, those of multi-byte characters included, stays as it
// is; and the spaces and tabs around a value.
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_TEXT_ASCII_CASE_H_
#define FEED_COLLECTOR_TEXT_ASCII_CASE_H_

#include <string>
#include <string_view>

namespace feed {

inline char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char16_t LowerAscii(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

inline std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// |text| without the spaces and tabs at either end.
inline std::string_view TrimSpacesAndTabs(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_ASCII_CASE_H_
