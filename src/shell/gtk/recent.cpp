// The desktop's recently used files through GTK's recent manager (~/.local/share/
// recently-used.xbel), which the file dialogs and other programs read too. Tabvista's own entries
// are told apart by its application name and a group: "tabvista-opened" for files read into a
// sheet, "tabvista-exported" for files it wrote.
#include "shell/app_info.hpp"
#include "shell/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>

namespace tabvista::shell::gtk {

namespace {

constexpr const char* kOpenedGroup = "tabvista-opened";
constexpr const char* kExportedGroup = "tabvista-exported";

// The manager writes its file a quarter of a second after a change, on the main loop; until
// "changed" has run an addition lives only in this process.
bool unsaved_addition = false;

GtkRecentManager* manager() {
    static GtkRecentManager* const shared = [] {
        GtkRecentManager* found = gtk_recent_manager_get_default();
        g_signal_connect(found, "changed",
                         G_CALLBACK(+[](GtkRecentManager*, gpointer) { unsaved_addition = false; }),
                         nullptr);
        return found;
    }();
    return shared;
}

} // namespace

void add_recent_file(const RecentUseOf& used) {
    gchar* uri = g_filename_to_uri(used.path.c_str(), nullptr, nullptr);
    if (uri == nullptr) {
        return;
    }
    gchar* content_type = g_content_type_guess(used.path.c_str(), nullptr, 0, nullptr);
    gchar* mime_type = g_content_type_get_mime_type(content_type);
    const gchar* groups[] = {used.use == RecentUse::opened ? kOpenedGroup : kExportedGroup,
                             nullptr};
    GtkRecentData data{};
    data.mime_type = mime_type != nullptr ? mime_type : const_cast<gchar*>("text/csv");
    data.app_name = const_cast<gchar*>(kProductName);
    data.app_exec = const_cast<gchar*>("tabvista %f");
    data.groups = const_cast<gchar**>(groups);
    if (gtk_recent_manager_add_full(manager(), uri, &data)) {
        unsaved_addition = true;
    }
    g_free(mime_type);
    g_free(content_type);
    g_free(uri);
}

std::vector<RecentFile> tabvista_recent_files(std::size_t limit) {
    std::vector<RecentFile> found;
    GList* items = gtk_recent_manager_get_items(manager());
    for (GList* item = items; item != nullptr; item = item->next) {
        auto* info = static_cast<GtkRecentInfo*>(item->data);
        const gchar* exec = nullptr;
        guint count = 0;
        time_t used_at = 0;
        if (!gtk_recent_info_has_group(info, kOpenedGroup) ||
            !gtk_recent_info_get_application_info(info, kProductName, &exec, &count, &used_at)) {
            continue;
        }
        gchar* path = g_filename_from_uri(gtk_recent_info_get_uri(info), nullptr, nullptr);
        if (path != nullptr) {
            found.push_back(RecentFile{path, static_cast<long long>(used_at)});
            g_free(path);
        }
    }
    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(gtk_recent_info_unref));
    std::stable_sort(found.begin(), found.end(), [](const RecentFile& a, const RecentFile& b) {
        return a.used_at > b.used_at;
    });
    if (found.size() > limit) {
        found.resize(limit);
    }
    return found;
}

void save_recent_files() {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::seconds(1);
    while (unsaved_addition && clock::now() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(10'000);
    }
}

} // namespace tabvista::shell::gtk
