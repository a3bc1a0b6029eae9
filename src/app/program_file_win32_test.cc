// The Windows program file as Explorer and an installer see it: the version
// in its version resource is the project's, and it carries its icon in the
// sizes Windows shows.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "text/environment.h"
#include "text/win32_strings.h"

namespace feed {
namespace {

std::wstring ProgramFile() {
  return WideFromGbk(ConcatText(ProgramDirectory(), "\\feed-collector.exe"));
}

class VersionResource {
 public:
  explicit VersionResource(const std::wstring& file) {
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, data_.data())) data_.clear();
  }
  bool found() const { return !data_.empty(); }

  const VS_FIXEDFILEINFO* Fixed() {
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data_.data(), L"\\", &value, &length) ||
        length < sizeof(VS_FIXEDFILEINFO)) {
      return nullptr;
    }
    return static_cast<const VS_FIXEDFILEINFO*>(value);
  }

  // A string of the first language the resource lists; "<none>" when absent.
  std::wstring String(const wchar_t* name) {
    struct Translation {
      WORD language;
      WORD code_page;
    }* translation = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation",
                          reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation)) {
      return L"<none>";
    }
    wchar_t path[128];
    std::swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls",
                  translation->language, translation->code_page, name);
    wchar_t* value = nullptr;
    if (!::VerQueryValueW(data_.data(), path, reinterpret_cast<void**>(&value),
                          &length) || length == 0) {
      return L"<none>";
    }
    return std::wstring(value);
  }

 private:
  std::vector<char> data_;
};

TEST(ProgramFileTest, VersionResourceCarriesTheProjectsVersion) {
  // The project's version as CMake has it, "major.minor.patch".
  const std::string expected = FEED_EXPECTED_VERSION;
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(expected.c_str(), "%u.%u.%u", &major, &minor, &patch), 3);

  VersionResource resource(ProgramFile());
  ASSERT_TRUE(resource.found()) << "no version resource in feed-collector.exe";
  const VS_FIXEDFILEINFO* fixed = resource.Fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  for (auto [ms, ls] : {std::pair(fixed->dwFileVersionMS, fixed->dwFileVersionLS),
                        std::pair(fixed->dwProductVersionMS, fixed->dwProductVersionLS)}) {
    EXPECT_EQ(HIWORD(ms), major);
    EXPECT_EQ(LOWORD(ms), minor);
    EXPECT_EQ(HIWORD(ls), patch);
    EXPECT_EQ(LOWORD(ls), 0u);
  }
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  std::wstring version(expected.begin(), expected.end());
  EXPECT_EQ(resource.String(L"FileVersion"), version);
  EXPECT_EQ(resource.String(L"ProductVersion"), version);
  EXPECT_EQ(resource.String(L"ProductName"), L"feed-collector");
  EXPECT_EQ(resource.String(L"OriginalFilename"), L"feed-collector.exe");
  EXPECT_NE(resource.String(L"FileDescription"), L"<none>");
}

// The widths the icon group lists (0 in the directory means 256), each
// image square.
std::set<int> IconGroupSizes(HMODULE module) {
  std::set<int> sizes;
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
  if (found == nullptr) return sizes;
  const BYTE* group = static_cast<const BYTE*>(
      ::LockResource(::LoadResource(module, found)));
  DWORD length = ::SizeofResource(module, found);
  if (group == nullptr || length < 6) return sizes;
  // A 6-byte header (reserved, type 1, count), then 14 bytes per image:
  // width, height, colours, reserved, planes, bits, bytes, resource id.
  int count = group[4] | group[5] << 8;
  for (int i = 0; i < count && 6 + 14 * (i + 1) <= static_cast<int>(length); ++i) {
    const BYTE* entry = group + 6 + 14 * i;
    int width = entry[0] == 0 ? 256 : entry[0];
    int height = entry[1] == 0 ? 256 : entry[1];
    EXPECT_EQ(width, height);
    sizes.insert(width);
  }
  return sizes;
}

TEST(ProgramFileTest, CarriesItsIconFromSmallToLarge) {
  HMODULE module = ::LoadLibraryExW(
      ProgramFile().c_str(), nullptr,
      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  std::set<int> sizes = IconGroupSizes(module);
  // Caption and task bar (16, 32), Explorer's views (48, 256).
  for (int size : {16, 32, 48, 256}) {
    EXPECT_TRUE(sizes.count(size)) << size << " pixels missing";
  }
  // Every image loads at its own size, as the window class loads them.
  for (int size : sizes) {
    HICON icon = static_cast<HICON>(::LoadImageW(
        module, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon, &info)) << size;
    BITMAP colour{};
    ASSERT_NE(info.hbmColor, nullptr) << size;
    ::GetObjectW(info.hbmColor, sizeof(colour), &colour);
    EXPECT_EQ(colour.bmWidth, size);
    EXPECT_EQ(colour.bmHeight, size);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(icon);
  }
  ::FreeLibrary(module);
}

}  // namespace
}  // namespace feed
