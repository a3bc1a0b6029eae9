// The program's version, as the build was configured with it.

#ifndef FEED_COLLECTOR_COLLECTOR_PROGRAM_VERSION_H_
#define FEED_COLLECTOR_COLLECTOR_PROGRAM_VERSION_H_

#include <string_view>

namespace feed {

// The line that --version prints: "feed-collector " and the version as
// "major.minor.patch", for example "feed-collector 1.0.0".
std::string_view ProgramVersionLine();

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_PROGRAM_VERSION_H_
