#include "text/data_directory.h"

#include <gtest/gtest.h>

namespace feed {
namespace {

TEST(ChooseDataDirectoryTest, BesideTheProgramUnlessInstalled) {
  const std::vector<std::string_view> posix = {"/usr", "/bin", "/sbin"};
  const std::vector<std::string_view> windows = {
      "C:\\Program Files", "C:\\Program Files (x86)\\"};
  struct Case {
    const char* program;
    bool writable;
    const std::vector<std::string_view>& program_folders;
    const char* user_data_home;
    const char* expected;
  } cases[] = {
      // A build or an unpacked folder the user may write.
      {"/home/ann/feed-collector", true, posix, "/home/ann/.local/share",
       "/home/ann/feed-collector"},
      {"/opt/feed", true, posix, "/x", "/opt/feed"},
      // Installed: a folder the user may not write ...
      {"/opt/feed", false, posix, "/home/ann/.local/share",
       "/home/ann/.local/share/feed-collector"},
      // ... or a system program folder, even for root, who may write it.
      {"/usr/bin", true, posix, "/root/.local/share",
       "/root/.local/share/feed-collector"},
      {"/usr/local/bin", true, posix, "/root/.local/share",
       "/root/.local/share/feed-collector"},
      {"/bin", true, posix, "/root/.local/share",
       "/root/.local/share/feed-collector"},
      {"/usrx/bin", true, posix, "/root/.local/share", "/usrx/bin"},
      {"/usr/bin", false, posix, "/data/ann/", "/data/ann/feed-collector"},
      {"/usr/bin", false, posix, "/", "/feed-collector"},
      // Nothing known: the program's folder, where writing fails visibly.
      {"/usr/bin", false, posix, "", "/usr/bin"},
      {"", false, posix, "/home/ann/.local/share",
       "/home/ann/.local/share/feed-collector"},

      // Windows: an unpacked zip the user may write.
      {"C:\\Users\\ann\\Downloads\\feed-collector", true, windows,
       "C:\\Users\\ann\\AppData\\Local",
       "C:\\Users\\ann\\Downloads\\feed-collector"},
      // Installed under Program Files, writable or not (an administrator,
      // or Wine as root, may write there), in any letter case.
      {"C:\\Program Files\\feed-collector", true, windows,
       "C:\\Users\\ann\\AppData\\Local",
       "C:\\Users\\ann\\AppData\\Local\\feed-collector"},
      {"c:\\program files\\feed-collector", false, windows,
       "C:\\Users\\ann\\AppData\\Local\\",
       "C:\\Users\\ann\\AppData\\Local\\feed-collector"},
      {"C:\\Program Files (x86)\\feed-collector", true, windows,
       "C:\\Users\\ann\\AppData\\Local",
       "C:\\Users\\ann\\AppData\\Local\\feed-collector"},
      {"C:\\Program Files Extra\\feed", true, windows,
       "C:\\Users\\ann\\AppData\\Local", "C:\\Program Files Extra\\feed"},
      // A folder the user may not write, anywhere.
      {"D:\\tools", false, windows, "C:\\Users\\ann\\AppData\\Local",
       "C:\\Users\\ann\\AppData\\Local\\feed-collector"},
      // No LOCALAPPDATA known.
      {"C:\\Program Files\\feed-collector", true, windows, "",
       "C:\\Program Files\\feed-collector"},
  };
  for (const Case& c : cases) {
    bool isWindows = &c.program_folders == &windows;
    SCOPED_TRACE(std::string(c.program) + " writable=" +
                 (c.writable ? "yes" : "no") + " user=" + c.user_data_home);
    DataDirectoryFacts facts;
    facts.program_directory = c.program;
    facts.program_directory_writable = c.writable;
    facts.program_folders = c.program_folders;
    facts.user_data_home = c.user_data_home;
    facts.separator = isWindows ? '\\' : '/';
    facts.ignores_case = isWindows;
    EXPECT_EQ(ChooseDataDirectory(facts), c.expected);
  }
}

TEST(XdgDataHomeTest, AbsoluteXdgDataHomeElseHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"", "/home/ann", "/home/ann/.local/share"},
      {"/data/ann", "/home/ann", "/data/ann"},
      {"/data/ann/", "/home/ann", "/data/ann"},
      {"relative/data", "/home/ann", "/home/ann/.local/share"},
      {"", "/home/ann/", "/home/ann/.local/share"},
      {"", "/", "/.local/share"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("xdg=") + c.xdg + " home=" + c.home);
    EXPECT_EQ(XdgDataHome(c.xdg, c.home), c.expected);
  }
}

}  // namespace
}  // namespace feed
