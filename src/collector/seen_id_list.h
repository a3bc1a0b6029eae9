// The seen-id list: the ids of the records stored so far, one per line
// ("id\r\n"), kept in the program; the seen-id file (seen_id_file.h)
// carries it across program starts and keeps it up to date with what other
// copies of the program store.
//
// The hidden box 编辑框_去重复 is its view (SeenIdView): it holds the list
// only while it has the keyboard focus, and what the user types into or
// deletes from it there becomes the list, at the latest when the box loses
// the focus and before any lookup or save meanwhile; ids the run adds while
// the box holds the list are kept on top of the user's text.
//
// Threads: Restore on the window's thread before any run; the view's calls
// on the window's thread; the rest on the run's thread. The list never
// waits for the window's thread while it holds its lock, so the view's
// calls never wait long.

#ifndef FEED_COLLECTOR_COLLECTOR_SEEN_ID_LIST_H_
#define FEED_COLLECTOR_COLLECTOR_SEEN_ID_LIST_H_

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "collector/seen_id_file.h"
#include "collector/seen_id_index.h"
#include "collector/seen_id_view.h"
#include "text/file_store.h"
#include "text/text_primitives.h"

namespace feed {

class SeenIdList : public SeenIdView, private SeenIdFile::List {
 public:
  // |box|, |files| and |deadline| must outlive the list; |fileName| is the
  // seen-id file; every wait for it ends at |deadline|.
  SeenIdList(SeenIdBox& box, FileStore& files, Text fileName,
             const WaitDeadline& deadline);
  SeenIdList(const SeenIdList&) = delete;
  SeenIdList& operator=(const SeenIdList&) = delete;

  // The file's calls (seen_id_file.h), on the list.
  void Restore();
  FileError CatchUp(std::chrono::milliseconds wait) {
    return file_.CatchUp(wait);
  }
  FileError Add(std::string_view id, std::chrono::milliseconds wait) {
    return file_.Add(id, wait);
  }
  bool refused() const { return file_.refused(); }
  void ForgetRefusal() { file_.ForgetRefusal(); }
  bool TakeBack(const std::vector<std::string>& ids) {
    return file_.TakeBack(ids);
  }
  void ReleaseFile() { file_.ReleaseFile(); }
  // The user's edits in the box count.
  bool Save(std::chrono::milliseconds wait);

  // True when |id| is a whole line of the list, as the box shows it now.
  bool Contains(std::string_view id);

  // Adds |id| to the list only, for a record stored without its id in the
  // file: the next Save lists it.
  void Remember(std::string_view id);

  // False when the file holds the list exactly, as far as the list knows
  // (as read, appended to by Add alone, or saved), so that a save would
  // change nothing. The user's edits count.
  bool NeedsSave();

  // SeenIdView, on the window's thread.
  Text TextForBox() override;
  void BoxLeft(const Text* edited) override;

 private:
  // SeenIdFile::List.
  void Replace(std::string ids, bool fileHoldsIt) override;
  void Merge(std::string_view ids) override;
  void Added(std::string_view id) override;
  void Forget(const std::vector<std::string>& ids) override;
  std::string Snapshot() override;
  bool FileHoldsIt() override;
  void Saved(const std::string& text, bool asSaved) override;
  void FileDiffers() override;

  // Makes the list follow the box when the user changed its text since
  // the list last looked; never once the window is gone.
  void TakeUserEdits();
  // Under mutex_, with the box filled: makes |boxText|, and the ids added
  // since the box was filled that it lacks, the whole list.
  void TakeBoxText(const Text& boxText);
  // Under mutex_: adds |id| to the list.
  void AddLocked(std::string_view id);
  // Under mutex_: adds every id of |lines| that is not in the list yet.
  void MergeLocked(std::string_view lines);

  SeenIdBox& box_;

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

  SeenIdFile file_;  // the run's thread (and Restore before any run)
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_SEEN_ID_LIST_H_
