/*
 * Checks the main window's layout by mapping each control's screen rectangle into its parent's
 * client coordinates, then testing those rectangles against one another. Each listed control must
 * lie within the client rectangle, and the hidden seen-id box must start at or below its bottom.
 * Every pair of controls must either nest as the table declares or not intersect at all. PlaceOf
 * turns the same mapped rectangle into left, top, width and height.
 */
#include "tests/support/form_layout_win32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "collector/main_window_win32.h"

namespace feed {
namespace {

// GetWindowRect gives screen coordinates. MapWindowPoints with a null source treats the RECT as
// two POINTs and converts both corners, so the result compares directly with GetClientRect's
// rectangle, which starts at (0,0).
RECT RectOf(HWND control) {
  RECT rect{};
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, ::GetParent(control),
                    reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Equal edges count as inside: a control whose right edge equals the client's right still passes.
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top &&
         inner.right <= outer.right && inner.bottom <= outer.bottom;
}

std::string Show(const RECT& r) {
  char text[80];
  std::snprintf(text, sizeof(text), "(%ld,%ld)-(%ld,%ld)", r.left, r.top,
                r.right, r.bottom);
  return text;
}

}  // namespace

ControlPlace PlaceOf(HWND control) {
  RECT r = RectOf(control);
  // For example, (10,20)-(110,45) gives 10,20 100x25.
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void ExpectControlsInsideAndApart(HWND window) {
  struct Control {
    int id;
    const char* name;
    int inside;  // the control it lies in on purpose, or 0
  };
  const Control controls[] = {
      {win32::kLinkBoxId, "超级链接框1", 0},
      {win32::kStatusLabelId, "透明标签3", win32::kLinkBoxId},
      {win32::kPauseBoxId, "编辑框_采集延时", win32::kPauseLabelId},
      {win32::kPauseLabelId, "透明标签2", 0},
      {win32::kCheckBoxId, "选择框_是否去重复", 0},
      {win32::kCountLabelId, "透明标签1", 0},
      {win32::kCountBoxId, "编辑框_采集次数", 0},
      {win32::kCollectButtonId, "按钮_采集", 0},
      {win32::kListId, "超级列表框1", 0},
  };
  RECT client{};
  ASSERT_TRUE(::GetClientRect(window, &client));
  // Filled in the order of |controls|, so index i names the same control in both arrays.
  RECT places[std::size(controls)];
  for (size_t i = 0; i < std::size(controls); ++i) {
    HWND control = ::GetDlgItem(window, controls[i].id);
    // ASSERT leaves the function, so a missing control stops the check before any overlap test.
    ASSERT_NE(control, nullptr) << controls[i].name;
    places[i] = RectOf(control);
    EXPECT_TRUE(Inside(places[i], client))
        << controls[i].name << " at " << Show(places[i]) << " in " << Show(client);
  }
  RECT hidden = RectOf(::GetDlgItem(window, win32::kSeenIdBoxId));
  EXPECT_GE(hidden.top, client.bottom) << "编辑框_去重复 at " << Show(hidden);

  for (size_t i = 0; i < std::size(controls); ++i) {
    for (size_t j = i + 1; j < std::size(controls); ++j) {
      const Control& a = controls[i];
      const Control& b = controls[j];
      // A declared nesting replaces the overlap test for that pair, since nested rectangles always
      // intersect. Both directions are tested because each pair is visited once, with i < j.
      if (a.inside == b.id || b.inside == a.id) {
        bool a_in_b = a.inside == b.id;
        EXPECT_TRUE(a_in_b ? Inside(places[i], places[j])
                           : Inside(places[j], places[i]))
            << (a_in_b ? a.name : b.name) << " is not inside "
            << (a_in_b ? b.name : a.name) << ": " << Show(places[i]) << " "
            << Show(places[j]);
        continue;
      }
      RECT both;
      // IntersectRect reports only a non-empty intersection, so two controls that merely share an
      // edge do not overlap.
      EXPECT_FALSE(::IntersectRect(&both, &places[i], &places[j]))
          << a.name << " at " << Show(places[i]) << " overlaps " << b.name
          << " at " << Show(places[j]);
    }
  }
}

}  // namespace feed
