// A command line as a shell would cut it into words, for the curl commands
// capture tools copy: the bash form and the cmd form that Windows tools
// copy. Nothing is expanded or run; only quoting and escapes are undone.
//
// Pure; any thread.

#ifndef FEED_COLLECTOR_COLLECTOR_SHELL_WORDS_H_
#define FEED_COLLECTOR_COLLECTOR_SHELL_WORDS_H_

#include <string>
#include <string_view>
#include <vector>

namespace feed {

struct ShellWord {
  std::string text;
  int line = 1;  // where the word starts, from 1
};

struct ShellWords {
  std::vector<ShellWord> words;
  // Empty when the text was cut; otherwise why not, one line without a
  // line break, at |errorLine|. It never repeats the text.
  std::string error;
  int errorLine = 0;
};

// Bash's rules: words separated by blanks and line breaks (a CR counts as
// a blank); '...' literal; "..." where a backslash escapes only $ ` " \ and
// a line break; $'...' with the C escapes (\n \t \r \a \b \e \f \v \\ \'
// \" \? \NNN octal, \xHH, \uHHHH and \UHHHHHHHH as UTF-8); outside quotes a
// backslash takes the next character literally, and a backslash before a
// line break joins the lines; "#" at the start of a word begins a comment.
// Refused: an unclosed quote, and an unquoted | ; & < > ( ) or `, which
// would make more than one command of it.
ShellWords SplitBashWords(std::string_view text);

// The cmd form: "^" takes the next character literally outside cmd's own
// quotes (so ^" is a quote handed on to the program), and "^" before a line
// break joins the lines, the first character of the next line taken
// literally; then the program's own C runtime cuts the words: blanks
// separate them outside quotes, " opens and closes quotes, "" inside
// quotes is one ", and backslashes are literal except before a ", where
// each pair gives one backslash and an odd one makes the " literal.
// Refused: an unclosed quote, and text on a line after the command ended.
ShellWords SplitCmdWords(std::string_view text);

// True when |text| is in the cmd form: it holds ^" or a line ending in ^.
bool LooksLikeCmdForm(std::string_view text);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_SHELL_WORDS_H_
