#include "collector/seen_id_index.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "text/large_blocks.h"

namespace feed {
namespace {

constexpr size_t kSmallestTable = 64;
// A table is made 60 % full (with room for a third more ids before it
// grows) and grows at 80 %: the tags keep a long probe cheap.
size_t TableFor(size_t lines) {
  return std::max(kSmallestTable, lines + lines / 2 + lines / 6);
}
bool TooFull(size_t entries, size_t slots) { return entries * 5 > slots * 4; }

// How many buckets (of 64 bytes) the lines are sorted into at once before
// they go into the table: 64 KB of table, which stays in the cache.
constexpr size_t kBucketsPerPart = 1024;

uint64_t Load(const char* bytes, size_t count) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, count);
  return word;
}

// A hash of 8 bytes at a time with a strong finish (ids are mostly digits
// that differ in their last places), folded to 32 bits.
uint32_t HashOf(std::string_view id) {
  uint64_t hash = id.size() * 0x9E3779B97F4A7C15ull;
  const char* bytes = id.data();
  size_t left = id.size();
  for (; left >= 8; bytes += 8, left -= 8) {
    hash = (hash ^ Load(bytes, 8)) * 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
  }
  if (left > 0) {
    hash = (hash ^ Load(bytes, left)) * 0x94D049BB133111EBull;
    hash ^= hash >> 29;
  }
  hash ^= hash >> 30;
  hash *= 0xBF58476D1CE4E5B9ull;
  hash ^= hash >> 27;
  hash *= 0x94D049BB133111EBull;
  hash ^= hash >> 31;
  return static_cast<uint32_t>(hash >> 32);
}

// |vector| emptied, with room for |count| elements in large pages.
template <typename T>
void MakeRoom(std::vector<T>& vector, size_t count) {
  std::vector<T>().swap(vector);
  vector.reserve(count);
  PreferLargePages(vector.data(), count * sizeof(T));
}

}  // namespace

void SeenIdIndex::Rebuild(std::string text) {
  text_ = std::move(text);
  IndexText(0);
}

std::string_view SeenIdIndex::LineAt(size_t start) const {
  size_t end = text_.find('\n', start);
  if (end == std::string::npos) end = text_.size();
  size_t length = end - start;
  if (length > 0 && text_[start + length - 1] == '\r') --length;
  return std::string_view(text_.data() + start, length);
}

bool SeenIdIndex::LineIs(size_t start, std::string_view id) const {
  if (text_.size() - start < id.size() ||
      std::memcmp(text_.data() + start, id.data(), id.size()) != 0) {
    return false;
  }
  // The line must end right behind: a line feed or the end (a line never
  // ends in the carriage return before either), or a carriage return
  // before either.
  const size_t after = start + id.size();
  const size_t size = text_.size();
  if (after == size || text_[after] == '\n') return id.back() != '\r';
  return text_[after] == '\r' && (after + 1 == size || text_[after + 1] == '\n');
}

SeenIdIndex::Slot SeenIdIndex::Find(std::string_view id, uint32_t hash) const {
  const uint8_t tag = TagOf(hash);
  // The table is never full (TooFull), so a free slot ends every search.
  for (size_t bucket = BucketOf(hash);;) {
    const Bucket& slots = buckets_[bucket];
    for (size_t i = 0; i < kSlotsPerBucket; ++i) {
      if (slots.tags[i] == 0 ||
          (slots.tags[i] == tag && LineIs(slots.starts[i], id))) {
        return Slot{bucket, i};
      }
    }
    if (++bucket == buckets_.size()) bucket = 0;
  }
}

bool SeenIdIndex::Contains(std::string_view id) const {
  if (id.empty() || buckets_.empty()) return false;
  if (Taken(Find(id, HashOf(id)))) return true;
  return !far_lines_.empty() && far_lines_.count(std::string(id)) != 0;
}

void SeenIdIndex::Insert(size_t start, size_t length, uint32_t hash) {
  if (length > kLongestSeenId) return;
  const std::string_view line(text_.data() + start, length);
  const Slot slot = Find(line, hash);
  if (Taken(slot)) return;  // a line that occurs twice
  if (start > std::numeric_limits<uint32_t>::max()) {
    if (far_lines_.emplace(line).second) ++size_;
    return;
  }
  Bucket& bucket = buckets_[slot.bucket];
  bucket.tags[slot.index] = TagOf(hash);
  bucket.starts[slot.index] = static_cast<uint32_t>(start);
  ++size_;
}

void SeenIdIndex::InsertAt(uint32_t start, uint32_t hash) {
  const uint8_t tag = TagOf(hash);
  std::string_view line;
  for (size_t bucket = BucketOf(hash);;) {
    Bucket& slots = buckets_[bucket];
    for (size_t i = 0; i < kSlotsPerBucket; ++i) {
      if (slots.tags[i] == 0) {
        slots.tags[i] = tag;
        slots.starts[i] = start;
        ++size_;
        return;
      }
      if (slots.tags[i] == tag) {
        if (line.empty()) line = LineAt(start);
        if (LineIs(slots.starts[i], line)) return;  // a line that occurs twice
      }
    }
    if (++bucket == buckets_.size()) bucket = 0;
  }
}

void SeenIdIndex::IndexText(size_t slots) {
  const char* text = text_.data();
  const size_t size = text_.size();
  const size_t lines =
      static_cast<size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1;
  slots = std::max(slots, TableFor(lines));
  const size_t buckets = (slots + kSlotsPerBucket - 1) / kSlotsPerBucket;
  MakeRoom(buckets_, buckets);
  buckets_.assign(buckets, Bucket{});
  far_lines_.clear();
  size_ = 0;

  // Put straight into the table, each line would cost a wait for memory
  // (the table is far larger than the cache): about 0.1 us each, a second
  // for ten million. So the lines are first listed with their hashes, in
  // text order, then sorted by the part of the table they go to, and go in
  // part after part: every pass reads and writes memory in order.
  struct Line {
    uint32_t start;
    uint32_t hash;
  };
  const size_t parts = buckets / kBucketsPerPart + 1;
  std::vector<size_t> ends(parts + 1, 0);
  std::vector<Line> found;
  MakeRoom(found, lines);
  std::vector<size_t> far;  // after the others, which may hold them

  size_t start = 0;
  while (start < size) {
    const void* feed = std::memchr(text + start, '\n', size - start);
    const size_t end =
        feed ? static_cast<size_t>(static_cast<const char*>(feed) - text)
             : size;
    size_t length = end - start;
    if (length > 0 && text[start + length - 1] == '\r') --length;
    if (length > 0 && length <= kLongestSeenId) {
      const uint32_t hash = HashOf(std::string_view(text + start, length));
      if (start > std::numeric_limits<uint32_t>::max()) {
        far.push_back(start);
      } else {
        found.push_back(Line{static_cast<uint32_t>(start), hash});
        ++ends[BucketOf(hash) / kBucketsPerPart + 1];
      }
    }
    start = end + 1;
  }
  for (size_t part = 1; part <= parts; ++part) ends[part] += ends[part - 1];
  std::vector<Line> sorted;
  MakeRoom(sorted, found.size());
  sorted.resize(found.size());
  for (const Line& line : found) {
    sorted[ends[BucketOf(line.hash) / kBucketsPerPart]++] = line;
  }
  std::vector<Line>().swap(found);
  for (const Line& line : sorted) InsertAt(line.start, line.hash);
  for (size_t at : far) {
    const std::string_view line = LineAt(at);
    Insert(at, line.size(), HashOf(line));
  }
}

std::string_view SeenIdIndex::Add(std::string_view id) {
  size_t before = text_.size();
  if (!text_.empty() && text_.back() != '\n') {
    text_ += text_.back() == '\r' ? "\n" : "\r\n";
  }
  const size_t start = text_.size();
  text_.append(id);
  text_ += "\r\n";
  if (!id.empty()) {
    const size_t slots = buckets_.size() * kSlotsPerBucket;
    if (TooFull(size_ + 1, slots)) {
      IndexText(2 * slots);  // the new line included
    } else {
      Insert(start, id.size(), HashOf(id));
    }
  }
  return std::string_view(text_).substr(before);
}

void SeenIdIndex::Forget(const std::vector<std::string>& ids) {
  std::unordered_set<std::string_view> gone(ids.begin(), ids.end());
  std::string kept;
  kept.reserve(text_.size());
  size_t start = 0;
  while (start < text_.size()) {
    size_t end = std::min(text_.find('\n', start), text_.size() - 1) + 1;
    std::string_view line(text_.data() + start, end - start);
    std::string_view id = line;
    if (!id.empty() && id.back() == '\n') id.remove_suffix(1);
    if (!id.empty() && id.back() == '\r') id.remove_suffix(1);
    if (!gone.count(id)) kept.append(line);
    start = end;
  }
  Rebuild(std::move(kept));
}

}  // namespace feed
