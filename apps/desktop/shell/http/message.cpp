/*
 * Finds a header by scanning the fields in arrival order, folding only ASCII letters when it
 * compares names.
 */
#include "shell/http/message.hpp"

#include <algorithm>

namespace velmor::http {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string_view> Headers::find(std::string_view name) const {
  for (const auto& [field, value] : fields_) {
    // The view points into the stored value, so it must not outlive the headers.
    if (equal_ignoring_case(field, name)) return std::string_view(value);
  }
  return std::nullopt;
}

}  // namespace velmor::http
