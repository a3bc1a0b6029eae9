// Letter case of the ASCII letters in protocol text (header names, URL
// schemes, proxy lists): only A to Z change; every other byte or code unit,
// those of multi-byte characters included, stays as it is.
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_TEXT_ASCII_CASE_H_
#define FEED_COLLECTOR_TEXT_ASCII_CASE_H_

#include <string>
#include <string_view>

namespace feed {

inline char16_t LowerAscii(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

inline std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_ASCII_CASE_H_
