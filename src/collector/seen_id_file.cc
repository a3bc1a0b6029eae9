#include "collector/seen_id_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "text/bytes.h"
#include "text/code_page.h"

namespace feed {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// How many of the file's last known bytes are kept, to tell a file
// only appended to from one changed in place.
constexpr size_t kKnownTailBytes = 64;

// What a file ending in |tail| lacks of a line end before the next line,
// as AppendWhole writes it.
std::string LineEndLacking(std::string_view tail) {
  if (tail.empty() || tail.back() == '\n') return "";
  return tail.back() == '\r' ? "\n" : "\r\n";
}

// How many carriage returns of |bytes| have a byte behind them that is no
// line feed. Without branches, so that the compiler makes it a vector loop:
// it runs over the whole list at every start.
size_t LoneCarriageReturns(std::string_view bytes) {
  const char* data = bytes.data();
  size_t lone = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    lone += static_cast<size_t>((data[i] == '\r') & (data[i + 1] != '\n'));
  }
  return lone;
}

// Where the last whole line of |bytes| ends.
size_t WholeLinesEnd(std::string_view bytes) {
  size_t last = bytes.find_last_of("\r\n");
  return last == std::string_view::npos ? 0 : last + 1;
}

}  // namespace

bool IsUtf16File(std::string_view bytes) {
  return bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
}

std::string SeenIdsFromFile(std::string bytes, bool* as_read) {
  bool unchanged = true;
  // An editor's "Unicode": UTF-16 after its byte order mark, either way
  // round. Its zero code units read as line breaks, as zero bytes do.
  if (IsUtf16File(bytes)) {
    const bool big_end = bytes[0] == '\xFE';
    std::string units = bytes.substr(2);
    units.resize(units.size() & ~size_t{1});
    for (size_t i = 0; i < units.size(); i += 2) {
      if (big_end) std::swap(units[i], units[i + 1]);
      if (units[i] == '\0' && units[i + 1] == '\0') units[i] = '\n';
    }
    bytes = Utf16ToGbk(Bytes(units)).str();
    unchanged = false;
  }
  // A list saved by an editor may start with a byte order mark; it is no
  // part of the first id.
  if (std::string_view(bytes).substr(0, kByteOrderMark.size()) ==
      kByteOrderMark) {
    bytes.erase(0, kByteOrderMark.size());
    unchanged = false;
  }
  // A zero byte would end the text there and lose every id behind it.
  // Looked for first: a file without one is not written to at all.
  if (std::memchr(bytes.data(), '\0', bytes.size()) != nullptr) {
    std::replace(bytes.begin(), bytes.end(), '\0', '\n');
    unchanged = false;
  }
  // A carriage return alone ends a line too (old editors, mixed files).
  // One pass tells whether there is one; only then is the text copied,
  // once, with the line feeds put in.
  if (const size_t lone = LoneCarriageReturns(bytes); lone > 0) {
    std::string ended;
    ended.reserve(bytes.size() + lone);
    for (size_t i = 0; i < bytes.size(); ++i) {
      ended += bytes[i];
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] != '\n') {
        ended += '\n';
      }
    }
    bytes = std::move(ended);
    unchanged = false;
  }
  // The next id must not be joined to a last id without its line break.
  if (!bytes.empty() && bytes.back() != '\n') {
    bytes += bytes.back() == '\r' ? "\n" : "\r\n";
    unchanged = false;
  }
  if (as_read) *as_read = unchanged;
  return bytes;
}

SeenIdFile::SeenIdFile(FileStore& files, Text fileName, List& list,
                       const WaitDeadline& deadline)
    : files_(files),
      file_name_(std::move(fileName)),
      list_(list),
      deadline_(deadline) {}

void SeenIdFile::Know(const FileStamp& stamp, std::string_view tail) {
  known_ = stamp;
  known_tail_.assign(
      tail.substr(tail.size() - std::min(tail.size(), kKnownTailBytes)));
}

void SeenIdFile::Restore() {
  FileRead file = ReadWaiting(files_, file_name_, 0, kBusyFileWait, &deadline_);
  // Saving a list that lacks what the file held would lose those ids for
  // good: leave such a file alone for the rest of this program start.
  may_replace_file_ = file.status != FileReadStatus::kUnreadable;
  utf16_ = IsUtf16File(file.bytes);
  const int64_t size = file.stamp.size;
  CutRecentPiece(file);
  Know(file.stamp, file.bytes);
  bool as_read = false;
  std::string ids = SeenIdsFromFile(std::move(file.bytes), &as_read);
  list_.Replace(std::move(ids), file.status == FileReadStatus::kRead &&
                                    as_read && file.stamp.size == size);
}

void SeenIdFile::CutRecentPiece(FileRead& file) {
  piece_pending_ = false;
  if (file.status != FileReadStatus::kRead || utf16_) return;
  const size_t whole = WholeLinesEnd(file.bytes);
  if (whole == file.bytes.size()) return;
  // A last line without its line end may be a line another program is
  // still writing: it becomes an id once it is ended, or once the file has
  // stayed as it is for as long as a busy file is waited for.
  if (files_.SinceWritten(file.stamp) >= kBusyFileWait) return;
  file.stamp.size -= static_cast<int64_t>(file.bytes.size() - whole);
  file.bytes.resize(whole);
  piece_pending_ = true;
}

FileError SeenIdFile::CatchUp(std::chrono::milliseconds wait) {
  for (std::chrono::milliseconds spent{0};; spent += kBusyFileRetry) {
    FileError error = CatchUpOnce(wait);
    if (error != FileError::kNone || !piece_pending_) return error;
    if (spent >= wait || deadline_.Passed()) return FileError::kBusy;
    files_.Pause(kBusyFileRetry);
  }
}

FileError SeenIdFile::CatchUpOnce(std::chrono::milliseconds wait) {
  ReleaseFile();  // so that the time of its last write is known
  FileStamp now = files_.Stat(file_name_);
  if (!now.exists) {
    piece_pending_ = false;
    return FileError::kNone;
  }
  const bool same = now.SameFile(known_);
  if (same && now.size == known_.size && now.modified == known_.modified &&
      !piece_pending_) {
    return FileError::kNone;
  }
  // Only appended to: what the list knew still ends, at a line's end, with
  // the bytes it knew. Anything else (a file written over in place, put in
  // its place, cut short) is read whole.
  const bool grown = same && !utf16_ && now.size > known_.size &&
                     static_cast<int64_t>(known_tail_.size()) ==
                         std::min<int64_t>(known_.size, kKnownTailBytes) &&
                     (known_tail_.empty() || known_tail_.back() == '\n');
  int64_t from =
      grown ? known_.size - static_cast<int64_t>(known_tail_.size()) : 0;
  FileRead file = ReadWaiting(files_, file_name_, from, wait, &deadline_);
  if (grown && file.status == FileReadStatus::kRead &&
      std::string_view(file.bytes).substr(0, known_tail_.size()) !=
          known_tail_) {
    from = 0;
    file = ReadWaiting(files_, file_name_, 0, wait, &deadline_);
  }
  if (file.status == FileReadStatus::kMissing) {
    piece_pending_ = false;
    return FileError::kNone;
  }
  if (file.status != FileReadStatus::kRead) {
    return file.busy ? FileError::kBusy : FileError::kFailed;
  }
  if (from == 0) utf16_ = IsUtf16File(file.bytes);
  CutRecentPiece(file);
  std::string tail = from > 0 ? known_tail_ : std::string();
  std::string_view bytes = file.bytes;
  if (from > 0) bytes.remove_prefix(known_tail_.size());
  tail.append(
      bytes.substr(bytes.size() - std::min(bytes.size(), kKnownTailBytes)));
  // Lines another hand wrote: the list has them its own way.
  list_.Merge(SeenIdsFromFile(std::string(bytes)));
  Know(file.stamp, tail);
  return FileError::kNone;
}

FileError SeenIdFile::Add(std::string_view id, std::chrono::milliseconds wait) {
  // A user may move the file away or delete it at any moment (other copies
  // of the program wait for the lock): an id in a file without the name is
  // not listed, so it goes into the file by the name, after what that file
  // holds is taken in. Twice at most.
  for (int tries = 0; tries < 3; ++tries) {
    FileError error = AppendToFile(id, wait);
    if (error != FileError::kNone) return error;
    if (files_.Stat(file_name_).SameFile(file_->Stamp())) {
      list_.Added(id);
      return FileError::kNone;
    }
    error = CatchUp(wait);  // lets go of the file first
    if (error != FileError::kNone) return error;
  }
  ReleaseFile();
  return FileError::kFailed;
}

FileError SeenIdFile::AppendToFile(std::string_view id,
                                   std::chrono::milliseconds wait) {
  FileError error = FileError::kFailed;
  if (refused_) return error;
  if (utf16_) {
    // Lines of its own would not read in a UTF-16 file: the list, which
    // holds what the file does, takes its place in the list's own format.
    error = RewriteInOwnFormat();
    if (error != FileError::kNone) return error;
  }
  bool caughtUp = false;
  FileStamp before;
  bool nothingUnseen = false;
  for (;;) {
    if (!file_) {
      file_ = OpenWaiting(files_, file_name_, /*create=*/true, wait, error,
                          &deadline_);
      if (!file_) return error;
    }
    before = file_->Stamp();
    // Only when nothing unseen lies before the id does the file stay known
    // up to its end; otherwise the next look reads the rest, this id
    // included.
    nothingUnseen = before.SameFile(known_)
                        ? before.size == known_.size
                        : !known_.exists && before.size == 0;
    char last = '\n';
    if (nothingUnseen || before.size == 0 ||
        (file_->ReadByteAt(before.size - 1, last) &&
         (last == '\n' || last == '\r'))) {
      break;
    }
    // Someone else's line without its end: never cut by a line break of
    // this program's while it may still be written. Taken in (waiting for
    // it), once; should another come meanwhile, the id waits.
    if (caughtUp) return FileError::kBusy;
    error = CatchUp(wait);
    if (error != FileError::kNone) return error;
    caughtUp = true;
  }
  std::string line(id);
  line += "\r\n";
  error = AppendWhole(*file_, line);
  if (error == FileError::kPieceLeft) refused_ = true;
  if (error == FileError::kPieceLeft && nothingUnseen) {
    // The piece is known, and so never taken for an id; the next look
    // reads only what may come after it.
    FileStamp after = file_->Stamp();
    std::string written = LineEndLacking(known_tail_) + line;
    written.resize(static_cast<size_t>(after.size - before.size));
    Know(after, known_tail_ + written);
  }
  if (error == FileError::kPieceLeft) list_.FileDiffers();
  if (error != FileError::kNone) {
    ReleaseFile();
    return error;
  }
  if (nothingUnseen) {
    Know(file_->Stamp(), known_tail_ + LineEndLacking(known_tail_) + line);
  }
  // The file and the list take the same line, unless the file held more.
  if (!nothingUnseen) list_.FileDiffers();
  return FileError::kNone;
}

FileError SeenIdFile::RewriteInOwnFormat() {
  ReleaseFile();
  if (!may_replace_file_) return FileError::kFailed;
  std::string text = list_.Snapshot();
  FileError error = files_.Replace(file_name_, text);
  if (error != FileError::kNone) return error;
  utf16_ = false;
  FileStamp saved = files_.Stat(file_name_);
  bool as_saved = saved.size == static_cast<int64_t>(text.size());
  Know(as_saved ? saved : FileStamp(), as_saved ? text : "");
  list_.Saved(text, as_saved);
  return FileError::kNone;
}

bool SeenIdFile::TakeBack(const std::vector<std::string>& ids) {
  if (!file_ || ids.empty()) return false;
  std::string lines;
  for (const std::string& id : ids) lines += id + "\r\n";
  FileStamp held = file_->Stamp();
  const int64_t from = held.size - static_cast<int64_t>(lines.size());
  if (from < 0) return false;
  // Read through the file held: nobody else may open it meanwhile.
  for (size_t i = 0; i < lines.size(); ++i) {
    char byte = 0;
    if (!file_->ReadByteAt(from + static_cast<int64_t>(i), byte) ||
        byte != lines[i]) {
      return false;
    }
  }
  if (!file_->Truncate(from)) return false;
  // The next look reads the file whole: it is no longer as known.
  Know(FileStamp(), "");
  list_.Forget(ids);
  return true;
}

void SeenIdFile::ReleaseFile() {
  if (!file_) return;
  FileStamp held = file_->Stamp();
  file_.reset();
  // Some systems stamp a file's last write only when it is closed: ask now.
  // Should anyone have written it in between, the size tells (or the next
  // write's time does).
  if (!held.SameFile(known_) || held.size != known_.size) return;
  FileStamp now = files_.Stat(file_name_);
  if (now.SameFile(known_) && now.size == known_.size) {
    known_.modified = now.modified;
  }
}

bool SeenIdFile::ForceKnownFileToDisk() {
  FileError error = FileError::kFailed;
  std::unique_ptr<WritableFile> file =
      OpenWaiting(files_, file_name_, /*create=*/false,
                  std::chrono::milliseconds(0), error, &deadline_);
  if (!file) return false;
  // Another file put in its place since the look just taken is saved
  // whole.
  const FileStamp now = file->Stamp();
  return now.SameFile(known_) && now.size == known_.size && file->Sync();
}

bool SeenIdFile::Save(std::chrono::milliseconds wait) {
  ReleaseFile();  // a file held open cannot be replaced on Windows
  if (!may_replace_file_) return false;
  for (std::chrono::milliseconds spent{0};; spent += kBusyFileRetry) {
    // Each try takes in what the file holds by then: another copy may
    // have appended while this one waited.
    FileError error = CatchUp(std::chrono::milliseconds(0));
    // Replacing a file that holds the list byte for byte (only appended
    // to since it was read or saved) would write the same bytes again, all
    // of them; forcing it to disk is what the appends still lack.
    if (error == FileError::kNone && list_.FileHoldsIt() &&
        ForceKnownFileToDisk()) {
      return true;
    }
    // A copy, so that the window's thread never waits for the disk.
    std::string text;
    if (error == FileError::kNone) text = list_.Snapshot();
    if (error == FileError::kNone) error = files_.Replace(file_name_, text);
    if (error == FileError::kNone) {
      FileStamp saved = files_.Stat(file_name_);
      // Should another copy have appended already, the next look reads it.
      bool as_saved = saved.size == static_cast<int64_t>(text.size());
      Know(as_saved ? saved : FileStamp(), as_saved ? text : "");
      // Unless the user's box changed the list meanwhile.
      list_.Saved(text, as_saved);
      return true;
    }
    if (error != FileError::kBusy || spent >= wait || deadline_.Passed()) {
      return false;
    }
    files_.Pause(kBusyFileRetry);
  }
}

}  // namespace feed
