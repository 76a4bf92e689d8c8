/*
 * Filters command-line arguments down to URLs of the plugin's schemes and registers the running
 * executable as their handler. on_build stores the launch's matches in launch_urls_, from which
 * handle answers get_current; deliver runs the same filter on another argument list and emits the
 * matches, leaving launch_urls_ alone. on_ready passes the executable's path to
 * register_url_schemes, which needs the desktop entry on disk before it can set it as default,
 * scheme by scheme.
 */
#include "shell/deep_link.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <fmt/format.h>
#include <fstream>
#include <sstream>

#include "shell/app.hpp"
#include "shell/log.hpp"

namespace velmor::shell {
namespace {

constexpr std::string_view kTarget = "velmor_lib::shell::deep_link";

bool has_scheme(std::string_view url, std::string_view scheme) {
  // The length test keeps the index and the comparison in bounds and demands something after the
  // colon: for "velmor", "velmor:" (7 characters) fails and "VELMOR:a" passes.
  if (url.size() <= scheme.size() + 1 || url[scheme.size()] != ':') return false;
  return std::equal(scheme.begin(), scheme.end(), url.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// A file that cannot be opened reads as empty, so a missing entry differs from the wanted text and
// gets written.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string desktop_exec_line(const std::filesystem::path& executable) {
  // Quoted as desktop entry files require: inside the quotes `"`, `` ` ``, `$`
  // and `\` are escaped with a backslash; then the value itself escapes backslashes and
  // a literal `%` is doubled.
  std::string quoted = "\"";
  for (char c : executable.string()) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += "\"";
  // The second pass must run over the finished quoted text, so that the backslashes added by the
  // first are doubled too: /opt/a$b becomes "/opt/a\$b", then "/opt/a\\$b". The %u is appended
  // last, because here its percent sign must stay single.
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    if (c == '%') value += '%';
    value += c;
  }
  return value + " %u";
}

Status register_url_schemes(const std::string& identifier, const std::string& product_name,
                            const std::filesystem::path& executable, const std::vector<std::string>& schemes) {
  std::string desktop_id = identifier + "-handler.desktop";
  std::filesystem::path directory = std::filesystem::path(g_get_user_data_dir()) / "applications";
  std::filesystem::path file = directory / desktop_id;
  std::string mime_types;
  for (const auto& scheme : schemes) mime_types += "x-scheme-handler/" + scheme + ";";
  std::string entry = fmt::format(
      "[Desktop Entry]\nType=Application\nName={}\nExec={}\nTerminal=false\nNoDisplay=true\nMimeType={}\n",
      product_name, desktop_exec_line(executable), mime_types);

  std::error_code error;
  if (read_file(file) != entry) {
    // The error is not read here: without the folder the write below fails and reports it.
    std::filesystem::create_directories(directory, error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << entry;
    // Closing flushes the buffer, so a write that fails only then is still seen by the check.
    out.close();
    if (!out) return Err{fmt::format("cannot write {}", file.string())};
  }

  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
  if (!info) return Err{fmt::format("{} is not a valid desktop entry", file.string())};
  Status status = ok_status();
  for (const auto& scheme : schemes) {
    GAppInfo* current = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    // The id string belongs to `current`, so it is compared before the reference is dropped.
    bool ours = current && g_app_info_get_id(current) && desktop_id == g_app_info_get_id(current);
    if (current) g_object_unref(current);
    if (ours) continue;
    GError* failure = nullptr;
    std::string type = "x-scheme-handler/" + scheme;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(info), type.c_str(), &failure)) {
      // One failing scheme does not stop the rest; the status returned carries the last failure.
      status = Err{fmt::format("cannot make {} the handler of {}: {}", desktop_id, scheme,
                               failure ? failure->message : "unknown error")};
      g_clear_error(&failure);
    }
  }
  g_object_unref(info);
  return status;
}

std::vector<std::string> DeepLinkPlugin::urls_in(const std::vector<std::string>& arguments) const {
  std::vector<std::string> urls;
  for (const auto& argument : arguments) {
    bool ours = std::any_of(schemes_.begin(), schemes_.end(),
                            [&](const std::string& scheme) { return has_scheme(argument, scheme); });
    // Matches keep their order, spelling and duplicates.
    if (ours) urls.push_back(argument);
  }
  return urls;
}

Status DeepLinkPlugin::on_build(App& app) {
  launch_urls_ = urls_in(app.settings().arguments);
  return ok_status();
}

void DeepLinkPlugin::on_ready(App& app) {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    log::warn(kTarget, "deep links · cannot find the executable: {}", error.message());
    return;
  }
  // A desktop without our handler only loses the links; the program still runs.
  auto registered =
      register_url_schemes(app.settings().identity.identifier, app.settings().identity.product_name, executable, schemes_);
  if (!registered) log::warn(kTarget, "deep links · {}", registered.error());
}

bool DeepLinkPlugin::handle(PluginCall& call) {
  if (call.command != "get_current") return false;
  if (launch_urls_.empty()) {
    // The list is not cleared by reading, so repeated calls get the same answer.
    call.respond(Json(nullptr));
  } else {
    call.respond(Json(launch_urls_));
  }
  return true;
}

void DeepLinkPlugin::deliver(const AppHandle& app, const std::vector<std::string>& arguments) const {
  auto urls = urls_in(arguments);
  if (urls.empty()) return;
  log::info(kTarget, "deep links · {} URL(s) received", urls.size());
  (void)app.emit(kNewUrlEvent, Json(urls));
}

}  // namespace velmor::shell
