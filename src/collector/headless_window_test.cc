/*
 * Runs the shared window contract and collector app suites against HeadlessWindow through a probe,
 * then checks two things only this window has: the settings it starts with, and requests queued
 * before Run.
 */
#include "collector/headless_window.h"

#include "collector/collector_app_test.h"
#include "collector/main_window_contract_test.h"

namespace feed {
namespace {

// Each action is queued and then WaitUntilServed blocks until the loop has taken it, so the suites
// see a handler's effects as soon as the probe call returns.
class HeadlessProbe : public MainWindowProbe {
 public:
  explicit HeadlessProbe(HeadlessWindow& window) : window_(window) {}
  Text CellText(int row, int column) override {
    return window_.CellText(row, column);
  }
  Text LabelCaption(Label label) override {
    return window_.LabelCaption(label);
  }
  bool IsRowInView(int row) override { return window_.IsRowInView(row); }
  bool IsShown() override { return window_.IsShown(); }
  void ClickCheckBox() override {
    window_.ToggleCheckBox();
    window_.WaitUntilServed();
  }
  void ClickCollect() override {
    window_.ClickCollect();
    window_.WaitUntilServed();
  }
  void PressClose() override {
    window_.RequestClose();
    window_.WaitUntilServed();
  }
  void FocusSeenIdBox() override {
    window_.FocusSeenIdBox();
    window_.WaitUntilServed();
  }
  // Moving the focus to the count box is modelled here only as the seen-id box losing it, which
  // hands the user's edits back and empties that box.
  void FocusCountBox() override {
    window_.LeaveSeenIdBox();
    window_.WaitUntilServed();
  }
  void TypeOverSeenIdBox(const Text& text) override {
    window_.TypeOverSeenIdBox(text);
    window_.WaitUntilServed();
  }

 private:
  HeadlessWindow& window_;
};

MainWindowContract HeadlessContract() {
  return MainWindowContract{
      "Headless", [] { return std::make_unique<HeadlessWindow>(); },
      [](MainWindow& window) -> std::unique_ptr<MainWindowProbe> {
        // The cast holds because this contract's factory, just above, makes only HeadlessWindow
        // objects.
        return std::make_unique<HeadlessProbe>(
            static_cast<HeadlessWindow&>(window));
      }};
}

// Names each instantiated test after its contract, here "Headless".
std::string ContractName(
    const testing::TestParamInfo<MainWindowContract>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Headless, MainWindowContractTest,
                         testing::Values(HeadlessContract()), ContractName);
INSTANTIATE_TEST_SUITE_P(Headless, CollectorAppTest,
                         testing::Values(HeadlessContract()), ContractName);

// The settings can be read straight after construction, with no loop running.
TEST(HeadlessWindowTest, StartsWithTheCommandLinesSettings) {
  HeadlessSettings settings;
  settings.fetchCount = Text("7");
  settings.pauseMs = Text("0");
  settings.suppressDuplicates = false;
  HeadlessWindow window(settings);
  EXPECT_EQ(window.EditText(EditBox::编辑框_采集次数), Text("7"));
  EXPECT_EQ(window.EditText(EditBox::编辑框_采集延时), Text("0"));
  EXPECT_FALSE(window.IsChecked(CheckBox::选择框_是否去重复));
}

TEST(HeadlessWindowTest, WhatIsAskedBeforeTheLoopWaitsForIt) {
  // A close asked for before the loop starts (a signal at start-up) ends
  // the loop before a collect click queued after it is taken.
  HeadlessWindow window;
  int clicks = 0;
  MainWindowEvents events;
  events.collectClicked = [&] { ++clicks; };
  // No closeRequested handler is set, so the queued close ends the loop and the click queued
  // behind it is dropped.
  window.RequestClose();
  window.ClickCollect();
  EXPECT_EQ(window.Run(events), 0);
  EXPECT_EQ(clicks, 0);
  // Gone: reads give nothing and nothing is queued any more.
  Text text("x");
  EXPECT_FALSE(window.ReadEditText(EditBox::编辑框_采集次数, text));
  window.ClickCollect();
  // With the loop ended this returns at once; clicks staying 0 shows the click was dropped rather
  // than still waiting.
  window.WaitUntilServed();
  EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace feed
