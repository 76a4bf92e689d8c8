#pragma once
// JSON everywhere is nlohmann's ordered_json: payloads keep the member order in which
// they are built, which the interface and the tests rely on.
#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

namespace velmor {

using Json = nlohmann::ordered_json;

// A 32-bit float as the JSON number a reader expects of it: its shortest decimal
// form (0.1f is written 0.1, not 0.10000000149011612).
inline Json float_json(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return Json(static_cast<double>(value));
  *end = '\0';
  return Json(std::strtod(buffer, nullptr));
}

}  // namespace velmor
