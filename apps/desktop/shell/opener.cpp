#include "shell/opener.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fmt/format.h>
#include <string>

namespace velmor::shell {

bool may_open_externally(std::string_view url) {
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
