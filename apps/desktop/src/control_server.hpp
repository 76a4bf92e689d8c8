#pragma once
// The token-protected control endpoint on 127.0.0.1.
#include <cstdint>
#include <string>

#include "shell/json.hpp"

namespace velmor::control_server {

// Where the control endpoint listens and the token it requires.
struct ControlServerInfo {
  std::uint16_t port = 0;
  std::string token;
};

inline Json to_json(const ControlServerInfo& info) { return Json{{"port", info.port}, {"token", info.token}}; }

}  // namespace velmor::control_server
