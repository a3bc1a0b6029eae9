/*
 * Checks that DisplayStore gives a window what it needs. Table-driven cases each apply their
 * changes to a fresh store, take one update and compare every field. A second update then shows
 * what the first one left behind. Further tests check that cells and captions read back as set,
 * and that a store keeping only the newest row's cells still counts and accepts every row. A last
 * test has a run thread and a window thread use one store at once, and checks that the window ends
 * with every row whole.
 */
#include "collector/display_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace feed {
namespace {

// What a window asks of the store after a run changed it.
struct UpdateCase {
  const char* name;
  std::function<void(DisplayStore&)> changes;
  // Both are passed to TakeUpdate: the rows the list already has, and the cap on new rows taken
  // this time; INT_MAX means no cap.
  int rows_shown;
  int most_new_rows;
  DisplayUpdate expected;
  // What the next update, for the rows this one gave, finds left.
  int next_row_to_show;
};

// Only the status label's caption can be set here, and every other caption stays nullopt, so a
// case can expect a caption on kStatusLabel alone.
DisplayUpdate Update(int rows, int first, int last, int show, bool more,
                     std::optional<std::string> status = std::nullopt) {
  DisplayUpdate update;
  update.rows = rows;
  update.first_changed = first;
  update.last_changed = last;
  update.row_to_show = show;
  update.more = more;
  update.captions[LabelIndex(kStatusLabel)] = std::move(status);
  return update;
}

// Three rows the list already has, each with its author.
void ThreeShown(DisplayStore& store) {
  // Cells set on rows the list does not have yet mark nothing as changed, and TakeUpdate(0) hands
  // all three over as new rows, so a case starts from a list of three where only its own edits
  // count.
  for (int i = 0; i < 3; ++i) store.SetCell(store.AddRow(), 0, "a");
  store.TakeUpdate(0);
}

const UpdateCase kUpdateCases[] = {
    {"nothing changed", [](DisplayStore&) {}, 0, INT_MAX,
     Update(0, -1, -1, -1, false), -1},
    {"new rows are not changed rows",
     [](DisplayStore& s) {
       s.AddRow();
       s.SetCell(s.AddRow(), 2, "x");
     },
     0, INT_MAX, Update(2, -1, -1, -1, false), -1},
    {"changed rows the list has, first to last",
     [](DisplayStore& s) {
       ThreeShown(s);
       // Row 2 and then row 0 are changed: the update reports the range from the lowest to the
       // highest row, 0 to 2, even though row 1 did not change.
       s.SetCell(2, 1, "x");
       s.SetCell(0, 6, "y");
     },
     3, INT_MAX, Update(3, 0, 2, -1, false), -1},
    {"a changed row beyond the list's goes in as new: the range ends with "
     "the list",
     [](DisplayStore& s) {
       ThreeShown(s);
       s.SetCell(1, 1, "x");
       // Rows 1 and 3 change. With three rows shown, the range 1..3 is cut at the list's last row,
       // 2, and row 3 comes as one of the update's 4 rows instead.
       s.SetCell(s.AddRow(), 1, "x");
     },
     3, INT_MAX, Update(4, 1, 2, -1, false), -1},
    {"new rows a batch at a time",
     [](DisplayStore& s) {
       // Five new rows against a cap of two: the update gives rows 2 and sets more, and the other
       // three wait.
       for (int i = 0; i < 5; ++i) s.AddRow();
     },
     0, 2, Update(2, -1, -1, -1, true), -1},
    {"a row to show beyond the batch waits for a later one",
     [](DisplayStore& s) {
       for (int i = 0; i < 5; ++i) s.AddRow();
       // Row 4 lies beyond the two rows this update adds, so the update scrolls to its own last
       // row, 1, and keeps row 4 asked for; the next update, for the 2 rows shown, adds the rest
       // and gives 4.
       s.ShowRow(4);
     },
     0, 2, Update(2, -1, -1, 1, true), 4},
    {"a row to show within the update",
     [](DisplayStore& s) {
       for (int i = 0; i < 5; ++i) s.AddRow();
       s.ShowRow(3);
       s.ShowRow(1);  // the last asked wins
     },
     0, INT_MAX, Update(5, -1, -1, 1, false), -1},
    {"a row out of range is never shown nor changed",
     [](DisplayStore& s) {
       ThreeShown(s);
       // Each call is one past an end or below zero, so each returns false and the expected update
       // shows no change and nothing to scroll to.
       EXPECT_FALSE(s.ShowRow(3));
       EXPECT_FALSE(s.ShowRow(-1));
       EXPECT_FALSE(s.SetCell(3, 0, "x"));
       EXPECT_FALSE(s.SetCell(0, 7, "x"));
       EXPECT_FALSE(s.SetCell(-1, 0, "x"));
     },
     3, INT_MAX, Update(3, -1, -1, -1, false), -1},
    {"the caption set last",
     [](DisplayStore& s) {
       s.SetCaption(kStatusLabel, "1");
       s.SetCaption(kStatusLabel, "2");
     },
     0, INT_MAX, Update(0, -1, -1, -1, false, "2"), -1},
};

TEST(DisplayStoreTest, UpdatesBringWhatChanged) {
  for (const UpdateCase& c : kUpdateCases) {
    // Names the failing case in every failure message of this iteration.
    SCOPED_TRACE(c.name);
    DisplayStore store;
    c.changes(store);
    DisplayUpdate got = store.TakeUpdate(c.rows_shown, c.most_new_rows);
    EXPECT_EQ(got.rows, c.expected.rows);
    EXPECT_EQ(got.first_changed, c.expected.first_changed);
    EXPECT_EQ(got.last_changed, c.expected.last_changed);
    EXPECT_EQ(got.row_to_show, c.expected.row_to_show);
    EXPECT_EQ(got.more, c.expected.more);
    EXPECT_EQ(got.captions, c.expected.captions);
    // Taken changes are forgotten; a waiting row to show is not.
    DisplayUpdate next = store.TakeUpdate(got.rows);
    EXPECT_EQ(next.first_changed, -1);
    EXPECT_EQ(next.row_to_show, c.next_row_to_show);
    EXPECT_EQ(next.captions, DisplayUpdate().captions);
  }
}

TEST(DisplayStoreTest, KeepsCellsAndCaptionsAsSet) {
  DisplayStore store;
  EXPECT_EQ(store.AddRow(), 0);
  EXPECT_EQ(store.AddRow(), 1);
  EXPECT_EQ(store.RowCount(), 2);
  store.SetCell(1, 6, "http://v/1.mp4");
  store.SetCell(1, 0, "\xBF\xEC");  // bytes as the window gave them
  store.SetCaption(kStatusLabel, "s");
  EXPECT_EQ(store.Cell(1, 6), "http://v/1.mp4");
  EXPECT_EQ(store.Cell(1, 0), "\xBF\xEC");
  // Row 0 exists but was never set, and row 2 does not exist: both read as empty.
  EXPECT_EQ(store.Cell(0, 0), "");
  EXPECT_EQ(store.Cell(2, 0), "");
  EXPECT_EQ(store.Caption(kStatusLabel), "s");
  // The end of the range is held to the row count, so asking for 0 to 5 of two rows gives two.
  std::vector<DisplayRow> rows = store.Rows(0, 5);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][6], "http://v/1.mp4");
  EXPECT_EQ(store.LastRowShown(), -1);
  store.ShowRow(1);
  store.TakeUpdate(0);
  EXPECT_EQ(store.LastRowShown(), 1);  // an update does not forget it
}

TEST(DisplayStoreTest, AStoreThatShowsNoCellsKeepsOnlyTheNewestRow) {
  // With kNewestRowOnly each AddRow drops the cells of the row before it, so of 1000 rows only row
  // 999 reads back.
  DisplayStore store(DisplayStore::CellsKept::kNewestRowOnly);
  for (int i = 0; i < 1000; ++i) {
    int row = store.AddRow();
    store.SetCell(row, 3, std::to_string(row));
  }
  EXPECT_EQ(store.RowCount(), 1000);
  EXPECT_EQ(store.Cell(999, 3), "999");
  EXPECT_EQ(store.Cell(998, 3), "");
  // An old row is still a row: it can be changed and shown.
  EXPECT_TRUE(store.SetCell(5, 3, "x"));
  EXPECT_TRUE(store.ShowRow(5));
  // SetCell on row 5 reported success, yet its cell is not kept, so it still reads empty.
  EXPECT_EQ(store.Cell(5, 3), "");
  std::vector<DisplayRow> rows = store.Rows(998, 1000);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][3], "");
  EXPECT_EQ(rows[1][3], "999");
}

TEST(DisplayStoreTest, ARunAndAWindowAtOnceSeeEveryCellWhole) {
  // The run fills rows while the window takes updates and reads the rows
  // they name; at the end the window has every row as the run left it.
  DisplayStore store;
  constexpr int kRows = 2000;
  auto cell = [](int row) {
    // Each row's cell is 100 copies of one letter chosen by row % 26, so a torn or misplaced cell
    // differs from cell(row).
    return std::string(100, static_cast<char>('a' + row % 26));
  };
  std::thread run([&] {
    for (int i = 0; i < kRows; ++i) {
      int row = store.AddRow();
      store.SetCell(row, 0, cell(row));
      // Every new row is asked for, so the row to show keeps running ahead of what the window has
      // taken.
      store.ShowRow(row);
    }
  });
  std::vector<DisplayRow> shown;
  auto take = [&] {
    // The list size is the number of rows copied so far, and at most 50 new rows come per update,
    // so the store must hold the rest back for later updates.
    DisplayUpdate update = store.TakeUpdate(static_cast<int>(shown.size()), 50);
    if (update.first_changed >= 0) {
      // Changed rows always lie within the list, so they are copied over in place inside shown.
      std::vector<DisplayRow> changed =
          store.Rows(update.first_changed, update.last_changed + 1);
      std::copy(changed.begin(), changed.end(),
                shown.begin() + update.first_changed);
    }
    for (DisplayRow& row :
         store.Rows(static_cast<int>(shown.size()), update.rows)) {
      shown.push_back(std::move(row));
    }
    // Even while the asked row lies further on, the row to show must be among the rows this update
    // gives.
    EXPECT_LT(update.row_to_show, update.rows);
  };
  while (store.RowCount() < kRows) take();
  run.join();
  while (shown.size() < static_cast<size_t>(kRows)) take();
  take();  // cells changed since the last batch
  ASSERT_EQ(shown.size(), static_cast<size_t>(kRows));
  for (int i = 0; i < kRows; ++i) {
    ASSERT_EQ(shown[static_cast<size_t>(i)][0], cell(i)) << i;
  }
}

}  // namespace
}  // namespace feed
