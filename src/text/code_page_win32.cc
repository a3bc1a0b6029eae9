// Code pages on the Windows service: kernel32's MultiByteToWideChar and
// WideCharToMultiByte. Every conversion asks the system twice with the same
// code page, flags and input: first for the size the result needs, then to
// convert into a zero-filled buffer of exactly that size. A size of 0 (an
// unsupported code page) gives the empty result.

#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>

#include "text/code_page.h"
#include "text/utf16_bytes.h"

namespace feed {
namespace {

// UTF-16 held in bytes is read and written in place: Windows is
// little-endian, and a string's buffer is aligned for any unit.
const wchar_t* Wide(std::string_view utf16) {
  return reinterpret_cast<const wchar_t*>(utf16.data());
}
wchar_t* Wide(std::string& utf16) { return reinterpret_cast<wchar_t*>(utf16.data()); }

// The system counts in int; no input of this program comes near the limit.
int Count(size_t size) { return static_cast<int>(std::min<size_t>(size, INT_MAX)); }

// |text| and its terminator (length -1) as UTF-16: the whole buffer.
std::string Decode(int codePage, const Text& text) {
  int units = ::MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
  if (units <= 0) return std::string();
  std::string out(2 * static_cast<size_t>(units), '\0');
  ::MultiByteToWideChar(codePage, 0, text.c_str(), -1, Wide(out), units);
  return out;
}

// Exactly |units| code units of |wide|, without a terminator.
std::string Encode(int codePage, DWORD flags, const wchar_t* wide, size_t units) {
  if (units == 0) return std::string();
  int size = ::WideCharToMultiByte(codePage, flags, wide, Count(units), nullptr,
                                   0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(codePage, flags, wide, Count(units), out.data(), size,
                        nullptr, nullptr);
  return out;
}

// The UTF-16 step of a conversion between two multi-byte forms. Kept per
// thread, so that once it has grown a conversion allocates only its result.
std::wstring& WideScratch() {
  thread_local std::wstring scratch;
  return scratch;
}

// |bytes| (|length| -1: up to and including the terminator) into the
// scratch buffer; the units before the first NUL unit.
std::wstring_view DecodeToScratch(int codePage, const char* bytes, int length) {
  int units = ::MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
  if (units <= 0) return std::wstring_view();
  std::wstring& wide = WideScratch();
  wide.assign(static_cast<size_t>(units), L'\0');
  ::MultiByteToWideChar(codePage, 0, bytes, length, wide.data(), units);
  std::wstring_view all(wide.data(), wide.size());
  return all.substr(0, all.find(L'\0'));
}

bool IsAsciiByte(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Whether the system's conversion of UTF-8 to code page 936 may be broken
// off before |at| and taken up again there with the same result: before an
// ASCII byte that follows three more. An ASCII byte never belongs to a
// longer sequence and ends any broken one, so what follows the cut begins
// on a whole character, and no character that could combine with its
// neighbour stands at it. The three before keep every sequence, whole or
// broken, clear of the end of what comes before: Wine's kernel32 lets a
// sequence whose length runs past the end of its input swallow the bytes up
// to there, which inside the whole text it would not.
bool IsConversionCut(std::string_view utf8, size_t at) {
  if (at < 3 || at >= utf8.size()) return false;
  return IsAsciiByte(utf8[at - 3]) && IsAsciiByte(utf8[at - 2]) &&
         IsAsciiByte(utf8[at - 1]) && IsAsciiByte(utf8[at]);
}

// Converts the stretch of |utf8| from |start| to |end| through the system
// and appends the result to |out|. A stretch that ends the text is given to
// the system with the text's terminator, as the whole text would be.
void AppendConverted(std::string_view utf8, size_t start, size_t end,
                     std::string& out) {
  int length = end == utf8.size() ? -1 : Count(end - start);
  std::wstring_view wide =
      DecodeToScratch(kCodePageUtf8, utf8.data() + start, length);
  out += Encode(kCodePageGbk, 0, wide.data(), wide.size());
}

}  // namespace

Text Utf8ToGbk(const Text& text) {
  // ASCII is the same in both. A reply is mostly ASCII (its JSON) around
  // short stretches that are not (names, captions): those alone go through
  // the system, each with some ASCII around it from cut to cut, and the
  // rest is copied, which costs a long reply a small part of converting
  // all of it.
  std::string_view utf8 = text.view();
  std::string out;
  out.reserve(utf8.size());
  size_t done = 0;  // a cut, or the start; everything before it is in |out|
  while (done < utf8.size()) {
    size_t other = done;
    while (other < utf8.size() && IsAsciiByte(utf8[other])) ++other;
    if (other == utf8.size()) {
      out.append(utf8.substr(done));
      break;
    }
    size_t start =
        other > done + 1 && IsConversionCut(utf8, other - 1) ? other - 1 : done;
    out.append(utf8.substr(done, start - done));
    size_t end = other + 1;
    while (end < utf8.size() && !IsConversionCut(utf8, end)) ++end;
    AppendConverted(utf8, start, end, out);
    done = end;
  }
  return Text(std::move(out));
}

Bytes MultiByteToUtf16(const Text& text, int codePage) {
  return Bytes(Decode(codePage, text));
}

Text Utf16ToMultiByte(const Bytes& data, int codePage) {
  return Text(Encode(codePage, 0, Wide(data.view()), UnitsBeforeNul(data.view())));
}

Bytes GbkToUtf16(const Text& text, bool omitTerminator) {
  if (text.empty()) return Bytes();
  std::string utf16 = Decode(kCodePageGbk, text);
  if (omitTerminator && utf16.size() >= 2) utf16.resize(utf16.size() - 2);
  return Bytes(std::move(utf16));
}

Text Utf16ToGbk(const Bytes& data) {
  return Text(Encode(kCodePageGbk, WC_COMPOSITECHECK, Wide(data.view()),
                     UnitsBeforeNul(data.view())));
}

std::string GbkToUtf8(const Text& text) {
  std::wstring_view wide = DecodeToScratch(kCodePageGbk, text.c_str(), -1);
  return Encode(kCodePageUtf8, 0, wide.data(), wide.size());
}

Text Utf8ViewToGbk(std::string_view utf8) {
  if (utf8.empty()) return Text();
  std::wstring_view wide =
      DecodeToScratch(kCodePageUtf8, utf8.data(), Count(utf8.size()));
  return Text(Encode(kCodePageGbk, 0, wide.data(), wide.size()));
}

}  // namespace feed
