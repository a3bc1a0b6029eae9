// The program's icon on a GTK window.

#ifndef FEED_COLLECTOR_COLLECTOR_PROGRAM_ICON_GTK_H_
#define FEED_COLLECTOR_COLLECTOR_PROGRAM_ICON_GTK_H_

#include <gtk/gtk.h>

namespace feed {

// Gives |window| the program's icon in every size it is built with; the
// window manager and the task bar pick the size they show. Call on the GTK
// thread. False (and the window keeps the icon it had) when an image cannot
// be decoded.
bool SetProgramIcon(GtkWindow* window);

}  // namespace feed

#endif  // FEED_COLLECTOR_COLLECTOR_PROGRAM_ICON_GTK_H_
