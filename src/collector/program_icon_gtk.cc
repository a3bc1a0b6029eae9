#include "collector/program_icon_gtk.h"

#include "collector/program_icon_images.h"

namespace feed {
namespace {

// A new image decoded from |png|, or nullptr.
GdkPixbuf* DecodePng(std::span<const unsigned char> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* image = nullptr;
  bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
  // Closed either way: the loader wants its close call even after a failure.
  if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
    image = gdk_pixbuf_loader_get_pixbuf(loader);
    if (image != nullptr) g_object_ref(image);
  }
  g_object_unref(loader);
  return image;
}

}  // namespace

bool SetProgramIcon(GtkWindow* window) {
  GList* images = nullptr;
  bool whole = true;
  for (const ProgramIconImage& icon : ProgramIconImages()) {
    GdkPixbuf* image = DecodePng(icon.png);
    if (image == nullptr) {
      whole = false;
      break;
    }
    images = g_list_append(images, image);
  }
  if (whole) gtk_window_set_icon_list(window, images);
  g_list_free_full(images, g_object_unref);
  return whole;
}

}  // namespace feed
