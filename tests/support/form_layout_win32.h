// Checks of the main window's layout as the user sees it, whatever the
// resolution the form was laid out for. Windows test programs only.

#ifndef FEED_COLLECTOR_TESTS_SUPPORT_FORM_LAYOUT_WIN32_H_
#define FEED_COLLECTOR_TESTS_SUPPORT_FORM_LAYOUT_WIN32_H_

#include <windows.h>

#include <ostream>

namespace feed {

// A place in a window's client area, as the form gives places.
struct ControlPlace {
  LONG left, top, width, height;
  friend bool operator==(const ControlPlace&, const ControlPlace&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ControlPlace& p) {
    return out << p.left << "," << p.top << " " << p.width << "x" << p.height;
  }
};

// Where |control| lies in its parent's client area.
ControlPlace PlaceOf(HWND control);

// Adds a test failure for each control of the main window |window| that
// lies outside its client area (the hidden seen-id box: that is not
// wholly below it), for each two controls that overlap, and for each of
// the two that the form lays over another on purpose (the status line
// over the link box, the pause box inside its label) that is not wholly
// inside that one. Any thread; the window may be another process's.
void ExpectControlsInsideAndApart(HWND window);

}  // namespace feed

#endif  // FEED_COLLECTOR_TESTS_SUPPORT_FORM_LAYOUT_WIN32_H_
