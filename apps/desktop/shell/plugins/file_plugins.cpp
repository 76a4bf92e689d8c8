// The file dialogs and the file-system commands. What the user picks in a dialog is
// what the file-system commands may reach afterwards (FsScope).
#include <dirent.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <optional>
#include <string_view>
#include <utility>

#include "shell/app.hpp"
#include "shell/fs_open.hpp"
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

// The page's path checked: refused before anything else when it holds a NUL byte (the
// system would stop reading it there), then when relative, then when it leads outside
// the scope. The commands act on where it leads.
Result<ScopedPath> scoped_path(const FsScope& scope, const std::string& path, const Json& raw) {
  if (path.find('\0') != std::string::npos) return Err{"invalid path: it contains a NUL byte"};
  if (options_of(raw).contains("baseDir")) return Err{"base directories are not supported; pass an absolute path"};
  if (!std::filesystem::path(path).is_absolute()) return Err{fmt::format("path must be absolute: {}", path)};
  auto located = scope.locate(path);
  if (!located) return Err{fmt::format("forbidden path: {}", path)};
  return *located;
}

// One command's view of its path: where it leads (what it acts on) and what the page
// sent (what messages show).
struct Target {
  ScopedPath where;
  std::string shown;
};

// A failure to reach the target: a link met on the way (put there after the check, as
// the checked path has none) is refused like any path that leads outside.
std::string io_error(std::string_view step, const Target& target, int error = errno) {
  if (error == ELOOP || error == EXDEV) return fmt::format("forbidden path: {}", target.shown);
  return fmt::format("{} {}: {}", step, target.shown, std::strerror(error));
}

// Opens the target beneath its picked folder; see fs_open.hpp.
UniqueFd open_target(const Target& target, int flags, mode_t mode = 0) {
  UniqueFd root = open_folder(target.where.root);
  if (!root) return root;
  return open_beneath(root.get(), target.where.relative, flags, mode);
}

// The folder that holds the target, opened for the *at calls, and the target's name in
// it; none for a picked folder itself (errno EISDIR).
struct Parent {
  UniqueFd folder;
  std::string name;
};
Parent open_parent(const Target& target, int flags) {
  const auto& relative = target.where.relative;
  if (relative.empty()) {
    errno = EISDIR;
    return {};
  }
  UniqueFd root = open_folder(target.where.root);
  if (!root) return {};
  return Parent{open_beneath(root.get(), relative.parent_path(), flags | O_DIRECTORY), relative.filename().native()};
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Err{std::strerror(errno)};
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok_status();
}

std::string too_large(std::uint64_t size) {
  return fmt::format("File is too large to read ({} bytes; the limit is {} bytes)", size, kMaxReadFileBytes);
}

// The whole of a regular file no larger than `kMaxReadFileBytes`. Opened without
// blocking and checked before reading, so a FIFO or a device in a picked folder is
// refused instead of holding the main loop.
Result<std::string> read_bounded(const Target& target) {
  UniqueFd file = open_target(target, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!file) return Err{io_error("cannot read", target)};
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return Err{io_error("cannot read", target)};
  if (!S_ISREG(status.st_mode)) return Err{fmt::format("cannot read {}: not a regular file", target.shown)};
  if (static_cast<std::uint64_t>(status.st_size) > kMaxReadFileBytes) return Err{too_large(status.st_size)};
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(status.st_size));
  char chunk[64 * 1024];
  for (;;) {
    ssize_t n = ::read(file.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Err{io_error("cannot read", target)};
    if (n == 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(n));
    // A file that grows while it is read is held to the same limit.
    if (bytes.size() > kMaxReadFileBytes) return Err{too_large(bytes.size())};
  }
}

// Opening for a write never waits: a FIFO without a reader fails at once (ENXIO) and
// one with a reader opens, and either is then refused as not a regular file, instead of
// holding the main loop.
constexpr int kWriteOpen = O_WRONLY | O_NONBLOCK | O_NOCTTY;

// The open file to write in place, checked to be a regular file.
Result<UniqueFd> writable_regular_file(UniqueFd file, const Target& target) {
  if (!file && errno == ENXIO) return Err{fmt::format("cannot write {}: not a regular file", target.shown)};
  if (!file) return Err{io_error("cannot write", target)};
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return Err{io_error("cannot write", target)};
  if (!S_ISREG(status.st_mode)) return Err{fmt::format("cannot write {}: not a regular file", target.shown)};
  return file;
}

// Adds to the end of the file, as the page asked.
Status append_to(const Target& target, const std::string& bytes, bool create) {
  UniqueFd opened = open_target(target, kWriteOpen | O_APPEND | (create ? O_CREAT : 0), 0666);
  if (!opened && errno == ENOENT && !create) return Err{fmt::format("cannot write {}: it does not exist", target.shown)};
  auto file = writable_regular_file(std::move(opened), target);
  if (!file) return Err{file.error()};
  if (auto written = write_all(file.value().get(), bytes); !written) {
    return Err{fmt::format("cannot write {}: {}", target.shown, written.error())};
  }
  if (::close(file.value().release()) != 0) return Err{io_error("cannot write", target)};
  return ok_status();
}

// A temporary file beside the target, removed unless it took the target's place.
struct TemporaryFile {
  int folder;
  std::string name;
  UniqueFd fd;
  bool renamed = false;
  ~TemporaryFile() { discard(); }
  void discard() {
    fd.reset();
    if (!renamed && !name.empty()) ::unlinkat(folder, name.c_str(), 0);
    name.clear();
  }
};

constexpr std::string_view kTemporaryPrefix = ".velmor-write-";
constexpr std::size_t kTemporarySuffixLength = 8;  // hexadecimal digits

bool is_temporary_name(std::string_view name) {
  return name.starts_with(kTemporaryPrefix) && name.size() == kTemporaryPrefix.size() + kTemporarySuffixLength &&
         name.find_first_not_of("0123456789abcdef", kTemporaryPrefix.size()) == std::string_view::npos;
}

// Temporary files that a write cut short by a crash left in `folder`: only regular files
// of ours by that name go; a link or a folder of that name is left alone.
void remove_leftover_temporaries(int folder) {
  UniqueFd listing_fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing_fd) return;
  DIR* listing = ::fdopendir(listing_fd.get());
  if (!listing) return;
  listing_fd.release();
  while (dirent* entry = ::readdir(listing)) {
    if (!is_temporary_name(entry->d_name)) continue;
    struct stat status {};
    if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid()) {
      continue;
    }
    ::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

// Extended attributes that a file keeps when it is written, and would lose if a new file
// took its place (its access control list among them). The security label is left out:
// the folder gives a new file the same one.
bool has_extended_attributes(int fd) {
  ssize_t size = ::flistxattr(fd, nullptr, 0);
  if (size <= 0) return false;
  std::string names(static_cast<std::size_t>(size), '\0');
  size = ::flistxattr(fd, names.data(), names.size());
  if (size <= 0) return true;  // changed meanwhile: take it as having some
  names.resize(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < names.size();) {
    std::string_view name(names.c_str() + at);
    if (!name.starts_with("security.")) return true;
    at += name.size() + 1;
  }
  return false;
}

Status write_all_and_flush(int fd, const std::string& bytes, const Target& target) {
  if (auto written = write_all(fd, bytes); !written) {
    return Err{fmt::format("cannot write {}: {}", target.shown, written.error())};
  }
  if (::fsync(fd) != 0) return Err{io_error("cannot write", target)};
  return ok_status();
}

// Writes into the file itself, as any program writing it would: whatever else refers to
// it (another hard link), its owner, group and access list stay as they are.
Status write_in_place(UniqueFd file, const std::string& bytes, const Target& target) {
  if (::ftruncate(file.get(), 0) != 0) return Err{io_error("cannot write", target)};
  if (auto written = write_all_and_flush(file.get(), bytes, target); !written) return written;
  if (::close(file.release()) != 0) return Err{io_error("cannot write", target)};
  return ok_status();
}

// Creates a new file in its folder to take the target's place; none when the folder
// takes no new file (the user may write the file but not the folder).
void create_temporary(TemporaryFile& temporary) {
  for (int attempt = 0; attempt < 8 && !temporary.fd; ++attempt) {
    std::string name = fmt::format("{}{:08x}", kTemporaryPrefix, randombytes_random());
    temporary.fd =
        UniqueFd(::openat(temporary.folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (temporary.fd) temporary.name = std::move(name);
    if (!temporary.fd && errno != EEXIST) break;
  }
}

// Replaces the whole file. Where a new file can take the old one's place and keep all a
// write keeps (a regular file with one name, nothing but its mode to carry over, and a new
// file in its folder gets the same owner and group), the bytes go to a new file in the
// same folder, reach the disk, and only then take the old file's name in one step: a full
// disk or a crash mid-write leaves the old contents whole. Otherwise the file is written
// in place. Either way a file the user may not write is refused, as a write would be.
Status replace_whole(const Target& target, const std::string& bytes, bool create) {
  Parent parent = open_parent(target, O_RDONLY);
  if (!parent.folder) return Err{io_error("cannot write", target)};
  remove_leftover_temporaries(parent.folder.get());
  struct stat current {};
  bool exists = ::fstatat(parent.folder.get(), parent.name.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return Err{io_error("cannot write", target)};
  if (!exists && !create) return Err{fmt::format("cannot write {}: it does not exist", target.shown)};
  if (exists && S_ISLNK(current.st_mode)) return Err{io_error("cannot write", target, ELOOP)};
  if (exists && !S_ISREG(current.st_mode)) return Err{fmt::format("cannot write {}: not a regular file", target.shown)};

  std::optional<UniqueFd> existing;
  if (exists) {
    auto opened = writable_regular_file(
        UniqueFd(::openat(parent.folder.get(), parent.name.c_str(), kWriteOpen | O_NOFOLLOW | O_CLOEXEC)), target);
    if (!opened) return Err{opened.error()};
    existing.emplace(std::move(opened.value()));
    if (::fstat(existing->get(), &current) != 0) return Err{io_error("cannot write", target)};
    if (current.st_nlink != 1 || has_extended_attributes(existing->get())) {
      return write_in_place(std::move(*existing), bytes, target);
    }
  }

  TemporaryFile temporary{parent.folder.get(), {}, {}};
  create_temporary(temporary);
  if (!temporary.fd && existing) return write_in_place(std::move(*existing), bytes, target);
  if (!temporary.fd) return Err{io_error("cannot write", target)};
  if (existing) {
    struct stat fresh {};
    if (::fstat(temporary.fd.get(), &fresh) != 0) return Err{io_error("cannot write", target)};
    if (fresh.st_uid != current.st_uid || fresh.st_gid != current.st_gid) {
      temporary.discard();
      return write_in_place(std::move(*existing), bytes, target);
    }
    // The file keeps the permissions it had.
    if (::fchmod(temporary.fd.get(), current.st_mode & 07777) != 0) return Err{io_error("cannot write", target)};
  }
  if (auto written = write_all_and_flush(temporary.fd.get(), bytes, target); !written) return written;
  if (::close(temporary.fd.release()) != 0) return Err{io_error("cannot write", target)};
  if (::renameat(parent.folder.get(), temporary.name.c_str(), parent.folder.get(), parent.name.c_str()) != 0) {
    return Err{io_error("cannot write", target)};
  }
  temporary.renamed = true;
  (void)::fsync(parent.folder.get());  // the rename itself lasts once the folder is flushed
  return ok_status();
}

// Creates the folder; with `recursive`, every missing folder on the way (none of which
// may be a link), and an existing folder is fine.
Status make_directory(const Target& target, bool recursive) {
  auto failed = [&](int error = errno) { return Err{io_error("cannot create", target, error)}; };
  if (!recursive) {
    Parent parent = open_parent(target, O_PATH);
    if (!parent.folder) return failed(errno == EISDIR ? EEXIST : errno);
    if (::mkdirat(parent.folder.get(), parent.name.c_str(), 0777) != 0) return failed();
    return ok_status();
  }
  UniqueFd at = open_folder(target.where.root);
  if (!at) return failed();
  for (const auto& part : target.where.relative) {
    const std::string& name = part.native();
    UniqueFd next = open_beneath(at.get(), name, O_PATH | O_DIRECTORY);
    if (!next && errno == ENOENT) {
      if (::mkdirat(at.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return failed();
      next = open_beneath(at.get(), name, O_PATH | O_DIRECTORY);
    }
    if (!next) return failed();
    at = std::move(next);
  }
  return ok_status();
}

// The entries of a folder, each described by its own type: a link is a link, whatever
// it points to, so listing a picked folder tells nothing about places outside it.
Result<Json> list_directory(const Target& target) {
  UniqueFd folder = open_target(target, O_RDONLY | O_DIRECTORY);
  if (!folder) return Err{io_error("cannot read", target)};
  DIR* directory = ::fdopendir(folder.get());
  if (!directory) return Err{io_error("cannot read", target)};
  folder.release();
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
  if (error) return Err{io_error("cannot read", target, error)};
  return entries;
}

// The entry the page's path names, when that is not where the path leads (its last
// component is a link): the folder that holds it, below the checked root, and its name.
// None when the path ends in "." or "..", or its folder is not below the root (a link
// outside what was picked, or a folder inside it swapped for a link since the check).
struct NamedEntry {
  std::filesystem::path folder;  // relative to the root; empty for the root itself
  std::string name;
};
std::optional<NamedEntry> named_entry(const Target& target) {
  std::filesystem::path given(target.shown);
  std::string name = given.filename().native();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  auto folder = resolve_path(given.parent_path());
  if (!folder) return std::nullopt;
  std::filesystem::path below = folder->lexically_relative(target.where.root);
  if (below.empty() || *below.begin() == "..") return std::nullopt;
  if (below == ".") below.clear();
  return NamedEntry{std::move(below), std::move(name)};
}

// What the path names, a link described as a link: the page's own path is checked like
// any other (it must lead inside the scope), then the entry it names is looked at in its
// folder as it is. That folder is reached beneath the checked root like every other
// target, so a folder swapped for a link meanwhile is never followed out of it.
Result<Json> describe(const Target& target) {
  struct stat status {};
  if (auto named = named_entry(target)) {
    UniqueFd root = open_folder(target.where.root);
    UniqueFd at = root ? open_beneath(root.get(), named->folder, O_PATH | O_DIRECTORY) : UniqueFd();
    if (!at || ::fstatat(at.get(), named->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return Err{io_error("cannot read", target)};
    }
  } else {
    UniqueFd entry = open_target(target, O_PATH | O_NOFOLLOW);
    if (!entry || ::fstat(entry.get(), &status) != 0) return Err{io_error("cannot read", target)};
  }
  std::int64_t mtime_ms = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
  return Json{{"isDirectory", S_ISDIR(status.st_mode)},
              {"isFile", S_ISREG(status.st_mode)},
              {"isSymlink", S_ISLNK(status.st_mode)},
              {"size", static_cast<std::uint64_t>(status.st_size)},
              {"mtime", mtime_ms}};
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

class FsPlugin final : public CommandTablePlugin {
 public:
  explicit FsPlugin(std::shared_ptr<FsScope> scope) : scope_(std::move(scope)) {
    on_path("exists", [](PluginCall&, const Target& target) -> Result<Json> {
      UniqueFd entry = open_target(target, O_PATH | O_NOFOLLOW);
      if (!entry && (errno == ELOOP || errno == EXDEV)) return Err{io_error("cannot read", target)};
      return Json(static_cast<bool>(entry));
    });
    on_path("stat", [](PluginCall&, const Target& target) { return describe(target); });
    on_path("mkdir", [](PluginCall& call, const Target& target) -> Result<Json> {
      auto made = make_directory(target, flag_option(options_of(call.args), "recursive"));
      if (!made) return Err{made.error()};
      return Json(nullptr);
    });
    on_path("read_dir", [](PluginCall&, const Target& target) { return list_directory(target); });
    on_path("read_file", [](PluginCall&, const Target& target) -> Result<Json> {
      auto bytes = read_bounded(target);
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
      auto bytes = read_bounded(target);
      if (!bytes) return Err{bytes.error()};
      return Json(std::move(bytes.value()));
    });
    on_path("write_file", [](PluginCall& call, const Target& target) -> Result<Json> {
      auto bytes = data_bytes(call.args);
      if (!bytes) return Err{bytes.error()};
      const Json& options = options_of(call.args);
      auto create_option = options.find("create");
      bool create = create_option == options.end() || *create_option != false;
      auto written = flag_option(options, "append") ? append_to(target, bytes.value(), create)
                                                    : replace_whole(target, bytes.value(), create);
      if (!written) return Err{written.error()};
      return Json(nullptr);
    });
  }
  std::string_view name() const override { return "fs"; }

 private:
  using PathBody = std::function<Result<Json>(PluginCall&, const Target&)>;
  void on_path(std::string name, PathBody body) {
    sync_command(std::move(name), [this, body = std::move(body)](PluginCall& call, const CommandArgs& args) -> Result<Json> {
      std::string shown = args.required_string("path");
      auto where = scoped_path(*scope_, shown, call.args);
      if (!where) return Err{where.error()};
      Target target{where.value(), shown};
      scope_->checked(target.where);
      return body(call, target);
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
