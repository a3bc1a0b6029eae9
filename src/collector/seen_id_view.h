// How the hidden box 编辑框_去重复 and a text the program keeps meet,
// without either knowing the other's type: the window fills the box from a
// SeenIdView and hands its text back (main_window.h), and the keeper reads
// the box meanwhile through a SeenIdBox (seen_id_list.h).

#ifndef FEED_COLLECTOR_COLLECTOR_SEEN_ID_VIEW_H_
#define FEED_COLLECTOR_COLLECTOR_SEEN_ID_VIEW_H_

#include <cstdint>

#include "text/text_primitives.h"

namespace feed {

// A text the program keeps and the hidden box shows: the box holds it only
// while the user can reach it (while it has the keyboard focus), so that a
// list of a million lines costs the window nothing until then. Called on
// the window's thread; it must not wait for anything that waits for the
// window's thread.
class SeenIdView {
 public:
  virtual ~SeenIdView() = default;
  // The box takes the keyboard focus: the text to fill it with.
  virtual Text TextForBox() = 0;
  // The box loses the focus (or the window's loop ends while it has it):
  // |edited| is the box's whole text when the user changed it since it was
  // filled, null otherwise. The box is emptied afterwards.
  virtual void BoxLeft(const Text* edited) = 0;
};

// The box as the keeper of its text reads it while the box holds the text:
// any thread, with the window's own guarantees (main_window.h).
class SeenIdBox {
 public:
  virtual ~SeenIdBox() = default;
  // A number that changes whenever the box's text changes.
  virtual uint64_t Revision() = 0;
  // Puts the box's whole text into |text|; false, leaving |text| alone,
  // once the window is gone.
  virtual bool Read(Text& text) = 0;
};

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_SEEN_ID_VIEW_H_
