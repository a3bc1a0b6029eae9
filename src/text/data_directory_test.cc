#include "text/data_directory.h"

#include <gtest/gtest.h>

namespace feed {
namespace {

TEST(ChooseDataDirectoryTest, BesideTheProgramUnlessInstalled) {
  struct Case {
    const char* program;
    bool writable;
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      // A build or an unpacked folder the user may write.
      {"/home/ann/feed-collector", true, "", "/home/ann",
       "/home/ann/feed-collector"},
      {"/opt/feed", true, "/x", "/home/ann", "/opt/feed"},
      // Installed: a folder the user may not write ...
      {"/opt/feed", false, "", "/home/ann",
       "/home/ann/.local/share/feed-collector"},
      // ... or a system program folder, even for root, who may write it.
      {"/usr/bin", true, "", "/root", "/root/.local/share/feed-collector"},
      {"/usr/local/bin", true, "", "/root",
       "/root/.local/share/feed-collector"},
      {"/bin", true, "", "/root", "/root/.local/share/feed-collector"},
      {"/usrx/bin", true, "", "/root", "/usrx/bin"},
      // XDG_DATA_HOME wins over HOME when it is an absolute path.
      {"/usr/bin", false, "/data/ann", "/home/ann",
       "/data/ann/feed-collector"},
      {"/usr/bin", false, "/data/ann/", "/home/ann",
       "/data/ann/feed-collector"},
      {"/usr/bin", false, "relative/data", "/home/ann",
       "/home/ann/.local/share/feed-collector"},
      {"/usr/bin", false, "", "/home/ann/",
       "/home/ann/.local/share/feed-collector"},
      {"/usr/bin", false, "", "/", "/.local/share/feed-collector"},
      // Nothing known: the program's folder, where writing fails visibly.
      {"/usr/bin", false, "", "", "/usr/bin"},
      {"", false, "", "/home/ann", "/home/ann/.local/share/feed-collector"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " writable=" +
                 (c.writable ? "yes" : "no") + " xdg=" + c.xdg +
                 " home=" + c.home);
    DataDirectoryFacts facts;
    facts.program_directory = c.program;
    facts.program_directory_writable = c.writable;
    facts.xdg_data_home = c.xdg;
    facts.home = c.home;
    EXPECT_EQ(ChooseDataDirectory(facts), c.expected);
  }
}

}  // namespace
}  // namespace feed
