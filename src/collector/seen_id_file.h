// The seen-id file "去重复文本.txt": the seen-id list (seen_id_list.h)
// carried across program starts, one id per line ("id\r\n"), in code page
// 936.
//
// What it promises:
// - An id joins the list only once it is appended to the file whole, so a
//   program killed at any moment loses none; the whole list replaces the
//   file (in one step) at Save.
// - An id goes into the file that has the file's name: a file moved away
//   or deleted while held gets the id in a new file by the name, after
//   what that file holds is taken in.
// - Another copy of the program may append to the same file meanwhile, and
//   a user may edit it: CatchUp takes in what the file holds now, and Save
//   never replaces the file with a list that could not take it in first.
//   (Copies take turns by their own lock: record_handling.h.)
// - CatchUp reads only the file's new end when the file is the one it
//   knew, longer, and still ends its known part with the bytes it knew; a
//   file changed in any other way (rewritten in place, put in its place,
//   cut) is read whole and merged. No part of a line ever becomes an id:
//   a recent last line without its end waits until it is ended.
// - A file that exists but cannot be read at Restore is never replaced
//   during that program start (ids are still appended to it). A UTF-16
//   file is rewritten in the list's own format before the first append.
//
// Threads: Restore on the window's thread before any run; the rest on the
// run's thread, one call at a time. It reaches the list only through
// SeenIdFile::List, whose calls never wait for the disk.

#ifndef FEED_COLLECTOR_COLLECTOR_SEEN_ID_FILE_H_
#define FEED_COLLECTOR_COLLECTOR_SEEN_ID_FILE_H_

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/file_store.h"
#include "text/text_primitives.h"

namespace feed {

// "\去重复文本.txt", behind the directory's name.
inline constexpr char kSeenIdFileName[] =
    "\\\xC8\xA5\xD6\xD8\xB8\xB4\xCE\xC4\xB1\xBE.txt";

class SeenIdFile {
 public:
  // The list the file keeps up to date. Each call is whole under the
  // list's own lock and waits for nothing else.
  class List {
   public:
    virtual ~List() = default;
    // |ids| (as SeenIdsFromFile gives them) become the whole list;
    // |fileHoldsIt| tells whether the file holds exactly them.
    virtual void Replace(std::string ids, bool fileHoldsIt) = 0;
    // Adds every id of |ids| the list lacks; the file no longer holds the
    // list exactly unless |ids| is empty.
    virtual void Merge(std::string_view ids) = 0;
    // Adds |id|, which the file has just taken.
    virtual void Added(std::string_view id) = 0;
    // Drops |ids|, which the file no longer holds.
    virtual void Forget(const std::vector<std::string>& ids) = 0;
    // The list's text now, a copy.
    virtual std::string Snapshot() = 0;
    // Whether the file holds exactly the list (nothing added, edited or
    // merged since it was read or saved).
    virtual bool FileHoldsIt() = 0;
    // The file was replaced with |text|: it holds the list exactly when
    // |asSaved| and the list is |text| still.
    virtual void Saved(const std::string& text, bool asSaved) = 0;
    // The file holds more or other than the list.
    virtual void FileDiffers() = 0;
  };

  // |files|, |list| and |deadline| must outlive the object; |fileName| is
  // the seen-id file; every wait for it ends at |deadline|.
  SeenIdFile(FileStore& files, Text fileName, List& list,
             const WaitDeadline& deadline);
  SeenIdFile(const SeenIdFile&) = delete;
  SeenIdFile& operator=(const SeenIdFile&) = delete;

  // Makes the file's content the whole list, in one read of the file. A
  // missing or unreadable file gives an empty list. A leading UTF-8 byte
  // order mark is not part of the first id, a zero byte reads as a line
  // break, and a last id without its line break gets one.
  void Restore();

  // Takes in what the file holds that the list lacks (another copy's ids,
  // a user's edits), waiting for a busy file up to |wait|. kNone when the
  // list holds it all (or there is no file); kBusy or kFailed when the file
  // could not be read.
  FileError CatchUp(std::chrono::milliseconds wait);

  // Appends |id| to the file, waiting for a busy file up to |wait|, and
  // adds it to the list once it is there whole. Otherwise the list stays
  // as it was and the error says why. With kPieceLeft a piece of the line
  // stayed in the file: it is never taken for an id, and nothing more is
  // appended (kFailed) until ForgetRefusal. The file stays held for the
  // next Add, until ReleaseFile.
  FileError Add(std::string_view id, std::chrono::milliseconds wait);
  bool refused() const { return refused_; }
  void ForgetRefusal() { refused_ = false; }

  // While the file Add appended |ids| to (in this order, nothing behind
  // them) is still held: cuts them off its end and out of the list. False,
  // with both as they were, when the file does not end with them or could
  // not be cut.
  bool TakeBack(const std::vector<std::string>& ids);

  // Lets go of the file Add holds.
  void ReleaseFile();

  // Replaces the file's content with the list once the list has taken in
  // what the file holds now, trying again with the list as it is then
  // while the file is busy, up to |wait|. A file that holds the list
  // already (List::FileHoldsIt) is not written again but forced to disk, as
  // a replaced one is. False when the file was not saved (never after a
  // Restore that could not read it).
  bool Save(std::chrono::milliseconds wait);

 private:
  // Forces the file to disk when it is still the one known, as long as
  // known; false when it is not or cannot be.
  bool ForceKnownFileToDisk();
  // Appends |id|'s line to the file (opened by the name when it is not
  // held), keeping what is known of the file up to date.
  FileError AppendToFile(std::string_view id, std::chrono::milliseconds wait);
  // CatchUp's one look at the file; a recent unended last line is left
  // pending (piece_pending_).
  FileError CatchUpOnce(std::chrono::milliseconds wait);
  // Leaves out of |file| (read whole or from an offset) a last line
  // without its line end that may still be being written.
  void CutRecentPiece(FileRead& file);
  // Under the copies' lock: replaces a UTF-16 file with the list.
  FileError RewriteInOwnFormat();
  // The file as now known: |stamp|, whose last bytes are |tail| (as many
  // as are kept of them).
  void Know(const FileStamp& stamp, std::string_view tail);

  FileStore& files_;
  const Text file_name_;
  List& list_;
  const WaitDeadline& deadline_;

  // The file as last known: everything up to |known_.size| is in the list
  // (but a piece Add could not take back), and |known_tail_| are the last
  // bytes of that part.
  FileStamp known_;
  std::string known_tail_;
  bool may_replace_file_ = true;
  bool refused_ = false;
  // The file is UTF-16 (read whole, rewritten before any append).
  bool utf16_ = false;
  // The file ends with a line without its end, not taken in yet.
  bool piece_pending_ = false;
  std::unique_ptr<WritableFile> file_;  // held by Add
};

// Whether |bytes| start with a UTF-16 byte order mark (either order).
bool IsUtf16File(std::string_view bytes);

// The list's bytes as read from a seen-id file: UTF-16 (after its byte
// order mark) converted to code page 936, without a leading UTF-8 byte
// order mark, zero bytes as line feeds, a lone carriage return followed by
// a line feed, and a last line ended.
// |as_read|, when given, tells whether that left the bytes as they were.
std::string SeenIdsFromFile(std::string bytes, bool* as_read = nullptr);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_SEEN_ID_FILE_H_
