#include "collector/seen_id_list.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "text/large_blocks.h"

namespace feed {

SeenIdList::SeenIdList(SeenIdBox& box, FileStore& files, Text fileName,
                       const WaitDeadline& deadline)
    : box_(box), file_(files, std::move(fileName), *this, deadline) {}

void SeenIdList::Restore() { file_.Restore(); }

bool SeenIdList::Save(std::chrono::milliseconds wait) {
  file_.ReleaseFile();  // the box is read with no file held
  TakeUserEdits();
  return file_.Save(wait);
}

void SeenIdList::Replace(std::string ids, bool fileHoldsIt) {
  std::lock_guard<std::mutex> lock(mutex_);
  list_.Rebuild(std::move(ids));
  file_holds_list_ = fileHoldsIt;
  // A box that held the list before no longer shows it.
  box_filled_ = false;
  added_since_fill_.clear();
}

void SeenIdList::Merge(std::string_view ids) {
  std::lock_guard<std::mutex> lock(mutex_);
  MergeLocked(ids);
  if (!ids.empty()) file_holds_list_ = false;
}

void SeenIdList::Added(std::string_view id) {
  std::lock_guard<std::mutex> lock(mutex_);
  AddLocked(id);
}

void SeenIdList::Forget(const std::vector<std::string>& ids) {
  std::lock_guard<std::mutex> lock(mutex_);
  list_.Forget(ids);
  SeenIdIndex added;
  added.Rebuild(std::move(added_since_fill_));
  added.Forget(ids);
  added_since_fill_ = added.text();
  file_holds_list_ = false;
}

std::string SeenIdList::Snapshot() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  text.reserve(list_.text().size());
  PreferLargePages(text.data(), text.capacity());
  text.assign(list_.text());
  return text;
}

bool SeenIdList::FileHoldsIt() {
  std::lock_guard<std::mutex> lock(mutex_);
  return file_holds_list_;
}

void SeenIdList::Saved(const std::string& text, bool asSaved) {
  std::lock_guard<std::mutex> lock(mutex_);
  file_holds_list_ = asSaved && list_.text() == text;
}

void SeenIdList::FileDiffers() {
  std::lock_guard<std::mutex> lock(mutex_);
  file_holds_list_ = false;
}

Text SeenIdList::TextForBox() {
  std::lock_guard<std::mutex> lock(mutex_);
  box_filled_ = true;
  ++fills_;
  added_since_fill_.clear();
  taken_revision_ = box_.Revision();
  return Text(list_.text());
}

void SeenIdList::BoxLeft(const Text* edited) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (edited && box_filled_) TakeBoxText(*edited);
  box_filled_ = false;
  added_since_fill_.clear();
}

void SeenIdList::TakeBoxText(const Text& boxText) {
  // The box shows the list as it was when the box was filled, changed by
  // the user; the run's ids since then go on top, each once: the user may
  // have typed one of them as well.
  std::string added = std::move(added_since_fill_);
  added_since_fill_.clear();
  list_.Rebuild(boxText.str());
  MergeLocked(added);
  file_holds_list_ = false;
}

void SeenIdList::TakeUserEdits() {
  // Read outside the lock: the window's thread may be waiting for it.
  uint64_t revision = box_.Revision();
  uint64_t fills = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!box_filled_ || revision == taken_revision_) return;
    fills = fills_;
  }
  Text boxText;
  if (!box_.Read(boxText)) return;  // the window is gone
  std::lock_guard<std::mutex> lock(mutex_);
  // Left (and perhaps filled again) meanwhile: what was read is stale, and
  // the box handed its text over itself.
  if (!box_filled_ || fills_ != fills) return;
  TakeBoxText(boxText);
  // Should the user type between the revision and the text, the list
  // holds the newer text under the older number and merely reads again.
  taken_revision_ = revision;
}

bool SeenIdList::Contains(std::string_view id) {
  TakeUserEdits();
  std::lock_guard<std::mutex> lock(mutex_);
  return list_.Contains(id);
}

void SeenIdList::AddLocked(std::string_view id) {
  list_.Add(id);
  if (box_filled_) {
    added_since_fill_.append(id);
    added_since_fill_ += "\r\n";
  }
}

void SeenIdList::MergeLocked(std::string_view lines) {
  while (!lines.empty()) {
    size_t end = std::min(lines.find('\n'), lines.size());
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(std::min(end + 1, lines.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && !list_.Contains(line)) AddLocked(line);
  }
}

void SeenIdList::Remember(std::string_view id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!list_.Contains(id)) AddLocked(id);
  file_holds_list_ = false;
}

bool SeenIdList::NeedsSave() {
  TakeUserEdits();
  std::lock_guard<std::mutex> lock(mutex_);
  return !file_holds_list_;
}

}  // namespace feed
