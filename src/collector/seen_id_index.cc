#include "collector/seen_id_index.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>

namespace feed {
namespace {

constexpr size_t kSmallestTable = 64;

size_t HashOf(std::string_view id) { return std::hash<std::string_view>()(id); }

}  // namespace

void SeenIdIndex::Rebuild(std::string text) {
  text_ = std::move(text);
  size_t lines =
      static_cast<size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1;
  size_t capacity = kSmallestTable;
  while (capacity < 2 * lines) capacity *= 2;
  slots_.assign(capacity, 0);
  size_ = 0;
  size_t start = 0;
  while (start < text_.size()) {
    size_t end = text_.find('\n', start);
    if (end == std::string::npos) end = text_.size();
    size_t length = end - start;
    if (length > 0 && text_[start + length - 1] == '\r') --length;
    if (length > 0) Insert(start, length);
    start = end + 1;
  }
}

bool SeenIdIndex::Contains(std::string_view id) const {
  if (id.empty() || slots_.empty()) return false;
  return slots_[Find(id)] != 0;
}

std::string_view SeenIdIndex::Add(std::string_view id) {
  size_t before = text_.size();
  if (!text_.empty() && text_.back() != '\n') {
    text_ += text_.back() == '\r' ? "\n" : "\r\n";
  }
  size_t offset = text_.size();
  text_.append(id);
  text_ += "\r\n";
  if (!id.empty() && !Contains(id)) Insert(offset, id.size());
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

size_t SeenIdIndex::Find(std::string_view id) const {
  size_t mask = slots_.size() - 1;
  size_t slot = HashOf(id) & mask;
  while (slots_[slot] != 0 && LineOf(slots_[slot]) != id) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

void SeenIdIndex::Insert(size_t offset, size_t length) {
  if (length > kLengthMask || offset >> (64 - kLengthBits) != 0) return;
  if (2 * (size_ + 1) > slots_.size()) {
    Grow(std::max(kSmallestTable, 2 * slots_.size()));
  }
  std::string_view line = std::string_view(text_).substr(offset, length);
  Slot& slot = slots_[Find(line)];
  if (slot != 0) return;  // a line that occurs twice
  slot = (Slot{offset} << kLengthBits) | length;
  ++size_;
}

void SeenIdIndex::Grow(size_t capacity) {
  std::vector<Slot> old(capacity, 0);
  old.swap(slots_);
  for (Slot slot : old) {
    if (slot != 0) slots_[Find(LineOf(slot))] = slot;
  }
}

}  // namespace feed
