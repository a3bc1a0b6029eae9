// The seen-id list's text with an index of its whole lines, so that telling
// whether an id has been seen does not search the text. The text is kept
// byte for byte as it was given and added to; the index refers into it by
// position, so ten million ids cost their bytes plus about 9 bytes each
// (a 4-byte position and a 1-byte tag per slot of a table kept between 60
// and 80 % full), and no allocation each.
//
// Not thread-safe: the owner serialises calls.

#ifndef FEED_COLLECTOR_COLLECTOR_SEEN_ID_INDEX_H_
#define FEED_COLLECTOR_COLLECTOR_SEEN_ID_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace feed {

// The longest line the index holds; longer ones are no ids.
inline constexpr size_t kLongestSeenId = (size_t{1} << 24) - 1;

class SeenIdIndex {
 public:
  SeenIdIndex() = default;
  SeenIdIndex(const SeenIdIndex&) = delete;
  SeenIdIndex& operator=(const SeenIdIndex&) = delete;

  // Makes |text| the whole text (taken over, never copied) and indexes its
  // lines in one pass, the table sized once from the count of line feeds.
  // A line ends at a line feed, a carriage return before it is not part of
  // the line, and empty lines are left out; the last line needs no line
  // break.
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
  // The table: buckets of 12 slots, each one cache line, so that a lookup
  // mostly reads one line of memory. A slot holds where a line of text_
  // starts and a tag: a byte of the line's hash with the top bit set; a
  // zero tag marks a free slot. Text is compared only where the tag
  // agrees. Slots fill in order and are never emptied one by one, so the
  // first free slot ends a search.
  static constexpr size_t kSlotsPerBucket = 12;
  struct alignas(64) Bucket {
    uint8_t tags[kSlotsPerBucket];
    uint32_t starts[kSlotsPerBucket];
  };
  static_assert(sizeof(Bucket) == 64);
  // Where a search ends: the slot that holds the line, or the free one
  // where it would go.
  struct Slot {
    size_t bucket;
    size_t index;
  };
  // The first bucket to look in for a line whose hash is |hash|, from the
  // hash scaled to the table (so any size works), and the line's tag.
  size_t BucketOf(uint32_t hash) const {
    return static_cast<size_t>((uint64_t{hash} * buckets_.size()) >> 32);
  }
  static uint8_t TagOf(uint32_t hash) {
    return static_cast<uint8_t>(0x80 | (hash & 0x7F));
  }
  // Whether the line starting at |start| is |id|.
  bool LineIs(size_t start, std::string_view id) const;
  // The line that starts at |start|.
  std::string_view LineAt(size_t start) const;
  Slot Find(std::string_view id, uint32_t hash) const;
  bool Taken(Slot slot) const {
    return buckets_[slot.bucket].tags[slot.index] != 0;
  }
  // Indexes the line |text_[start, start + length)| unless it is there.
  void Insert(size_t start, size_t length, uint32_t hash);
  // The same for a line known by where it starts; its text is read only
  // to tell it from a line of the same tag.
  void InsertAt(uint32_t start, uint32_t hash);
  // Makes a table of |slots| slots at least and indexes every line of
  // text_ in it again.
  void IndexText(size_t slots);

  std::string text_;
  // Open addressing, bucket after bucket.
  std::vector<Bucket> buckets_;
  // Lines that start past what 4 bytes can point at (a text beyond 4 GB).
  std::unordered_set<std::string> far_lines_;
  size_t size_ = 0;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_SEEN_ID_INDEX_H_
