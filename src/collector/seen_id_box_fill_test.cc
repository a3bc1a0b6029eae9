#include "collector/seen_id_box_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace feed {
namespace {

// A seen-id view that gives "1\r\n" and records what it was handed back.
class RecordingView : public SeenIdView {
 public:
  Text TextForBox() override {
    ++fills;
    return Text("1\r\n");
  }
  void BoxLeft(const Text* edited) override {
    left.push_back(edited ? std::string(edited->view()) : "(unchanged)");
  }
  int fills = 0;
  std::vector<std::string> left;
};

TEST(SeenIdBoxFillTest, FillsOnceAndHandsBackOnlyAnEdit) {
  struct Case {
    const char* name;
    bool has_view;
    // The box's revision as it takes the focus, then as it loses it.
    uint64_t revision_in, revision_out;
    int fills;
    std::vector<std::string> left;
  } cases[] = {
      {"no view: nothing happens", false, 0, 1, 0, {}},
      {"left unchanged", true, 4, 4, 1, {"(unchanged)"}},
      {"edited", true, 4, 6, 1, {"2\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingView view;
    SeenIdBoxFill fill;
    if (c.has_view) fill.ShowFrom(view);
    std::string box;
    int empties = 0;
    auto put = [&](const Text& text) { box = std::string(text.view()); };
    fill.Fill(c.revision_in, put);
    fill.Fill(c.revision_in, put);  // already filled: not again
    EXPECT_EQ(box, c.has_view ? "1\r\n" : "");
    fill.Leave(
        c.revision_out, [] { return Text("2\r\n"); }, [&] { ++empties; });
    fill.Leave(
        c.revision_out, [] { return Text("3\r\n"); }, [&] { ++empties; });
    EXPECT_EQ(view.fills, c.fills);
    EXPECT_EQ(view.left, c.left);
    EXPECT_EQ(empties, c.has_view ? 1 : 0);
  }
}

}  // namespace
}  // namespace feed
