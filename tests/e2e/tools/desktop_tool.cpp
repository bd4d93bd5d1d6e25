// desktop_tool screenshot <file.png> | close <window id>: what the end-to-end tests do to the
// desktop without a window manager. "screenshot" saves the whole screen as a PNG, for a program
// WebDriver does not drive (the installed one); "close" asks a window to close the way a window
// manager's close button does (WM_DELETE_WINDOW), so that the program ends as on a user's click.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace {

int screenshot(const char* file) {
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                 gdk_window_get_height(root));
    GError* error = nullptr;
    if (shot == nullptr || !gdk_pixbuf_save(shot, file, "png", &error, nullptr)) {
        g_printerr("desktop_tool: cannot save %s: %s\n", file, error ? error->message : "no image");
        return 1;
    }
    g_object_unref(shot);
    return 0;
}

int close_window(const char* id) {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(std::strtoul(id, nullptr, 0));
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XSync(display, False);
    return sent != 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || !gtk_init_check(nullptr, nullptr)) {
        g_printerr(
            "usage: desktop_tool screenshot <file.png> | close <window id> (needs a display)\n");
        return 2;
    }
    if (std::strcmp(argv[1], "screenshot") == 0) {
        return screenshot(argv[2]);
    }
    if (std::strcmp(argv[1], "close") == 0) {
        return close_window(argv[2]);
    }
    g_printerr("desktop_tool: unknown command %s\n", argv[1]);
    return 2;
}
