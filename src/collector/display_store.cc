/*
 * Holds the list's rows, the cells and the label captions behind a mutex, so that writers can
 * change them while the window takes the changes as they come. AddRow, SetCell, ShowRow and
 * SetCaption record changes and mark them pending. TakeUpdate reports how many rows the list
 * should have, which rows it already has need redrawing, which row to show and which captions
 * changed, then clears what it reported. With kNewestRowOnly only the last row's cells are kept
 * and older rows read as empty.
 */
#include "collector/display_store.h"

#include <algorithm>
#include <utility>

namespace feed {

DisplayStore::DisplayStore(CellsKept kept) : kept_(kept) {}

// In newest-row-only mode the deque keeps a single entry, and first_kept_row_ counts the rows
// dropped before it: after three AddRow calls it is 2 and row 2 lives at cells_[0].
int DisplayStore::AddRow() {
  std::lock_guard<std::mutex> lock(mutex_);
  cells_.emplace_back();
  if (kept_ == CellsKept::kNewestRowOnly && cells_.size() > 1) {
    cells_.pop_front();
    ++first_kept_row_;
  }
  // The new count is stored after the row's cells exist, still under the lock.
  int index = row_count_.load();
  row_count_ = index + 1;
  return index;
}

bool DisplayStore::SetCell(int row, int column, std::string text) {
  if (column < 0 || column >= form::kColumnCount) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (row < 0 || row >= row_count_.load()) return false;
  // A change to a dropped row is not stored but still marks the row changed and reports success.
  if (row >= first_kept_row_) {
    cells_[static_cast<size_t>(row - first_kept_row_)]
          [static_cast<size_t>(column)] = std::move(text);
  }
  // The marks only widen one range: changes to rows 3 and 40 mark rows 3 through 40.
  if (first_changed_ < 0 || row < first_changed_) first_changed_ = row;
  last_changed_ = std::max(last_changed_, row);
  return true;
}

bool DisplayStore::ShowRow(int row) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (row < 0 || row >= row_count_.load()) return false;
  // Kept pending until TakeUpdate takes it, while last_row_shown_ remains for LastRowShown.
  row_to_show_ = row;
  last_row_shown_ = row;
  return true;
}

void DisplayStore::SetCaption(Label label, std::string caption) {
  size_t i = static_cast<size_t>(LabelIndex(label));
  std::lock_guard<std::mutex> lock(mutex_);
  captions_[i] = std::move(caption);
  // Marked so that TakeUpdate sends only the captions that changed.
  caption_changed_[i] = true;
}

std::string DisplayStore::Cell(int row, int column) const {
  if (column < 0 || column >= form::kColumnCount) return std::string();
  std::lock_guard<std::mutex> lock(mutex_);
  // A dropped row or one outside the count reads as an empty string.
  if (row < first_kept_row_ || row >= row_count_.load()) return std::string();
  return cells_[static_cast<size_t>(row - first_kept_row_)]
               [static_cast<size_t>(column)];
}

std::string DisplayStore::Caption(Label label) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return captions_[static_cast<size_t>(LabelIndex(label))];
}

std::vector<DisplayRow> DisplayStore::Rows(int from, int to) const {
  std::vector<DisplayRow> rows;
  std::lock_guard<std::mutex> lock(mutex_);
  // Rows outside the count are left out, and dropped rows come back as empty rows, so entry k is
  // row max(from, 0) + k.
  to = std::min(to, row_count_.load());
  for (int row = std::max(from, 0); row < to; ++row) {
    if (row < first_kept_row_) {
      rows.emplace_back();
    } else {
      rows.push_back(cells_[static_cast<size_t>(row - first_kept_row_)]);
    }
  }
  return rows;
}

int DisplayStore::LastRowShown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_row_shown_;
}

DisplayUpdate DisplayStore::TakeUpdate(int rows_shown, int most_new_rows) {
  DisplayUpdate update;
  std::lock_guard<std::mutex> lock(mutex_);
  int count = row_count_.load();
  // The number of rows the list already has, kept between 0 and the count.
  rows_shown = std::clamp(rows_shown, 0, count);
  // At most |most_new_rows| rows are added per update: with 250 rows, 100 shown and a limit of
  // 100, the list goes to 200 and |more| is true.
  update.rows = count - rows_shown > most_new_rows ? rows_shown + most_new_rows
                                                   : count;
  update.more = update.rows < count;
  // Rows added by this update or a later one go in with their cells as
  // they are then: only rows the list had need changing.
  int last = std::min(last_changed_, rows_shown - 1);
  if (first_changed_ >= 0 && first_changed_ <= last) {
    update.first_changed = first_changed_;
    update.last_changed = last;
  }
  // Cleared even when none of the range fell within the rows the list already had.
  first_changed_ = last_changed_ = -1;
  // A row beyond this update's rows is shown as far as the list reaches, and the request stays
  // pending for a later update; otherwise the request is taken, which leaves -1 when none was
  // made.
  if (row_to_show_ >= update.rows) {
    update.row_to_show = update.rows - 1;  // as far as the list goes yet
  } else {
    update.row_to_show = std::exchange(row_to_show_, -1);
  }
  // Only captions marked changed are copied into the update, and each mark is cleared once it has
  // been handled.
  for (size_t i = 0; i < captions_.size(); ++i) {
    if (caption_changed_[i]) update.captions[i] = captions_[i];
    caption_changed_[i] = false;
  }
  return update;
}

}  // namespace feed
