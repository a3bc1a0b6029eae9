#include "text/split_stream.h"

#include "text/text_scan.h"

namespace feed {

SplitStream::SplitStream(std::string_view separator) : separator_(separator) {}

void SplitStream::Append(std::string_view bytes) {
  // What was handed out goes once it is the larger part, so that each byte
  // is moved a bounded number of times however the text is cut.
  if (start_ > 0 && start_ >= bytes_.size() - start_) {
    bytes_.erase(0, start_);
    search_from_ -= start_;
    start_ = 0;
  }
  bytes_.append(bytes);
}

bool SplitStream::Next(Text* piece) {
  size_t hit = scan::FindAtCharacterStart(bytes_, separator_, search_from_,
                                          /*fold=*/false);
  if (hit == std::string::npos) {
    search_from_ = ResumePoint();
    return false;
  }
  size_t after = hit + separator_.size();
  if (after >= bytes_.size()) {
    // Perhaps the text's end: then this separator closes the last element
    // and no empty one follows it. Only the next byte tells.
    search_from_ = hit;
    return false;
  }
  *piece = Text(std::string_view(bytes_).substr(start_, hit - start_));
  start_ = search_from_ = after;
  return true;
}

bool SplitStream::NextAtEnd(Text* piece) {
  if (start_ >= bytes_.size()) return false;
  size_t hit = scan::FindAtCharacterStart(bytes_, separator_, search_from_,
                                          /*fold=*/false);
  size_t end = hit == std::string::npos ? bytes_.size() : hit;
  *piece = Text(std::string_view(bytes_).substr(start_, end - start_));
  start_ = search_from_ =
      hit == std::string::npos ? bytes_.size() : hit + separator_.size();
  return true;
}

// Every byte below 0x80 ends a character (it is one, or the second byte of
// one), so the byte after it starts one. The last such place from which a
// separator could still run past the bytes so far is where the search goes
// on: a separator beginning earlier would lie wholly in the bytes so far and
// would have been found.
size_t SplitStream::ResumePoint() const {
  if (bytes_.size() < separator_.size()) return search_from_;
  size_t latest = bytes_.size() - separator_.size();  // last start seen whole
  for (size_t q = latest + 1; q > search_from_; --q) {
    if (!scan::IsLeadByte(static_cast<unsigned char>(bytes_[q - 1])))
      return q;
  }
  return search_from_;
}

}  // namespace feed
