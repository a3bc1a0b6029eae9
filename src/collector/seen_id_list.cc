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
  std::lock_guard<std::mutex> lock(mutex_);
  FileRead file = ReadWaiting(files_, file_name_, 0, kBusyFileWait);
  // Saving a list that lacks what the file held would lose those ids for
  // good: leave such a file alone for the rest of this program start.
  may_replace_file_ = file.status != FileReadStatus::kUnreadable;
  known_ = file.stamp;
  list_.Rebuild(SeenIdsFromFile(std::move(file.bytes)));
  window_.SetEditText(kBox, Text(list_.text()));
  box_revision_ = window_.EditTextRevision(kBox);
}

void SeenIdList::TakeUserEdits() {
  // The revision is read before the text: should the user type in between,
  // the list holds the newer text under the older number and is merely
  // read once more.
  uint64_t revision = window_.EditTextRevision(kBox);
  if (revision == box_revision_) return;
  Text text;
  if (!window_.ReadEditText(kBox, text)) return;
  list_.Rebuild(text.str());
  box_revision_ = revision;
}

bool SeenIdList::Contains(std::string_view id) {
  std::lock_guard<std::mutex> lock(mutex_);
  TakeUserEdits();
  return list_.Contains(id);
}

void SeenIdList::CatchUp() {
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpLocked();
}

void SeenIdList::CatchUpLocked() {
  FileStamp now = files_.Stat(file_name_);
  if (!now.exists) return;
  bool grown = now.SameFile(known_) && now.size >= known_.size;
  if (grown && now.size == known_.size) return;
  // Appended to: read what is new. Put in its place (another copy saved
  // its list, or an editor its own): read it all and keep every id.
  FileRead file = files_.Read(file_name_, grown ? known_.size : 0);
  if (file.status != FileReadStatus::kRead) return;
  Merge(SeenIdsFromFile(std::move(file.bytes)));
  known_ = file.stamp;
}

void SeenIdList::Merge(std::string_view lines) {
  std::string added;
  while (!lines.empty()) {
    size_t end = std::min(lines.find('\n'), lines.size());
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(std::min(end + 1, lines.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && !list_.Contains(line)) added += list_.Add(line);
  }
  if (added.empty()) return;
  window_.AppendEditText(kBox, Text(std::move(added)));
  uint64_t after = window_.EditTextRevision(kBox);
  // Any other change means the user typed meanwhile: read the box again
  // next time (it holds what was appended).
  if (after == box_revision_ + 1) box_revision_ = after;
}

bool SeenIdList::Add(std::string_view id, std::chrono::milliseconds wait) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string_view addition = list_.Add(id);
  window_.AppendEditText(kBox, Text(addition));
  uint64_t after = window_.EditTextRevision(kBox);
  if (after == box_revision_ + 1) box_revision_ = after;

  FileError error = FileError::kFailed;
  std::unique_ptr<WritableFile> file =
      OpenWaiting(files_, file_name_, /*create=*/true, wait, error);
  if (!file) return false;
  FileStamp before = file->Stamp();
  std::string line(id);
  line += "\r\n";
  if (AppendWhole(*file, line) != FileError::kNone) return false;
  // Only when nothing unseen lay before it does the file stay known up to
  // its end; otherwise the next look reads the rest, this id included.
  bool nothingUnseen = before.SameFile(known_)
                           ? before.size == known_.size
                           : !known_.exists && before.size == 0;
  if (nothingUnseen) known_ = file->Stamp();
  return true;
}

bool SeenIdList::Save(std::chrono::milliseconds wait) {
  std::lock_guard<std::mutex> lock(mutex_);
  TakeUserEdits();
  CatchUpLocked();
  if (!may_replace_file_) return false;
  if (ReplaceWaiting(files_, file_name_, list_.text(), wait) !=
      FileError::kNone) {
    return false;
  }
  FileStamp saved = files_.Stat(file_name_);
  // Should another copy have appended already, the next look reads it.
  if (saved.size != static_cast<int64_t>(list_.text().size())) saved = {};
  known_ = saved;
  return true;
}

}  // namespace feed
