# Writes a C++ source that holds the program's icon PNGs as byte arrays and
# defines ProgramIconImages() (collector/program_icon_images.h) over them.
# Run as
#   cmake -DICON_DIR=dir -DSIZES="16;32;..." -DOUTPUT=file.cc -P embed_icon_images.cmake
# where ICON_DIR holds feed-collector-<size>.png for each size.
cmake_minimum_required(VERSION 3.25)
set(arrays "")
set(table "")
foreach(size IN LISTS SIZES)
  file(READ "${ICON_DIR}/feed-collector-${size}.png" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Lines of 16 bytes.
  string(REPEAT "0x..," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays
         "const unsigned char kPng${size}[] = {\n    ${bytes}\n};\n")
  string(APPEND table "    {${size}, kPng${size}},\n")
endforeach()
file(CONFIGURE OUTPUT "${OUTPUT}" @ONLY CONTENT
"// Made by cmake/embed_icon_images.cmake from src/app/icon: do not edit.
#include \"collector/program_icon_images.h\"

namespace feed {
namespace {

@arrays@
const ProgramIconImage kImages[] = {
@table@};

}  // namespace

std::span<const ProgramIconImage> ProgramIconImages() { return kImages; }

}  // namespace feed
")
