#include "shell/opener.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fmt/format.h>
#include <string>

namespace velmor::shell {

namespace {

// A C string ends at a NUL and a line break or other control byte can be read as the
// end of the address, so the handler would open another address than the one checked.
bool has_control_characters(std::string_view url) {
  return std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace

bool may_open_externally(std::string_view url) {
  if (has_control_characters(url)) return false;
  static constexpr std::array<std::string_view, 5> kSchemes{"http:", "https:", "mailto:", "x-apple.systempreferences:",
                                                            "ms-settings:"};
  std::string lower(url.substr(0, std::min<std::size_t>(url.size(), 32)));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (std::string_view scheme : kSchemes) {
    if (!lower.starts_with(scheme)) continue;
    // A web address needs a host after its scheme.
    if ((scheme == "http:" || scheme == "https:") && !std::string_view(lower).substr(scheme.size()).starts_with("//")) {
      return false;
    }
    return url.size() > scheme.size();
  }
  return false;
}

Status open_externally(std::string_view url) {
  if (has_control_characters(url)) return Err{"not allowed to open an address with control characters"};
  if (!may_open_externally(url)) return Err{fmt::format("not allowed to open `{}`", url)};
  GError* error = nullptr;
  std::string address(url);
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
    std::string message = fmt::format("cannot open `{}`: {}", url, error ? error->message : "no handler");
    g_clear_error(&error);
    return Err{message};
  }
  return ok_status();
}

}  // namespace velmor::shell
