// Files dropped on a window reach its page as paths. The web view never tells the page where a
// dropped file lives, so the shell reads the URI list itself when the drop happens and lets the
// web view carry on with the drop as usual (the page's navigation rules keep it in place).
#include "shell/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>

namespace tabvista::shell::gtk {

namespace {

struct DropTarget {
    Shell* shell;
    std::string label;
    // The web view also asks for the dragged data while the pointer merely moves over it; only
    // the data that arrives after a drop is delivered.
    bool dropped = false;
};

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                      gpointer data) {
    auto* target = static_cast<DropTarget*>(data);
    target->dropped = true;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return FALSE;
}

void on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* selection,
                           guint, guint, gpointer data) {
    auto* target = static_cast<DropTarget*>(data);
    if (!target->dropped) {
        return;
    }
    gchar** uris = gtk_selection_data_get_uris(selection);
    if (uris == nullptr) {
        return;
    }
    target->dropped = false;
    nlohmann::json paths = nlohmann::json::array();
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
        if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
            paths.push_back(path);
            g_free(path);
        }
    }
    g_strfreev(uris);
    if (!paths.empty()) {
        target->shell->deliver_event(target->label, "shell-drop", {{"paths", paths}});
    }
}

} // namespace

void connect_drop(Shell& shell, WebKitWebView* view, const std::string& label) {
    auto* target = new DropTarget{&shell, label};
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), target);
    g_signal_connect_data(
        view, "drag-data-received", G_CALLBACK(on_drag_data_received), target,
        [](gpointer data, GClosure*) { delete static_cast<DropTarget*>(data); }, GConnectFlags{});
}

} // namespace tabvista::shell::gtk
