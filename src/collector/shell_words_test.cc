/*
 * Tests the two splitters that turn a copied curl command into words, each tagged with the line it
 * starts on. SplitBashWords follows bash quoting and SplitCmdWords follows the cmd caret form,
 * while LooksLikeCmdForm tells the two forms apart. Show flattens a split into one string so a
 * whole case compares at once. Each table pairs an input with its expected words, or with the
 * refusal text and line.
 */
#include "collector/shell_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace feed {
namespace {

// The words joined by "|", each with its line: "curl@1|-H@2".
std::string Show(const ShellWords& split) {
  std::string shown;
  // A word carries the line it begins on, so "multi\nline" stays @1 while the x after it is @2.
  for (const ShellWord& word : split.words) {
    if (!shown.empty()) shown += '|';
    shown += word.text + "@" + std::to_string(word.line);
  }
  return shown;
}

TEST(ShellWordsTest, BashForm) {
  struct Case {
    const char* text;
    const char* words;
  } cases[] = {
      {"curl http://h/", "curl@1|http://h/@1"},
      {"  curl\t'a b'  \"c d\"\r\n", "curl@1|a b@1|c d@1"},
      {"curl 'it'\\''s'", "curl@1|it's@1"},
      {"curl \"a\\\"b\\\\c\\$d\\x\"", "curl@1|a\"b\\c$d\\x@1"},
      {"curl $'a\\nb\\tc\\x41\\101\\u4e2d\\'\\\\'", "curl@1|a\nb\tcAA\xE4\xB8\xAD'\\@1"},
      {"curl $'\\r\\n'", "curl@1|\r\n@1"},
      {"curl a\\ b \\$x", "curl@1|a b@1|$x@1"},
      {"curl 'http://h/' \\\n  -H 'A: 1' \\\r\n  -H 'B: 2'",
       "curl@1|http://h/@1|-H@2|A: 1@2|-H@3|B: 2@3"},
      {"curl \"multi\nline\" x", "curl@1|multi\nline@1|x@2"},
      {"curl 'a'\"b\"c$'d'", "curl@1|abcd@1"},
      {"curl '' x", "curl@1|@1|x@1"},
      {"# copied\ncurl x # note\n", "curl@2|x@2"},
      {"curl a#b", "curl@1|a#b@1"},
      {"curl 'a;b|c&d'", "curl@1|a;b|c&d@1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case must split without error before its words are compared.
    ShellWords split = SplitBashWords(c.text);
    EXPECT_EQ(split.error, "");
    EXPECT_EQ(Show(split), c.words);
    // Every bash-form case must be told apart from the cmd form, so choosing a splitter by
    // LooksLikeCmdForm picks SplitBashWords for all of them.
    EXPECT_FALSE(LooksLikeCmdForm(c.text));
  }
}

TEST(ShellWordsTest, CmdForm) {
  struct Case {
    const char* text;
    const char* words;
  } cases[] = {
      // As a browser's "copy as cURL (cmd)" writes it.
      {"curl ^\"https://h/p?a=1^&b=2^\" ^\n  -H ^\"accept: */*^\" ^\n"
       "  --data-raw ^\"^{^\\^\"k^\\^\":1^}^\"",
       "curl@1|https://h/p?a=1&b=2@1|-H@2|accept: */*@2|--data-raw@3|"
       "{\"k\":1}@3"},
      {"curl ^\"a^\" ^\r\n  -d ^\"x^\"\r\n", "curl@1|a@1|-d@2|x@2"},
      // A line break inside a value: caret, line break, line break.
      {"curl -d ^\"a^\n\nb^\" x", "curl@1|-d@1|a\nb@1|x@3"},
      {"curl \"a b\" c\\\"d \"e\"\"f\"", "curl@1|a b@1|c\"d@1|e\"f@1"},
      {"curl \"a^b\" ^%x", "curl@1|a^b@1|%x@1"},
      {"curl a\\\\\\\"b a\\\\b", "curl@1|a\\\"b@1|a\\\\b@1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ShellWords split = SplitCmdWords(c.text);
    EXPECT_EQ(split.error, "");
    EXPECT_EQ(Show(split), c.words);
  }
  // A caret before a line break, whether "\n" or "\r\n", or a caret before a quote, marks the cmd
  // form.
  EXPECT_TRUE(LooksLikeCmdForm("curl a ^\r\n b"));
  EXPECT_TRUE(LooksLikeCmdForm("curl ^\"a^\""));
}

TEST(ShellWordsTest, RefusalsSayTheLine) {
  struct Case {
    bool cmd;
    const char* text;
    const char* error;
    int line;
  } errors[] = {
      {false, "curl \\\n 'abc", "a quote ' is not closed", 2},
      {false, "curl \"abc", "a quote \" is not closed", 1},
      {false, "curl $'abc", "a quote $' is not closed", 1},
      {false, "curl x \\\n | sh",
       "a shell operator | outside quotes: the file must hold one curl "
       "command",
       2},
      {false, "curl x; rm y",
       "a shell operator ; outside quotes: the file must hold one curl "
       "command",
       1},
      {false, "curl http://h/?a=1&b=2",
       "a shell operator & outside quotes: the file must hold one curl "
       "command",
       1},
      {true, "curl ^\"a^\"\ncurl b",
       "text after the command's end (a line break without ^)", 2},
      {true, "curl ^\n \"abc", "a quote \" is not closed", 2},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.text);
    // The cmd flag picks the splitter, so one table holds refusals from both forms.
    ShellWords split = e.cmd ? SplitCmdWords(e.text) : SplitBashWords(e.text);
    EXPECT_EQ(split.error, e.error);
    EXPECT_EQ(split.errorLine, e.line);
    // A refused split returns no partial words.
    EXPECT_TRUE(split.words.empty());
  }
}

}  // namespace
}  // namespace feed
