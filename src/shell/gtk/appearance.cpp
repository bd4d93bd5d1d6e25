// Desktops publish the user's light or dark choice through the settings portal
// (org.freedesktop.appearance color-scheme: 1 prefers dark). GTK 3 does not read it, and the web
// view derives the page's prefers-color-scheme from GTK's dark-theme preference, so the shell
// copies the portal's value into that preference at start and whenever it changes. Without a
// portal GTK's own settings stay as they are.
#include "shell/gtk/gtk_shell.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <string>

namespace tabvista::shell::gtk {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";

void apply_color_scheme(GVariant* value) {
    // The value may arrive wrapped in one or two variants depending on the call.
    while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    if (value == nullptr) {
        return;
    }
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     g_variant_get_uint32(value) == 1 ? TRUE : FALSE, nullptr);
    }
    g_variant_unref(value);
}

void on_setting_changed(GDBusProxy*, gchar*, gchar* signal, GVariant* parameters, gpointer) {
    if (g_strcmp0(signal, "SettingChanged") != 0) {
        return;
    }
    const gchar* name_space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
    if (g_strcmp0(name_space, "org.freedesktop.appearance") == 0 &&
        g_strcmp0(key, "color-scheme") == 0) {
        apply_color_scheme(value);
    } else if (value != nullptr) {
        g_variant_unref(value);
    }
}

void on_read(GObject* source, GAsyncResult* result, gpointer) {
    GVariant* reply = g_dbus_proxy_call_finish(G_DBUS_PROXY(source), result, nullptr);
    if (reply == nullptr) {
        return;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    apply_color_scheme(value);
    g_variant_unref(reply);
}

void on_proxy(GObject*, GAsyncResult* result, gpointer) {
    GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, nullptr);
    if (proxy == nullptr) {
        return;
    }
    // Kept for the life of the process, to hear every change.
    g_signal_connect(proxy, "g-signal", G_CALLBACK(on_setting_changed), nullptr);
    g_dbus_proxy_call(proxy, "Read",
                      g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
                      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, on_read, nullptr);
}

} // namespace

void follow_desktop_appearance() {
    // No session bus, no portal: nothing to follow. Asking GIO for the bus without one would
    // start a bus of its own that outlives the program.
    const char* runtime_dir = g_getenv("XDG_RUNTIME_DIR");
    const std::string socket = runtime_dir != nullptr ? std::string(runtime_dir) + "/bus" : "";
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr &&
        (socket.empty() || !g_file_test(socket.c_str(), G_FILE_TEST_EXISTS))) {
        return;
    }
    g_dbus_proxy_new_for_bus(
        G_BUS_TYPE_SESSION,
        static_cast<GDBusProxyFlags>(G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES |
                                     G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START),
        nullptr, kPortalName, kPortalPath, kSettingsInterface, nullptr, on_proxy, nullptr);
}

} // namespace tabvista::shell::gtk
