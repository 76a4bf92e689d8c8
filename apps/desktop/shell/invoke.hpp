#pragma once
// One call of a command from a page: its name, its JSON arguments, the calling window
// and the responder that carries the answer (a JSON value or an error string) back.
#include <functional>
#include <string>

#include "shell/json.hpp"
#include "shell/result.hpp"

namespace velmor::shell {

// Called exactly once, from any thread.
using Responder = std::function<void(Result<Json>)>;

struct Invocation {
  std::string command;
  Json args = Json::object();
  std::string window_label;
  Responder respond;
};

// The application's command handler: answers whether it handled the invocation. When it
// did not, the shell rejects the call with "Command {} not found".
using CommandHandler = std::function<bool(Invocation&)>;

}  // namespace velmor::shell
