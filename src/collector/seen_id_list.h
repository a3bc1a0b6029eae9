// The seen-id list: the ids of the records stored so far, one per line
// ("id\r\n"), kept in the program and carried across program starts by the
// seen-id file. The hidden box 编辑框_去重复 shows it; what the user types
// into or deletes from the box becomes part of the list.
//
// The list keeps the file's bytes as they were, plus what is added. Ids are
// appended to the file as they are added, so a program killed at any moment
// loses none; the whole list replaces the file (in one step) at Save, which
// also carries the user's edits. Another copy of the program may append to
// the same file meanwhile: CatchUp takes in what it appended, and Save
// never drops it.
//
// A seen-id file that exists but cannot be read at start-up is never
// replaced during that program start (ids are still appended to it).
//
// Threads: Restore on the window's thread before any run, the rest on the
// run's thread; calls are serialised inside.

#ifndef FEED_COLLECTOR_COLLECTOR_SEEN_ID_LIST_H_
#define FEED_COLLECTOR_COLLECTOR_SEEN_ID_LIST_H_

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "collector/main_window.h"
#include "collector/seen_id_index.h"
#include "text/file_store.h"
#include "text/text_primitives.h"

namespace feed {

class SeenIdList {
 public:
  // |window| and |files| must outlive the list; |fileName| is the seen-id
  // file.
  SeenIdList(MainWindow& window, FileStore& files, Text fileName);
  SeenIdList(const SeenIdList&) = delete;
  SeenIdList& operator=(const SeenIdList&) = delete;

  // Makes the file's content the whole list and shows it in the box. A
  // missing or unreadable file gives an empty list. A leading UTF-8 byte
  // order mark is not part of the first id, a zero byte reads as a line
  // break, and a last id without its line break gets one.
  void Restore();

  // True when |id| is a whole line of the list, as the box shows it now.
  bool Contains(std::string_view id);

  // Takes in the ids another copy of the program appended to the file
  // since the list last looked at it.
  void CatchUp();

  // Adds |id| to the list and the box, and appends it to the file, waiting
  // for a busy file up to |wait|. False when the file did not get it whole
  // (it is left as it was); the id is in the list all the same.
  bool Add(std::string_view id, std::chrono::milliseconds wait);

  // Replaces the file's content with the list (the user's edits included),
  // waiting for a busy file up to |wait|. Takes in another copy's appends
  // first. False when the file was not written.
  bool Save(std::chrono::milliseconds wait);

 private:
  // Makes the list follow the box when the user changed its text since
  // the list last looked; never once the window is gone.
  void TakeUserEdits();
  // Adds every id of |lines| that is not in the list yet.
  void Merge(std::string_view lines);
  void CatchUpLocked();

  MainWindow& window_;
  FileStore& files_;
  const Text file_name_;

  std::mutex mutex_;
  SeenIdIndex list_;
  // The box's revision when it last showed exactly the list.
  uint64_t box_revision_ = 0;
  // The file as the list last knew it: everything up to |known_.size| is
  // in the list.
  FileStamp known_;
  bool may_replace_file_ = true;
};

// The list's bytes as read from a seen-id file: without a leading UTF-8
// byte order mark, zero bytes as line feeds, and a last line ended.
std::string SeenIdsFromFile(std::string bytes);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_SEEN_ID_LIST_H_
