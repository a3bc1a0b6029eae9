#include "collector/seen_id_list.h"

#include <algorithm>
#include <string>
#include <utility>

namespace feed {
namespace {

constexpr EditBox kBox = EditBox::编辑框_去重复;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string SeenIdsFromFile(std::string bytes) {
  // A list saved by an editor may start with a byte order mark; it is no
  // part of the first id.
  if (std::string_view(bytes).substr(0, kByteOrderMark.size()) ==
      kByteOrderMark) {
    bytes.erase(0, kByteOrderMark.size());
  }
  // A zero byte would end the text there and lose every id behind it.
  std::replace(bytes.begin(), bytes.end(), '\0', '\n');
  // The next id must not be joined to a last id without its line break.
  if (!bytes.empty() && bytes.back() != '\n') {
    bytes += bytes.back() == '\r' ? "\n" : "\r\n";
  }
  return bytes;
}

SeenIdList::SeenIdList(MainWindow& window, FileStore& files, Text fileName)
    : window_(window), files_(files), file_name_(std::move(fileName)) {}

void SeenIdList::Restore() {
  FileRead file = ReadWaiting(files_, file_name_, 0, kBusyFileWait);
  // Saving a list that lacks what the file held would lose those ids for
  // good: leave such a file alone for the rest of this program start.
  may_replace_file_ = file.status != FileReadStatus::kUnreadable;
  known_ = file.stamp;
  std::lock_guard<std::mutex> lock(mutex_);
  list_.Rebuild(SeenIdsFromFile(std::move(file.bytes)));
  // A box that held the list before no longer shows it.
  box_filled_ = false;
  added_since_fill_.clear();
}

Text SeenIdList::TextForBox() {
  std::lock_guard<std::mutex> lock(mutex_);
  box_filled_ = true;
  ++fills_;
  added_since_fill_.clear();
  taken_revision_ = window_.EditTextRevision(kBox);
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
  Merge(added);
}

void SeenIdList::TakeUserEdits() {
  // Read outside the lock: the window's thread may be waiting for it.
  uint64_t revision = window_.EditTextRevision(kBox);
  uint64_t fills = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!box_filled_ || revision == taken_revision_) return;
    fills = fills_;
  }
  Text boxText;
  if (!window_.ReadEditText(kBox, boxText)) return;  // the window is gone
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

void SeenIdList::Merge(std::string_view lines) {
  while (!lines.empty()) {
    size_t end = std::min(lines.find('\n'), lines.size());
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(std::min(end + 1, lines.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && !list_.Contains(line)) AddLocked(line);
  }
}

void SeenIdList::CatchUp() {
  FileStamp now = files_.Stat(file_name_);
  if (!now.exists) return;
  bool grown = now.SameFile(known_) && now.size >= known_.size;
  if (grown && now.size == known_.size) return;
  // Appended to: read what is new. Put in its place (another copy saved
  // its list, or an editor its own): read it all and keep every id.
  FileRead file = files_.Read(file_name_, grown ? known_.size : 0);
  if (file.status != FileReadStatus::kRead) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Merge(SeenIdsFromFile(std::move(file.bytes)));
  }
  known_ = file.stamp;
}

bool SeenIdList::Add(std::string_view id, std::chrono::milliseconds wait) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    AddLocked(id);
  }
  if (!file_) {
    FileError error = FileError::kFailed;
    file_ = OpenWaiting(files_, file_name_, /*create=*/true, wait, error);
    if (!file_) return false;
  }
  FileStamp before = file_->Stamp();
  std::string line(id);
  line += "\r\n";
  if (AppendWhole(*file_, line) != FileError::kNone) {
    file_.reset();
    return false;
  }
  // Only when nothing unseen lay before it does the file stay known up to
  // its end; otherwise the next look reads the rest, this id included.
  bool nothingUnseen = before.SameFile(known_)
                           ? before.size == known_.size
                           : !known_.exists && before.size == 0;
  if (nothingUnseen) known_ = file_->Stamp();
  return true;
}

bool SeenIdList::Save(std::chrono::milliseconds wait) {
  ReleaseFile();  // a file held open cannot be replaced on Windows
  TakeUserEdits();
  CatchUp();
  if (!may_replace_file_) return false;
  std::string text;
  {
    // A copy, so that the window's thread never waits for the disk.
    std::lock_guard<std::mutex> lock(mutex_);
    text = list_.text();
  }
  if (ReplaceWaiting(files_, file_name_, text, wait) != FileError::kNone) {
    return false;
  }
  FileStamp saved = files_.Stat(file_name_);
  // Should another copy have appended already, the next look reads it.
  if (saved.size != static_cast<int64_t>(text.size())) saved = {};
  known_ = saved;
  return true;
}

}  // namespace feed
