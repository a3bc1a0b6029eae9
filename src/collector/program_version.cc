/*
 * Gives the --version line: the program name joined at compile time with FEED_VERSION.
 */
#include "collector/program_version.h"

namespace feed {

std::string_view ProgramVersionLine() { return "feed-collector " FEED_VERSION; }

}  // namespace feed
