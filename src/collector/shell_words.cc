/*
 * Cuts a copied curl command into words by bash's or cmd's quoting rules, expanding nothing.
 * SplitBashWords makes one pass, tracking the current word and the line number while it undoes
 * quotes and escapes. SplitCmdWords makes two passes: the first undoes cmd's carets and line joins
 * into a handed string, with each character's line in a parallel vector; the second cuts that
 * string by the C runtime's rules. On failure both return no words, only a reason and a line.
 */
#include "collector/shell_words.h"

#include <cstdint>

#include "text/ascii_number.h"

namespace feed {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Encodes a code point in one to four bytes; 0xE9, below 0x800, gives 0xC3 then 0xA9.
void AppendUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The escape of $'...' that starts at text[i] (the backslash); appends what
// it stands for and returns the index after it.
size_t AnsiCEscape(std::string_view text, size_t i, std::string& out) {
  if (i + 1 >= text.size()) {
    out += '\\';
    return i + 1;
  }
  char c = text[i + 1];
  size_t next = i + 2;
  switch (c) {
    case 'n': out += '\n'; return next;
    case 't': out += '\t'; return next;
    case 'r': out += '\r'; return next;
    case 'a': out += '\a'; return next;
    case 'b': out += '\b'; return next;
    case 'e':
    case 'E': out += '\x1B'; return next;
    case 'f': out += '\f'; return next;
    case 'v': out += '\v'; return next;
    case '\\':
    case '\'':
    case '"':
    case '?': out += c; return next;
    default: break;
  }
  // Octal reads up to three digits, counting c itself: \101 gives 65, and \1019 stops before the
  // 9. Values above 255 keep only their low byte.
  if (c >= '0' && c <= '7') {
    int value = 0;
    size_t end = i + 1;
    while (end < text.size() && end < i + 4 && text[end] >= '0' &&
           text[end] <= '7') {
      value = value * 8 + (text[end++] - '0');
    }
    out += static_cast<char>(value & 0xFF);
    return end;
  }
  int digits = c == 'x' ? 2 : c == 'u' ? 4 : c == 'U' ? 8 : 0;
  if (digits > 0) {
    uint32_t value = 0;
    size_t end = next;
    while (end < text.size() && end < next + digits &&
           HexDigitValue(text[end]) >= 0) {
      value = value * 16 + static_cast<uint32_t>(HexDigitValue(text[end++]));
    }
    if (end == next) {
      out += '\\';
      out += c;
      return next;
    }
    if (c == 'x') {
      out += static_cast<char>(value);
    } else if (value <= 0x10FFFF) {
      AppendUtf8(value, out);
    }
    return end;
  }
  out += '\\';
  out += c;
  return next;
}

}  // namespace

ShellWords SplitBashWords(std::string_view text) {
  ShellWords result;
  int line = 1;
  bool in_word = false;
  ShellWord word;
  // A word is opened only once, so pieces with no blank between them join; a'b'"c" is the single
  // word abc.
  auto start_word = [&] {
    if (!in_word) {
      in_word = true;
      word = ShellWord();
      word.line = line;
    }
  };
  // Words already cut are dropped, so a caller sees either every word or an error.
  auto fail = [&](std::string reason, int at) {
    result.words.clear();
    result.error = std::move(reason);
    result.errorLine = at;
    return result;
  };
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (IsBlank(c)) {
      if (in_word) result.words.push_back(std::move(word));
      in_word = false;
      if (c == '\n') ++line;
      ++i;
      continue;
    }
    // Only a '#' that would start a word begins a comment, so a#b stays text. The comment stops
    // before its line break so that the blank branch counts the line.
    if (c == '#' && !in_word) {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    // A backslash before LF or CRLF vanishes without ending the word. Before anything else it adds
    // the next character. A lone backslash at the end still opens a word but adds nothing.
    if (c == '\\') {
      if (i + 1 < text.size() && text[i + 1] == '\n') {
        ++line;
        i += 2;
      } else if (i + 2 < text.size() && text[i + 1] == '\r' &&
                 text[i + 2] == '\n') {
        ++line;
        i += 3;
      } else {
        start_word();
        if (i + 1 < text.size()) word.text += text[i + 1];
        i += 2;
      }
      continue;
    }
    // Operators reach this check only outside quotes; the quote branches consume them as text.
    if (std::string_view("|;&<>()`").find(c) != std::string_view::npos) {
      return fail(std::string("a shell operator ") + c +
                      " outside quotes: the file must hold one curl "
                      "command",
                  line);
    }
    start_word();
    if (c == '\'') {
      int opened = line;
      size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) {
        return fail("a quote ' is not closed", opened);
      }
      for (size_t k = i + 1; k < close; ++k) {
        if (text[k] == '\n') ++line;
      }
      word.text.append(text.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    if (c == '$' && i + 1 < text.size() && text[i + 1] == '\'') {
      int opened = line;
      i += 2;
      while (true) {
        if (i >= text.size()) return fail("a quote $' is not closed", opened);
        if (text[i] == '\'') break;
        if (text[i] == '\\') {
          i = AnsiCEscape(text, i, word.text);
          continue;
        }
        if (text[i] == '\n') ++line;
        word.text += text[i++];
      }
      ++i;
      continue;
    }
    if (c == '"') {
      int opened = line;
      ++i;
      while (true) {
        if (i >= text.size()) return fail("a quote \" is not closed", opened);
        char q = text[i];
        if (q == '"') break;
        if (q == '\\' && i + 1 < text.size()) {
          char n = text[i + 1];
          if (n == '\n') {
            ++line;
            i += 2;
            continue;
          }
          if (n == '\r' && i + 2 < text.size() && text[i + 2] == '\n') {
            ++line;
            i += 3;
            continue;
          }
          if (n == '$' || n == '`' || n == '"' || n == '\\') {
            word.text += n;
            i += 2;
            continue;
          }
        }
        if (q == '\n') ++line;
        word.text += q;
        ++i;
      }
      ++i;
      continue;
    }
    word.text += c;
    ++i;
  }
  if (in_word) result.words.push_back(std::move(word));
  return result;
}

ShellWords SplitCmdWords(std::string_view text) {
  ShellWords result;
  auto fail = [&](std::string reason, int at) {
    result.words.clear();
    result.error = std::move(reason);
    result.errorLine = at;
    return result;
  };
  // cmd's pass: what the program is handed, each character with its line.
  std::string handed;
  std::vector<int> lines;
  int line = 1;
  bool cmd_quote = false;
  bool ended = false;
  auto hand = [&](char c) {
    handed += c;
    lines.push_back(line);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (ended) {
      if (c == '\n') ++line;
      if (!IsBlank(c)) {
        return fail("text after the command's end (a line break without ^)",
                    line);
      }
      continue;
    }
    // A quote reached through ^ is handed on without toggling cmd_quote, because the caret branch
    // steps past it.
    if (c == '"') cmd_quote = !cmd_quote;
    if (c == '^' && !cmd_quote) {
      if (i + 1 >= text.size()) break;
      size_t after = i + 1;
      if (text[after] == '\r' && after + 1 < text.size() &&
          text[after + 1] == '\n') {
        ++after;
      }
      // For ^ then a line break, the break is dropped. If the next line itself begins with a line
      // break, that break is handed on as text.
      if (text[after] == '\n') {
        ++line;
        i = after;
        // The continued line's first character is taken literally: "^"
        // then two line breaks is a line break inside a word.
        if (i + 1 < text.size()) {
          size_t literal = i + 1;
          if (text[literal] == '\r' && literal + 1 < text.size() &&
              text[literal + 1] == '\n') {
            ++literal;
          }
          if (text[literal] == '\n') {
            hand('\n');
            ++line;
            i = literal;
          }
        }
        continue;
      }
      hand(text[after]);
      i = after;
      continue;
    }
    // An unescaped line break ends the command; from then on only blanks may follow, as checked at
    // the top of the loop.
    if (c == '\n') {
      if (cmd_quote) return fail("a quote \" is not closed", line);
      ended = true;
      ++line;
      continue;
    }
    hand(c);
  }
  // The C runtime's pass.
  bool in_word = false;
  bool quoted = false;
  int quote_line = 0;
  ShellWord word;
  for (size_t i = 0; i < handed.size();) {
    char c = handed[i];
    if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (in_word) result.words.push_back(std::move(word));
      in_word = false;
      ++i;
      continue;
    }
    if (!in_word) {
      in_word = true;
      word = ShellWord();
      word.line = lines[i];
    }
    if (c == '\\') {
      // Backslashes matter only before a quote. Three then " give one backslash and a literal
      // quote, while two give one backslash and let the quote toggle quoting.
      size_t run = 0;
      while (i + run < handed.size() && handed[i + run] == '\\') ++run;
      if (i + run < handed.size() && handed[i + run] == '"') {
        word.text.append(run / 2, '\\');
        i += run;
        if (run % 2 == 1) {
          word.text += '"';
          ++i;
        }
      } else {
        word.text.append(run, '\\');
        i += run;
      }
      continue;
    }
    if (c == '"') {
      if (quoted && i + 1 < handed.size() && handed[i + 1] == '"') {
        word.text += '"';
        i += 2;
        continue;
      }
      quoted = !quoted;
      quote_line = lines[i];
      ++i;
      continue;
    }
    word.text += c;
    ++i;
  }
  if (quoted) return fail("a quote \" is not closed", quote_line);
  if (in_word) result.words.push_back(std::move(word));
  return result;
}

// Either sign is enough: ^" anywhere, or ^ just before a line's LF or CRLF. A ^ on a last line
// with no line break after it is not looked at.
bool LooksLikeCmdForm(std::string_view text) {
  if (text.find("^\"") != std::string_view::npos) return true;
  for (size_t end = text.find('\n'); end != std::string_view::npos;
       end = text.find('\n', end + 1)) {
    size_t last = end;
    if (last > 0 && text[last - 1] == '\r') --last;
    if (last > 0 && text[last - 1] == '^') return true;
  }
  return false;
}

}  // namespace feed
