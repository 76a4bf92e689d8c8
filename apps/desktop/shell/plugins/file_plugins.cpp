// The file dialogs and the file-system commands. What the user picks in a dialog is
// what the file-system commands may reach afterwards (FsScope).
#include <dirent.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <utility>

#include "shell/app.hpp"
#include "shell/plugins.hpp"
#include "shell/plugins/command_table.hpp"

namespace velmor::shell {
namespace {

std::string text_option(const Json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag_option(const Json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

// --- dialog -------------------------------------------------------------------------------

struct PendingDialog {
  Responder respond;
  std::shared_ptr<FsScope> scope;
  enum class Kind { Open, Save, Message } kind;
  bool multiple = false;
  bool directory = false;
};

void add_filters(GtkFileChooser* chooser, const Json& options) {
  auto filters = options.find("filters");
  if (filters == options.end() || !filters->is_array()) return;
  for (const auto& entry : *filters) {
    if (!entry.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_option(entry, "name").c_str());
    if (auto extensions = entry.find("extensions"); extensions != entry.end() && extensions->is_array()) {
      for (const auto& extension : *extensions) {
        if (!extension.is_string()) continue;
        std::string pattern = "*." + extension.get<std::string>();
        if (extension == "*") pattern = "*";
        // GTK matches case-sensitively; a filter for "pdf" should also take "PDF".
        std::string upper = pattern;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        gtk_file_filter_add_pattern(filter, pattern.c_str());
        if (upper != pattern) gtk_file_filter_add_pattern(filter, upper.c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void set_default_path(GtkFileChooser* chooser, const std::string& path, bool save) {
  if (path.empty()) return;
  std::filesystem::path target(path);
  std::error_code error;
  if (std::filesystem::is_directory(target, error)) {
    gtk_file_chooser_set_current_folder(chooser, target.c_str());
  } else if (save) {
    if (target.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, target.parent_path().c_str());
    gtk_file_chooser_set_current_name(chooser, target.filename().c_str());
  } else {
    gtk_file_chooser_set_filename(chooser, target.c_str());
  }
}

void on_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  Json answer = nullptr;
  if (pending->kind == PendingDialog::Kind::Message) {
    answer = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
  } else if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    Json paths = Json::array();
    for (GSList* name = names; name; name = name->next) {
      std::string path = static_cast<char*>(name->data);
      if (pending->directory) {
        pending->scope->allow_directory(path);
      } else {
        pending->scope->allow_file(path);
      }
      paths.push_back(path);
    }
    g_slist_free_full(names, g_free);
    if (pending->multiple) {
      answer = paths;
    } else if (!paths.empty()) {
      answer = paths.front();
    }
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  pending->respond(answer);
}

class DialogPlugin final : public CommandTablePlugin {
 public:
  explicit DialogPlugin(std::shared_ptr<FsScope> scope) : scope_(std::move(scope)) {
    command("open", [this](PluginCall& call, const CommandArgs&) { open(call, false); });
    command("save", [this](PluginCall& call, const CommandArgs&) { open(call, true); });
    command("message", [this](PluginCall& call, const CommandArgs&) { message(call); });
  }
  std::string_view name() const override { return "dialog"; }
  Status on_build(App& app) override {
    app_ = &app;
    return ok_status();
  }

 private:
  GtkWindow* parent_of(const PluginCall& call) const {
    auto window = app_->web_window(call.window_label);
    return window ? window->gtk_window() : nullptr;
  }

  void open(PluginCall& call, bool save) {
    const Json& options = options_of(call.args);
    // GTK takes C strings: a NUL would cut the path short and open the dialog elsewhere.
    std::string default_path = text_option(options, "defaultPath");
    if (default_path.find('\0') != std::string::npos) return call.respond(Err{"invalid defaultPath: it contains a NUL byte"});
    auto* pending = new PendingDialog{call.respond, scope_, save ? PendingDialog::Kind::Save : PendingDialog::Kind::Open};
    pending->multiple = !save && flag_option(options, "multiple");
    pending->directory = !save && flag_option(options, "directory");
    GtkFileChooserAction action = save                 ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : pending->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                       : GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title = text_option(options, "title");
    if (title.empty()) title = save ? "Save" : pending->directory ? "Choose a folder" : "Open";
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), parent_of(call), action, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open",
                                                    GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, pending->multiple);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, options);
    set_default_path(chooser, default_path, save);
    show(dialog, pending);
  }

  void message(PluginCall& call) {
    const Json& options = options_of(call.args);
    std::string kind = text_option(options, "kind");
    std::string buttons = text_option(options, "buttons");
    GtkMessageType type = kind == "error" ? GTK_MESSAGE_ERROR : kind == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
    GtkButtonsType button_set = buttons == "OkCancel" ? GTK_BUTTONS_OK_CANCEL
                                : buttons == "YesNo"  ? GTK_BUTTONS_YES_NO
                                                      : GTK_BUTTONS_OK;
    std::string text = text_option(call.args, "message");
    if (text.empty()) text = text_option(options, "message");
    GtkWidget* dialog = gtk_message_dialog_new(parent_of(call), GTK_DIALOG_MODAL, type, button_set, "%s", text.c_str());
    std::string title = text_option(options, "title");
    if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    show(dialog, new PendingDialog{call.respond, scope_, PendingDialog::Kind::Message});
  }

  static void show(GtkWidget* dialog, PendingDialog* pending) {
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), pending);
    gtk_widget_show(dialog);
  }

  std::shared_ptr<FsScope> scope_;
  App* app_ = nullptr;
};

// --- fs -----------------------------------------------------------------------------------

// The page's path checked and resolved: refused before anything else when it holds a NUL
// byte (the system would stop reading it there), then when relative, then when it leads
// outside the scope. The commands act on the resolved path.
Result<std::filesystem::path> scoped_path(const FsScope& scope, const CommandArgs& args, const Json& raw) {
  std::string path = args.required_string("path");
  if (path.find('\0') != std::string::npos) return Err{"invalid path: it contains a NUL byte"};
  if (options_of(raw).contains("baseDir")) return Err{"base directories are not supported; pass an absolute path"};
  if (!std::filesystem::path(path).is_absolute()) return Err{fmt::format("path must be absolute: {}", path)};
  auto reached = scope.reach(path);
  if (!reached) return Err{fmt::format("forbidden path: {}", path)};
  return *reached;
}

std::string io_error(std::string_view step, const std::string& path, int error = errno) {
  return fmt::format("{} {}: {}", step, path, std::strerror(error));
}

// A descriptor closed on scope exit.
struct Descriptor {
  int fd;
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

// Opens the resolved path. A link in its last component is not followed (the open
// fails), so a link put there after the check cannot take the command elsewhere.
int open_resolved(const std::filesystem::path& path, int flags, mode_t mode = 0) {
  return ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

Result<std::string> read_whole(const std::filesystem::path& path, const std::string& shown) {
  Descriptor file(open_resolved(path, O_RDONLY));
  if (file.fd < 0) return Err{io_error("cannot read", shown)};
  std::string bytes;
  char chunk[64 * 1024];
  for (;;) {
    ssize_t n = ::read(file.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Err{io_error("cannot read", shown)};
    if (n == 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

Status write_whole(const std::filesystem::path& path, const std::string& shown, const std::string& bytes, bool append,
                   bool create) {
  int flags = O_WRONLY | (append ? O_APPEND : O_TRUNC) | (create ? O_CREAT : 0);
  Descriptor file(open_resolved(path, flags, 0666));
  if (file.fd < 0 && errno == ENOENT && !create) return Err{fmt::format("cannot write {}: it does not exist", shown)};
  if (file.fd < 0) return Err{io_error("cannot write", shown)};
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(file.fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Err{io_error("cannot write", shown)};
    written += static_cast<std::size_t>(n);
  }
  if (::close(std::exchange(file.fd, -1)) != 0) return Err{io_error("cannot write", shown)};
  return ok_status();
}

// The entries of a folder, each described by its own type: a link is a link, whatever
// it points to, so listing a picked folder tells nothing about places outside it.
Result<Json> list_directory(const std::filesystem::path& path, const std::string& shown) {
  int fd = open_resolved(path, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return Err{io_error("cannot read", shown)};
  DIR* directory = ::fdopendir(fd);
  if (!directory) {
    int error = errno;
    ::close(fd);
    return Err{io_error("cannot read", shown, error)};
  }
  Json entries = Json::array();
  errno = 0;
  while (dirent* entry = ::readdir(directory)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status {};
    bool known = ::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0;
    entries.push_back({{"name", name},
                       {"isDirectory", known && S_ISDIR(status.st_mode)},
                       {"isFile", known && S_ISREG(status.st_mode)},
                       {"isSymlink", known && S_ISLNK(status.st_mode)}});
    errno = 0;
  }
  int error = errno;
  ::closedir(directory);
  if (error) return Err{io_error("cannot read", shown, error)};
  return entries;
}

// "data" is an array of byte values or a text.
Result<std::string> data_bytes(const Json& args) {
  auto data = args.find("data");
  if (data == args.end()) return Err{"command plugin:fs|write_file missing required key data"};
  if (data->is_string()) return data->get<std::string>();
  if (!data->is_array()) return Err{"invalid args `data` for command `plugin:fs|write_file`: expected bytes or a text"};
  std::string bytes;
  bytes.reserve(data->size());
  for (const auto& value : *data) {
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 255) {
      return Err{"invalid args `data` for command `plugin:fs|write_file`: expected byte values"};
    }
    bytes.push_back(static_cast<char>(value.get<int>()));
  }
  return bytes;
}

// One command's view of its path: where it resolved to (what it acts on) and what the
// page sent (what messages show).
struct Target {
  std::filesystem::path resolved;
  std::string shown;
};

class FsPlugin final : public CommandTablePlugin {
 public:
  explicit FsPlugin(std::shared_ptr<FsScope> scope) : scope_(std::move(scope)) {
    on_path("exists", [](PluginCall&, const Target& target) -> Result<Json> {
      struct stat status {};
      return Json(::lstat(target.resolved.c_str(), &status) == 0);
    });
    on_path("mkdir", [](PluginCall& call, const Target& target) -> Result<Json> {
      std::error_code error;
      if (flag_option(options_of(call.args), "recursive")) {
        // Only the missing tail is created, and it holds no link: it did not exist.
        std::filesystem::create_directories(target.resolved, error);
      } else if (::mkdir(target.resolved.c_str(), 0777) != 0) {
        error = std::error_code(errno, std::generic_category());
      }
      if (error) return Err{fmt::format("cannot create {}: {}", target.shown, error.message())};
      return Json(nullptr);
    });
    on_path("read_dir", [](PluginCall&, const Target& target) { return list_directory(target.resolved, target.shown); });
    on_path("read_file", [](PluginCall&, const Target& target) -> Result<Json> {
      auto bytes = read_whole(target.resolved, target.shown);
      if (!bytes) return Err{bytes.error()};
      // The bytes travel as base64 text: attachments run to tens of megabytes, and a JSON
      // list of numbers is about four times larger and takes seconds to build and to parse,
      // all of it on the main loop.
      const std::string& raw = bytes.value();
      std::string text(sodium_base64_encoded_len(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
      sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                        sodium_base64_VARIANT_ORIGINAL);
      text.pop_back();  // the terminating NUL the encoder writes
      return Json(std::move(text));
    });
    on_path("read_text_file", [](PluginCall&, const Target& target) -> Result<Json> {
      auto bytes = read_whole(target.resolved, target.shown);
      if (!bytes) return Err{bytes.error()};
      return Json(bytes.value());
    });
    on_path("write_file", [](PluginCall& call, const Target& target) -> Result<Json> {
      auto bytes = data_bytes(call.args);
      if (!bytes) return Err{bytes.error()};
      const Json& options = options_of(call.args);
      auto create = options.find("create");
      auto written = write_whole(target.resolved, target.shown, bytes.value(), flag_option(options, "append"),
                                 create == options.end() || *create != false);
      if (!written) return Err{written.error()};
      return Json(nullptr);
    });
  }
  std::string_view name() const override { return "fs"; }

 private:
  using PathBody = std::function<Result<Json>(PluginCall&, const Target&)>;
  void on_path(std::string name, PathBody body) {
    sync_command(std::move(name), [this, body = std::move(body)](PluginCall& call, const CommandArgs& args) -> Result<Json> {
      auto path = scoped_path(*scope_, args, call.args);
      if (!path) return Err{path.error()};
      return body(call, Target{path.value(), args.required_string("path")});
    });
  }
  std::shared_ptr<FsScope> scope_;
};

}  // namespace

std::shared_ptr<Plugin> dialog_plugin(std::shared_ptr<FsScope> scope) {
  return std::make_shared<DialogPlugin>(std::move(scope));
}
std::shared_ptr<Plugin> fs_plugin(std::shared_ptr<FsScope> scope) { return std::make_shared<FsPlugin>(std::move(scope)); }

}  // namespace velmor::shell
