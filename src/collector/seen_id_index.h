// The seen-id list's text with an index of its whole lines, so that telling
// whether an id has been seen does not search the text. The text is kept
// byte for byte as it was given and added to; the index refers into it by
// position, so a million ids cost their bytes plus a table of positions
// and no allocation each.
//
// Not thread-safe: the owner serialises calls.

#ifndef FEED_COLLECTOR_COLLECTOR_SEEN_ID_INDEX_H_
#define FEED_COLLECTOR_COLLECTOR_SEEN_ID_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace feed {

// The longest line the index holds; longer ones are no ids.
inline constexpr size_t kLongestSeenId = (size_t{1} << 24) - 1;

class SeenIdIndex {
 public:
  SeenIdIndex() = default;
  SeenIdIndex(const SeenIdIndex&) = delete;
  SeenIdIndex& operator=(const SeenIdIndex&) = delete;

  // Makes |text| the whole text and indexes its lines. A line ends at a
  // line feed, a carriage return before it is not part of the line, and
  // empty lines are left out; the last line needs no line break.
  void Rebuild(std::string text);

  // True when |id| equals one whole line.
  bool Contains(std::string_view id) const;

  // Appends |id| and "\r\n" to the text, with what the last line lacks of
  // "\r\n" in front when the text does not end with a line feed, and
  // indexes it. Returns what was
  // appended to the text.
  std::string_view Add(std::string_view id);

  // Removes every line equal to one of |ids| from the text (and the
  // index), line ends included. Reads and indexes the whole text again:
  // for the rare id that must be taken back.
  void Forget(const std::vector<std::string>& ids);

  const std::string& text() const { return text_; }
  size_t size() const { return size_; }

 private:
  // A line of text_: where it starts (the upper 40 bits) and how long it
  // is (the lower 24 bits), so that a slot takes 8 bytes; 0 marks a free
  // slot. Lines longer than 16 MB are no ids and are not indexed.
  using Slot = uint64_t;
  static constexpr int kLengthBits = 24;
  static constexpr Slot kLengthMask = (Slot{1} << kLengthBits) - 1;

  std::string_view LineOf(Slot slot) const {
    return std::string_view(text_.data() + (slot >> kLengthBits),
                            slot & kLengthMask);
  }
  // The slot where |id| is or would go.
  size_t Find(std::string_view id) const;
  // Puts the line at |offset| in the table, growing it first when it is
  // half full.
  void Insert(size_t offset, size_t length);
  void Grow(size_t capacity);

  std::string text_;
  // An open-addressing hash table of the lines (linear probing, a power of
  // two in size, never more than half full).
  std::vector<Slot> slots_;
  size_t size_ = 0;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_SEEN_ID_INDEX_H_
