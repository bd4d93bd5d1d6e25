// drag_source <x> <y> <file>…: a small window at x,y from which the files can be dragged as a
// URI list, the way a file manager offers them. The end-to-end tests drag from it onto the
// program with the X test extension, so that a drop travels the same road as a user's.
#include <gtk/gtk.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<gchar*> uris;

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
    gtk_selection_data_set_uris(data, uris.data());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || !gtk_init_check(nullptr, nullptr)) {
        g_printerr("usage: drag_source <x> <y> <file>... (needs a display)\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        uris.push_back(g_filename_to_uri(argv[i], nullptr, nullptr));
    }
    uris.push_back(nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag-source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(area), gtk_label_new("files"));
    gtk_container_add(GTK_CONTAINER(window), area);
    const GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
