// SplitText over a text that arrives in parts: pieces are handed out as soon
// as the bytes so far settle them, so that a caller can start on the first
// pieces of a long text before the rest of it is in.

#ifndef FEED_COLLECTOR_TEXT_SPLIT_STREAM_H_
#define FEED_COLLECTOR_TEXT_SPLIT_STREAM_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "text/text_primitives.h"

namespace feed {

// Taken together, the pieces handed out by Next and then by NextAtEnd are
// exactly the elements of SplitText(all the bytes appended, separator), in
// their order. Not safe for concurrent use.
class SplitStream {
 public:
  // |separator| must not be empty.
  explicit SplitStream(std::string_view separator);

  // The next bytes of the text; they hold no zero byte.
  void Append(std::string_view bytes);

  // The next element, once no later byte can change it or take it away:
  // its separator has arrived and at least one byte after it (a separator
  // that ends the text ends no element of its own). False when the bytes so
  // far settle no further element.
  bool Next(Text* piece);

  // After the last Append: the next of the elements that are left, the one
  // after the last separator included. False when none is left.
  bool NextAtEnd(Text* piece);

 private:
  // Where the next separator may begin: a character start at or before the
  // earliest place a later byte could complete one.
  size_t ResumePoint() const;

  const std::string separator_;
  std::string bytes_;       // what arrived, less what was handed out long ago
  size_t start_ = 0;        // where the next element begins in bytes_
  size_t search_from_ = 0;  // a character start at or after start_ with no
                            // separator beginning between the two
};

}  // namespace feed

#endif  // FEED_COLLECTOR_TEXT_SPLIT_STREAM_H_
