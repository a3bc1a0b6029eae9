#include "text/utf8_check.h"

#include <gtest/gtest.h>

#include <string>

namespace feed {
namespace {

TEST(Utf8CheckTest, TellsUtf8FromCodePage936) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"api-host = 10.0.0.1\r\n", true},
      {"\xE4\xBB\xA3\xE7\x90\x86", true},          // 代理 in UTF-8
      {"\xB4\xFA\xC0\xED", false},                  // 代理 in code page 936
      {"\xF0\x9F\x98\x80", true},                   // an emoji
      {"\xF4\x8F\xBF\xBF", true},                   // U+10FFFF
      {"\xF4\x90\x80\x80", false},                  // past U+10FFFF
      {"\xC0\xAF", false},                          // over-long "/"
      {"\xE0\x80\xAF", false},                      // over-long "/"
      {"\xED\xA0\x80", false},                      // a surrogate
      {"\xE4\xBB", false},                          // cut at the end
      {"\xE4\xBB" "a", false},                      // cut inside
      {"\x80", false},                              // a stray continuation
      {"\xFF", false},
      {std::string("a\0b", 3), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
  }
}

}  // namespace
}  // namespace feed
