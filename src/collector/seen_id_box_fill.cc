/*
 * Fill puts the view's text into the box once and notes the box's revision. Leave hands the box's
 * text back only if the revision moved since then, and then empties the box.
 */
#include "collector/seen_id_box_fill.h"

namespace feed {

void SeenIdBoxFill::Fill(uint64_t revision,
                         const std::function<void(const Text&)>& put) {
  if (!view_ || filled_) return;
  put(view_->TextForBox());
  filled_revision_ = revision;
  filled_ = true;
}

void SeenIdBoxFill::Leave(uint64_t revision, const std::function<Text()>& read,
                          const std::function<void()>& empty) {
  if (!view_ || !filled_) return;
  if (revision != filled_revision_) {
    Text edited = read();
    view_->BoxLeft(&edited);
  } else {
    view_->BoxLeft(nullptr);
  }
  empty();
  filled_ = false;
}

}  // namespace feed
