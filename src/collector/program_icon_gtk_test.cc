/*
 * Checks the icon images built into the program and the icon list of the GTK main window. Each
 * built-in PNG must decode to a square of its listed size with a clear corner and an opaque
 * middle, and the sizes must run in order from 16 to 256. The window test then expects exactly
 * those sizes, in the same order, on the created main window.
 */
#include "collector/program_icon_gtk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "collector/main_window_gtk.h"
#include "collector/program_icon_images.h"

namespace feed {
namespace {

// The sizes in table order.
std::vector<int> BuiltInSizes() {
  std::vector<int> sizes;
  for (const ProgramIconImage& icon : ProgramIconImages()) {
    sizes.push_back(icon.size);
  }
  return sizes;
}

TEST(ProgramIconTest, EachBuiltInImageIsASquarePngOfItsSizeWithTransparency) {
  std::vector<int> sizes = BuiltInSizes();
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.front(), 16);
  EXPECT_EQ(sizes.back(), 256);
  EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
  for (const ProgramIconImage& icon : ProgramIconImages()) {
    SCOPED_TRACE(icon.size);
    // The stream reads the built-in bytes in place; nothing frees them, which fits data that is
    // static.
    GInputStream* stream = g_memory_input_stream_new_from_data(
        icon.png.data(), static_cast<gssize>(icon.png.size()), nullptr);
    GdkPixbuf* image = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
    g_object_unref(stream);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(image), icon.size);
    EXPECT_EQ(gdk_pixbuf_get_height(image), icon.size);
    // The mark's corners are rounded off: the image's corner is clear, its
    // middle is not.
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(image));
    const guchar* pixels = gdk_pixbuf_get_pixels(image);
    int stride = gdk_pixbuf_get_rowstride(image);
    int middle = icon.size / 2;
    // With alpha, each pixel takes four bytes, so byte 3 is the alpha of the top-left pixel.
    EXPECT_EQ(pixels[3], 0);
    // The middle pixel's alpha: at size 16, middle is 8, so the byte is at 8 times the stride plus
    // 35.
    EXPECT_EQ(pixels[middle * stride + middle * 4 + 3], 255);
    g_object_unref(image);
  }
}

TEST(ProgramIconTest, TheMainWindowCarriesEverySize) {
  // Skips without DISPLAY and also when the display cannot be opened, so only a display that works
  // tests the window.
  if (std::getenv("DISPLAY") == nullptr) {
    GTEST_SKIP() << "no X display: run under Xvfb (scripts/test does)";
  }
  std::unique_ptr<GtkMainWindow> window = CreateGtkMainWindow();
  if (!window) GTEST_SKIP() << "cannot open the display " << std::getenv("DISPLAY");
  // The returned list is a copy whose images are not referenced, so only the list itself is freed.
  GList* icons = gtk_window_get_icon_list(GTK_WINDOW(window->controls().window));
  std::vector<int> sizes;
  for (GList* icon = icons; icon != nullptr; icon = icon->next) {
    GdkPixbuf* image = GDK_PIXBUF(icon->data);
    EXPECT_EQ(gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image));
    sizes.push_back(gdk_pixbuf_get_width(image));
  }
  g_list_free(icons);
  // Matching in order and count shows that no image was dropped or reordered on the way to the
  // window.
  EXPECT_EQ(sizes, BuiltInSizes());
}

}  // namespace
}  // namespace feed
