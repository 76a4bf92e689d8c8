// The permission manifests the shell's plugins publish: every command of each plugin,
// the core plugins' default sets (together "core:default") and scope permissions.
#include "shell/capabilities.hpp"

namespace velmor::shell {
namespace {

// Takes the first list by value and extends that copy, so a caller's list stays as it was.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Entries keep the order of the calls below and nothing merges duplicates: naming a plugin twice
// would produce two entries.
std::vector<PluginPermissions> build_manifest() {
  std::vector<PluginPermissions> m;
  // A core entry carries two lists: all its commands, and the subset that is on by default. For
  // "app" the 8 defaults and 4 further names give 12 commands, of which 8 are default. Leaving out
  // the second list makes the whole plugin default.
  auto core = [&](std::string plugin, std::vector<std::string> defaults, std::vector<std::string> more = {}) {
    m.push_back({std::move(plugin), true, joined(defaults, more), defaults, {}});
  };
  // These entries have the core flag off and an empty default list, so none of their commands
  // become part of "core:default".
  auto plugin = [&](std::string name, std::vector<std::string> commands, std::vector<std::string> scopes = {}) {
    m.push_back({std::move(name), false, std::move(commands), {}, std::move(scopes)});
  };

  // Listing a command does not implement it: AppPlugin has bodies for version, name and
  // identifier, and handle answers false for the other names.
  core("app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
               "supports_multiple_windows", "version", "shell_version"},
       {"app_hide", "app_show", "default_window_icon", "set_app_theme"});
  core("event", {"emit", "emit_to", "listen", "unlisten"});
  core("image", {"from_bytes", "from_path", "new", "rgba", "size"});
  core("menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
                "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
                "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                "set_text", "text"});
  core("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"});
  core("resources", {"close"});
  core("tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
                "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
                "set_visible"});
  // Creating, moving, focusing or closing a webview stays outside the default set; the defaults
  // query webviews or toggle the developer tools.
  core("webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"},
       {"create_webview", "create_webview_window", "set_webview_focus", "set_webview_position", "set_webview_size",
        "webview_close"});
  // The defaults are mostly queries, but show, hide, close and internal_toggle_maximize are among
  // them. Of the commands WindowPlugin implements, set_size, set_position, set_focus, minimize,
  // unminimize and start_dragging are outside the default set.
  core("window",
       {"activity_name", "available_monitors", "close", "current_monitor", "cursor_position", "get_all_windows", "hide",
        "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
        "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
        "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
        "scale_factor", "scene_identifier", "show", "theme", "title"},
       {"center", "destroy", "maximize", "minimize", "set_always_on_top", "set_decorations", "set_focus",
        "set_min_size", "set_position", "set_resizable", "set_size", "set_title", "start_dragging", "toggle_maximize",
        "unmaximize", "unminimize"});

  plugin("deep-link", {"get_current", "is_registered", "register", "unregister"});
  plugin("dialog", {"ask", "confirm", "message", "open", "save"});
  // The only entry that passes scope permissions. They are kept in a list apart from the commands,
  // so a scope name is not mistaken for something a page can call.
  plugin("fs",
         {"copy_file", "create", "exists", "mkdir", "open", "read_dir", "read_file", "read_text_file",
          "read_text_file_lines", "read_text_file_lines_next", "remove", "rename", "stat", "write", "write_file",
          "write_text_file"},
         {"scope-app-index", "scope-app-recursive"});
  plugin("notification", {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
                          "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
                          "register_action_types", "register_listener", "remove_active", "request_permission",
                          "show"});
  plugin("os", {"arch", "exe_extension", "family", "hostname", "locale", "os_type", "platform", "version"});
  plugin("process", {"exit", "restart"});
  plugin("shell", {"open"});
  plugin("updater", {"check", "download", "download_and_install", "install"});
  plugin("vault", {"create_client", "execute_procedure", "get_store_record", "initialize", "load_client", "save",
                   "save_secret", "save_store_record"});
  return m;
}

}  // namespace

// Built on the first call, which is thread-safe for a local static, and unchanged afterwards. The
// reference stays valid until static destruction, so callers need no copy.
const std::vector<PluginPermissions>& shell_permission_manifest() {
  static const std::vector<PluginPermissions> manifest = build_manifest();
  return manifest;
}

}  // namespace velmor::shell
