/*
 * Checks that ProgramDirectory finds a folder, ends without a separator and gives the same value
 * on a second call.
 */
#include "text/environment.h"

#include <gtest/gtest.h>

namespace feed {
namespace {

TEST(EnvironmentTest, ProgramDirectoryHoldsTheRunningProgram) {
  Text dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  char last = dir.view().back();
  EXPECT_NE(last, '\\');
  EXPECT_NE(last, '/');
  EXPECT_EQ(ProgramDirectory(), dir);  // taken once, never changes
}

}  // namespace
}  // namespace feed
