// What a main window shows of a run, kept apart from the toolkit that
// shows it: the list's rows, the labels' captions and the row to scroll
// to, with what changed since the window last showed them. Every window
// (Win32, GTK, headless) keeps its display here; a toolkit's window keeps
// only its controls and the step that brings them up to date
// (TakeUpdate).
//
// A run changes the store from its own thread for every record, and the
// window's thread reads it while it paints; every method may be called
// from any thread and none waits for anything but the store's own short
// lock. The caller sees its own change at once; the window shows it at its
// next update.
//
// Cells and captions are bytes in whatever encoding the window shows
// (GBK on Win32 and headless, UTF-8 on GTK): the store never looks into
// them.

#ifndef FEED_COLLECTOR_COLLECTOR_DISPLAY_STORE_H_
#define FEED_COLLECTOR_COLLECTOR_DISPLAY_STORE_H_

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "collector/main_window.h"
#include "collector/main_window_form.h"

namespace feed {

using DisplayRow = std::array<std::string, form::kColumnCount>;

// What a window has to do to show the store as it stands, given the rows
// its list already has.
struct DisplayUpdate {
  // The rows the list is to have after this update.
  int rows = 0;
  // Rows the list already had whose cells changed since the last update
  // (first to last, both included); -1 when none.
  int first_changed = -1;
  int last_changed = -1;
  // The row to scroll into view, one of the first |rows|; -1 for none.
  int row_to_show = -1;
  // The captions set since the last update, by LabelIndex.
  std::array<std::optional<std::string>, kLabelCount> captions;
  // Rows beyond |rows| wait for the next update.
  bool more = false;
};

class DisplayStore {
 public:
  // Whose cells the store keeps: every row's (a window that shows them),
  // or only the newest row's (a window that shows none, so that its memory
  // does not grow with the rows; older rows then read as empty).
  enum class CellsKept { kEveryRow, kNewestRowOnly };

  explicit DisplayStore(CellsKept kept = CellsKept::kEveryRow);
  DisplayStore(const DisplayStore&) = delete;
  DisplayStore& operator=(const DisplayStore&) = delete;

  // Appends a row with empty cells; returns its index, from 0.
  int AddRow();
  // The number of rows; costs no lock.
  int RowCount() const { return row_count_.load(); }
  // Sets one cell; false (nothing changed) for a row or column out of
  // range.
  bool SetCell(int row, int column, std::string text);
  // Asks for |row| to be scrolled into view; false when there is no such
  // row.
  bool ShowRow(int row);
  void SetCaption(Label label, std::string caption);

  // As set last; empty for a cell out of range or not kept.
  std::string Cell(int row, int column) const;
  std::string Caption(Label label) const;
  // The cells of rows |from| to |to| (excluded), as they are now.
  std::vector<DisplayRow> Rows(int from, int to) const;
  // The row ShowRow was given last; -1 before the first.
  int LastRowShown() const;

  // What changed since the last update, for a list that has |rows_shown|
  // rows and takes at most |most_new_rows| new ones this time; the changes
  // taken are forgotten. A row to show beyond what this update adds stays
  // asked for until an update adds it, and the update scrolls to its last
  // row meanwhile.
  DisplayUpdate TakeUpdate(int rows_shown, int most_new_rows = INT_MAX);

 private:
  const CellsKept kept_;
  mutable std::mutex mutex_;
  // The kept rows' cells: rows first_kept_row_ onwards.
  std::deque<DisplayRow> cells_;
  int first_kept_row_ = 0;
  std::atomic<int> row_count_{0};  // changed under the lock
  std::array<std::string, kLabelCount> captions_;
  // Since the last update.
  int first_changed_ = -1;
  int last_changed_ = -1;
  int row_to_show_ = -1;
  std::array<bool, kLabelCount> caption_changed_{};
  int last_row_shown_ = -1;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_DISPLAY_STORE_H_
