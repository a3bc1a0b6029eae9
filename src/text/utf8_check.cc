/*
 * Walks |bytes| one sequence at a time. An ASCII byte moves on by one. A lead byte sets how long
 * its sequence is and which range its second byte may take. Any byte that breaks these rules
 * returns false at once.
 */
#include "text/utf8_check.h"

namespace feed {

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    int length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // The second byte's range rules out over-long forms, surrogates and
    // code points past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // This is checked before any continuation byte is read, so a sequence cut at the end is never
    // read past |bytes|. For example, E4 BB at i = 0 leaves 2 bytes where 3 are needed.
    if (bytes.size() - i < static_cast<size_t>(length)) return false;
    for (int k = 1; k < length; ++k) {
      unsigned char c = static_cast<unsigned char>(bytes[i + k]);
      if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

}  // namespace feed
