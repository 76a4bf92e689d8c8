#pragma once
// The status-bar icon on Linux: an Ayatana app indicator (StatusNotifierItem) with a
// GTK menu. Without a status-bar host the indicator only warns and the application
// goes on without a visible icon.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/tray.hpp"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkMenu GtkMenu;

namespace velmor::shell {

struct TrayIconSpec;

class GtkTrayIcon final : public TrayIcon, public std::enable_shared_from_this<GtkTrayIcon> {
 public:
  // Main thread only. The icon's image is written to `icon_dir`, where the host reads it.
  static Result<std::shared_ptr<GtkTrayIcon>> create(const TrayIconSpec& spec, const std::string& app_identifier,
                                                     const std::filesystem::path& icon_dir,
                                                     std::weak_ptr<AppBackend> app);
  ~GtkTrayIcon() override;

  const std::string& id() const override { return id_; }
  Status set_menu(const TrayMenu& menu) override;
  void on_menu_event(TrayMenuHandler handler) override;
  void on_icon_event(TrayIconHandler handler) override;

  // Main thread only.
  GtkMenu* gtk_menu() const;

 private:
  GtkTrayIcon(std::string id, std::weak_ptr<AppBackend> app) : id_(std::move(id)), app_(std::move(app)) {}
  void menu_item_chosen(const std::string& item_id);
  friend struct TraySignals;

  std::string id_;
  std::weak_ptr<AppBackend> app_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::mutex handlers_mutex_;
  std::vector<TrayMenuHandler> menu_handlers_;
  std::vector<TrayIconHandler> icon_handlers_;
};

}  // namespace velmor::shell
