// The program's icon as PNG images, built into the program so that its
// window shows the icon wherever the program runs from (a build folder,
// an unpacked archive, an installed package).

#ifndef FEED_COLLECTOR_COLLECTOR_PROGRAM_ICON_IMAGES_H_
#define FEED_COLLECTOR_COLLECTOR_PROGRAM_ICON_IMAGES_H_

#include <span>

namespace feed {

// One size of the icon: a square PNG image |size| pixels a side.
struct ProgramIconImage {
  int size;
  std::span<const unsigned char> png;
};

// Every size, smallest first: 16 to 256 pixels. The data is static.
std::span<const ProgramIconImage> ProgramIconImages();

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_PROGRAM_ICON_IMAGES_H_
