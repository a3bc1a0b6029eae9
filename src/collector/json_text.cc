/*
 * Moves text between JSON strings and well-formed UTF-8. JsonStringAt finds where a string ends by
 * a byte scan for an unescaped quote; JsonValueTextAt uses it for a string value or cuts out a
 * bare token, and passes either to DecodeJsonString, which checks raw UTF-8 with SequenceAt and
 * writes escapes through AppendCodePoint. AppendJsonString goes the other way, escaping only what
 * JSON requires.
 */
#include "collector/json_text.h"

#include <cstdint>
#include <optional>

#include "text/ascii_number.h"

namespace feed {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The length of the well-formed UTF-8 sequence at |i| (shortest form, no
// surrogate, at most U+10FFFF); 0 when there is none.
size_t SequenceAt(std::string_view text, size_t i) {
  auto byte = [&](size_t at) {
    return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u;
  };
  unsigned lead = byte(i);
  auto trail = [&](size_t at, unsigned low, unsigned high) {
    unsigned b = byte(at);
    return b >= low && b <= high;
  };
  if (lead < 0x80) return 1;
  // Leads C0 and C1 could only begin overlong forms; below, E0 and F0 raise the first trail byte's
  // floor for the same reason, ED lowers its ceiling to shut out surrogates, and F4 keeps the
  // value within U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return trail(i + 1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return trail(i + 1, low, high) && trail(i + 2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return trail(i + 1, low, high) && trail(i + 2, 0x80, 0xBF) &&
                   trail(i + 3, 0x80, 0xBF)
               ? 4
               : 0;
  }
  return 0;
}

// It is never given a surrogate or a value above U+10FFFF, so four lengths suffice; U+4E2D gives
// E4 B8 AD.
void AppendCodePoint(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}


}  // namespace

// None of the mapped characters is a zero byte, so 0 can stand for no escape, as the caller's
// if-initialiser relies on.
char JsonShortEscape(char letter) {
  switch (letter) {
    case '"':
    case '\\':
    case '/':
      return letter;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return 0;
  }
}


RawJsonString JsonStringAt(std::string_view text, size_t start) {
  RawJsonString string;
  if (start >= text.size()) return string;
  size_t i = start;
  // Multi-byte characters of UTF-8 hold no ASCII byte: a byte scan finds
  // the quote.
  while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
  // A backslash skips the byte after it, which can push i past the end: in "ab\" i goes from 2 to
  // 4 on three bytes, so the string counts as unclosed and min clamps its extent.
  string.closed = i < text.size();
  string.raw = text.substr(start, std::min(i, text.size()) - start);
  return string;
}

std::string JsonValueTextAt(std::string_view text, size_t start) {
  size_t i = start;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i >= text.size()) return std::string();
  if (text[i] == '"') {
    RawJsonString string = JsonStringAt(text, i + 1);
    // A string the text cuts off is decoded as cut, so an escape broken by the end is dropped.
    return DecodeJsonString(string.raw, !string.closed);
  }
  size_t end = i;
  while (end < text.size() && text[end] != ',' && text[end] != '}' &&
         text[end] != ']' && !IsBlank(text[end])) {
    ++end;
  }
  return DecodeJsonString(text.substr(i, end - i), false);
}

std::string DecodeJsonString(std::string_view raw, bool cut) {
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    // The common case: a run of plain ASCII.
    size_t plain = i;
    while (plain < raw.size() && raw[plain] != '\\' &&
           static_cast<unsigned char>(raw[plain]) < 0x80) {
      ++plain;
    }
    text.append(raw, i, plain - i);
    i = plain;
    if (i >= raw.size()) break;
    if (raw[i] != '\\') {
      // A byte that begins no well-formed sequence is replaced alone and the scan resumes at the
      // next byte, so "a\xE4\xB8" gives two U+FFFD.
      size_t length = SequenceAt(raw, i);
      if (length == 0) {
        text += kReplacement;
        ++i;
      } else {
        text.append(raw, i, length);
        i += length;
      }
      continue;
    }
    if (i + 1 >= raw.size()) {  // nothing after the backslash
      if (!cut) text += '\\';
      break;
    }
    char letter = raw[i + 1];
    if (char simple = JsonShortEscape(letter)) {
      text += simple;
      i += 2;
      continue;
    }
    if (letter != 'u') {
      // Kept as it stands; the letter is copied by the next round.
      text += '\\';
      ++i;
      continue;
    }
    std::optional<uint32_t> unit = HexUnit(raw, i + 2);
    if (!unit) {
      bool cutByTheEnd = raw.size() - (i + 2) < 4 &&
                         raw.find_first_not_of("0123456789abcdefABCDEF",
                                               i + 2) == std::string_view::npos;
      if (cut && cutByTheEnd) break;
      text += '\\';
      ++i;
      continue;
    }
    i += 6;
    if (*unit < 0xD800 || *unit > 0xDFFF) {
      AppendCodePoint(text, *unit);
      continue;
    }
    // A high surrogate takes the low one that follows it.
    if (*unit <= 0xDBFF && i + 1 < raw.size() && raw[i] == '\\' &&
        raw[i + 1] == 'u') {
      std::optional<uint32_t> low = HexUnit(raw, i + 2);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        AppendCodePoint(text, 0x10000 + ((*unit - 0xD800) << 10) +
                                  (*low - 0xDC00));
        i += 6;
        continue;
      }
    }
    text += kReplacement;
  }
  return text;
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  // Bytes 0x7F and above are copied unchecked, so the output is valid UTF-8 only when |utf8| is.
  while (i < utf8.size()) {
    size_t plain = i;
    while (plain < utf8.size() && utf8[plain] != '"' && utf8[plain] != '\\' &&
           static_cast<unsigned char>(utf8[plain]) >= 0x20) {
      ++plain;
    }
    out.append(utf8, i, plain - i);
    i = plain;
    if (i >= utf8.size()) break;
    char c = utf8[i++];
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        unsigned code = static_cast<unsigned char>(c);
        out += "\\u00";
        out += kHex[code >> 4];
        out += kHex[code & 0xF];
      }
    }
  }
  out += '"';
}

}  // namespace feed
