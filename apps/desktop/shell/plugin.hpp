#pragma once
// A plugin of the shell: a facility with its own commands, called by pages as
// "plugin:{name}|{command}" once the window's capabilities allow it.
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/invoke.hpp"
#include "shell/json.hpp"
#include "shell/result.hpp"

namespace velmor::shell {

class App;

struct PluginCall {
  std::string command;  // "set_size"
  Json args;
  std::string window_label;  // the calling window
  AppHandle app;
  Responder respond;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // When the application is built, in registration order, before windows exist.
  virtual Status on_build(App& /*app*/) { return ok_status(); }
  // On the main thread when the event loop is ready, before the setup hook.
  virtual void on_ready(App& /*app*/) {}
  // When the event loop has ended, before the process exits or restarts.
  virtual void on_exit() {}
  // Handles one command (its access check has passed). False when the plugin has no
  // such command; `call.respond` is then left unused.
  virtual bool handle(PluginCall& /*call*/) { return false; }
};

}  // namespace velmor::shell
