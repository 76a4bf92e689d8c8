#include "shell/gtk_tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <fmt/format.h>
#include <fstream>

#include "shell/app.hpp"
#include "shell/log.hpp"
#include "shell/main_thread.hpp"
#include "shell/panic.hpp"

namespace velmor::shell {
namespace {
constexpr std::string_view kTarget = "velmor_lib::shell::tray";
}

struct TraySignals {
  static void on_activate(GtkMenuItem* item, gpointer data) {
    auto* tray = static_cast<GtkTrayIcon*>(data);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "velmor-item-id"));
    if (id) tray->menu_item_chosen(id);
  }
};

Result<std::shared_ptr<GtkTrayIcon>> GtkTrayIcon::create(const TrayIconSpec& spec, const std::string& app_identifier,
                                                         const std::filesystem::path& icon_dir,
                                                         std::weak_ptr<AppBackend> app) {
  if (!on_main_thread()) return Err{"tray icons are created on the main thread"};
  std::shared_ptr<GtkTrayIcon> tray(new GtkTrayIcon(spec.id, std::move(app)));
  // The host loads the image from a file of ours, named by its absolute path (a theme
  // directory of our own would take the indicator's fallback through a path search that
  // reads past its list).
  std::error_code error;
  std::filesystem::create_directories(icon_dir, error);
  std::filesystem::path icon_file = icon_dir / (app_identifier + "-" + spec.id + ".png");
  std::ofstream(icon_file, std::ios::binary)
      .write(reinterpret_cast<const char*>(spec.icon_png.data()), static_cast<std::streamsize>(spec.icon_png.size()));

  std::string indicator_id = app_identifier + "-" + spec.id;
  tray->indicator_ = app_indicator_new(indicator_id.c_str(), icon_file.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!tray->indicator_) return Err{fmt::format("cannot create tray icon {}", spec.id)};
  app_indicator_set_title(tray->indicator_, spec.tooltip.c_str());
  // An indicator without a menu is never shown; it gets an empty one, which set_menu fills.
  tray->menu_ = gtk_menu_new();
  g_object_ref_sink(tray->menu_);
  app_indicator_set_menu(tray->indicator_, GTK_MENU(tray->menu_));
  app_indicator_set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

GtkTrayIcon::~GtkTrayIcon() {
  if (menu_) g_object_unref(menu_);
  if (indicator_) g_object_unref(indicator_);
}

Status GtkTrayIcon::set_menu(const TrayMenu& menu) {
  return call_on_main<Unit>([self = shared_from_this(), menu]() -> Status {
    // The indicator keeps the menu it was given first (it does not survive a
    // replacement); a new menu replaces that menu's items.
    GtkMenuShell* shell = GTK_MENU_SHELL(self->menu_);
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* child = children; child; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    for (const auto& entry : menu.entries) {
      GtkWidget* item = nullptr;
      if (entry.kind == TrayMenuEntry::Kind::Separator) {
        item = gtk_separator_menu_item_new();
      } else {
        item = gtk_menu_item_new_with_label(entry.label.c_str());
        gtk_widget_set_sensitive(item, entry.enabled);
        g_object_set_data_full(G_OBJECT(item), "velmor-item-id", g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(item, "activate", G_CALLBACK(TraySignals::on_activate), self.get());
      }
      gtk_menu_shell_append(shell, item);
    }
    gtk_widget_show_all(self->menu_);
    return ok_status();
  });
}

void GtkTrayIcon::on_menu_event(TrayMenuHandler handler) {
  std::lock_guard lock(handlers_mutex_);
  menu_handlers_.push_back(std::move(handler));
}

void GtkTrayIcon::on_icon_event(TrayIconHandler handler) {
  std::lock_guard lock(handlers_mutex_);
  icon_handlers_.push_back(std::move(handler));
}

GtkMenu* GtkTrayIcon::gtk_menu() const { return GTK_MENU(menu_); }

void GtkTrayIcon::menu_item_chosen(const std::string& item_id) {
  auto backend = app_.lock();
  if (!backend) return;
  std::vector<TrayMenuHandler> handlers;
  {
    std::lock_guard lock(handlers_mutex_);
    handlers = menu_handlers_;
  }
  log::debug(kTarget, "tray {} · menu item {}", id_, item_id);
  AppHandle app(backend);
  // Called from the menu item's signal handler, which a fault must not unwind through.
  end_process_on_panic([&] {
    for (const auto& handler : handlers) handler(app, item_id);
  });
}

}  // namespace velmor::shell
