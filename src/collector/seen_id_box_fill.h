// The hidden seen-id box's fill and empty, written once for every window
// (the Win32 and GTK windows, the headless window, the tests' fake): each
// window only puts text into its box, reads it, and empties it.

#ifndef FEED_COLLECTOR_COLLECTOR_SEEN_ID_BOX_FILL_H_
#define FEED_COLLECTOR_COLLECTOR_SEEN_ID_BOX_FILL_H_

#include <cstdint>
#include <functional>

#include "collector/seen_id_view.h"
#include "text/text_primitives.h"

namespace feed {

// Whether the hidden seen-id box holds its view's text: it is filled as it
// takes the keyboard focus and emptied, with the user's edit handed back,
// as it loses it (see SeenIdView). The window's thread only.
class SeenIdBoxFill {
 public:
  void ShowFrom(SeenIdView& view) { view_ = &view; }
  // Whether the box holds the view's text now.
  bool filled() const { return filled_; }

  // The box takes the focus and its text has revision |revision|: when it
  // has a view and is not filled yet, |put| puts the view's text into it
  // without counting a change.
  void Fill(uint64_t revision, const std::function<void(const Text&)>& put);
  // The box loses the focus with revision |revision|: when it is filled,
  // the view gets the box's text (read with |read|) if the user changed it
  // since, and |empty| then empties it without counting a change.
  void Leave(uint64_t revision, const std::function<Text()>& read,
             const std::function<void()>& empty);

 private:
  SeenIdView* view_ = nullptr;
  bool filled_ = false;
  uint64_t filled_revision_ = 0;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_SEEN_ID_BOX_FILL_H_
