// The seen-id list: the ids of the records stored so far, one per line
// ("id\r\n"), kept in the program and carried across program starts by the
// seen-id file. The hidden box 编辑框_去重复 is its view (SeenIdView): it
// holds the list only while it has the keyboard focus, and what the user
// types into or deletes from it there becomes the list, at the latest when
// the box loses the focus and before any lookup or save meanwhile; ids the
// run adds while the box holds the list are kept on top of the user's text.
//
// The list keeps the file's bytes as they were, plus what is added. An id
// joins the list only once it is appended to the file, so a program killed
// at any moment loses none; the whole list replaces the file (in one step)
// at Save, which also carries the user's edits, unless the file holds it
// already. Another copy of the program may append to the same file
// meanwhile, and a user may edit it: CatchUp takes in what the file holds
// now, and Save never replaces the file with a list that could not take it
// in first.
//
// CatchUp reads only the file's new end when the file is the one it knew,
// longer, and still ends its known part with the bytes it knew; a file
// changed in any other way (rewritten in place, put in its place, cut) is
// read whole and merged. No part of a line ever becomes an id.
//
// A seen-id file that exists but cannot be read at start-up is never
// replaced during that program start (ids are still appended to it).
//
// Threads: Restore on the window's thread before any run; the view's calls
// on the window's thread; the rest on the run's thread. The list never
// waits for the window's thread while it holds its lock, so the view's
// calls never wait long.

#ifndef FEED_COLLECTOR_COLLECTOR_SEEN_ID_LIST_H_
#define FEED_COLLECTOR_COLLECTOR_SEEN_ID_LIST_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "collector/main_window.h"
#include "collector/seen_id_index.h"
#include "text/file_store.h"
#include "text/text_primitives.h"

namespace feed {

// "\去重复文本.txt", behind the directory's name.
inline constexpr char kSeenIdFileName[] =
    "\\\xC8\xA5\xD6\xD8\xB8\xB4\xCE\xC4\xB1\xBE.txt";

class SeenIdList : public SeenIdView {
 public:
  // |window|, |files| and |deadline| must outlive the list; |fileName| is
  // the seen-id file; every wait for it ends at |deadline|.
  SeenIdList(MainWindow& window, FileStore& files, Text fileName,
             const WaitDeadline& deadline);
  SeenIdList(const SeenIdList&) = delete;
  SeenIdList& operator=(const SeenIdList&) = delete;

  // Makes the file's content the whole list, in one read of the file. A
  // missing or unreadable file gives an empty list. A leading UTF-8 byte
  // order mark is not part of the first id, a zero byte reads as a line
  // break, and a last id without its line break gets one.
  void Restore();

  // True when |id| is a whole line of the list, as the box shows it now.
  bool Contains(std::string_view id);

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

  // Adds |id| to the list only, for a record stored without its id in the
  // file: the next Save lists it.
  void Remember(std::string_view id);

  // Lets go of the file Add holds.
  void ReleaseFile();

  // False when the file holds the list exactly, as far as the list knows
  // (as read, appended to by Add alone, or saved), so that a save would
  // change nothing. The user's edits count.
  bool NeedsSave();

  // Replaces the file's content with the list (the user's edits included)
  // once the list has taken in what the file holds now, trying again with
  // the list as it is then while the file is busy, up to |wait|. A file
  // that holds the list already (see NeedsSave) is not written again but
  // forced to disk, as a replaced one is. False when the file was not
  // saved; the list is kept for a later Save.
  bool Save(std::chrono::milliseconds wait);

  // SeenIdView, on the window's thread.
  Text TextForBox() override;
  void BoxLeft(const Text* edited) override;

 private:
  // Makes the list follow the box when the user changed its text since
  // the list last looked; never once the window is gone.
  void TakeUserEdits();
  // Under mutex_, with the box filled: makes |boxText|, and the ids added
  // since the box was filled that it lacks, the whole list.
  void TakeBoxText(const Text& boxText);
  // Appends |id|'s line to the file (opened by the name when it is not
  // held), keeping what the list knows of the file up to date.
  FileError AppendToFile(std::string_view id, std::chrono::milliseconds wait);
  // CatchUp's one look at the file; a recent unended last line is left
  // pending (piece_pending_).
  FileError CatchUpOnce(std::chrono::milliseconds wait);
  // Leaves out of |file| (read whole or from an offset) a last line
  // without its line end that may still be being written.
  void CutRecentPiece(FileRead& file);
  // Forces the file to disk when it is still the one the list knows, as
  // long as it knows it; false when it is not or cannot be.
  bool ForceKnownFileToDisk();
  // Under the copies' lock: replaces a UTF-16 file with the list.
  FileError RewriteInOwnFormat();
  // Under mutex_: adds |id| to the list.
  void AddLocked(std::string_view id);
  // Under mutex_: adds every id of |lines| that is not in the list yet.
  void Merge(std::string_view lines);
  // The file as the list now knows it: |stamp|, whose last bytes are
  // |tail| (as many as it keeps of them).
  void Know(const FileStamp& stamp, std::string_view tail);

  MainWindow& window_;
  FileStore& files_;
  const Text file_name_;
  const WaitDeadline& deadline_;

  std::mutex mutex_;
  SeenIdIndex list_;
  // Whether the box holds the list now, how often it was filled, the ids
  // added since it was ("id\r\n" each), and the box's revision the list
  // last took its text at (or filled it at).
  bool box_filled_ = false;
  uint64_t fills_ = 0;
  std::string added_since_fill_;
  uint64_t taken_revision_ = 0;
  // The file holds exactly the list's text (see NeedsSave).
  bool file_holds_list_ = false;

  // The run's thread (and Restore before any run). The file as the list
  // last knew it: everything up to |known_.size| is in the list (but a
  // piece Add could not take back), and |known_tail_| are the last bytes
  // of that part.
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

#endif  // FEED_COLLECTOR_COLLECTOR_SEEN_ID_LIST_H_
