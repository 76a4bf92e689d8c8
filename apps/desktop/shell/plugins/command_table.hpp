#pragma once
// The usual shape of a plugin: a table of named command bodies. A body reads its
// arguments and answers through `call.respond`, at once or later (a dialog, a D-Bus
// call); an argument that cannot be read answers the shell's argument error.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "shell/command_args.hpp"
#include "shell/plugin.hpp"

namespace velmor::shell {

class CommandTablePlugin : public Plugin {
 public:
  using Body = std::function<void(PluginCall&, const CommandArgs&)>;

  bool handle(PluginCall& call) override {
    auto body = commands_.find(call.command);
    if (body == commands_.end()) return false;
    try {
      CommandArgs args(plugin_command_name(call), call.args);
      body->second(call, args);
    } catch (const InvalidArgs& e) {
      call.respond(Err{e.what()});
    }
    return true;
  }

 protected:
  void command(std::string name, Body body) { commands_[std::move(name)] = std::move(body); }
  // A body that answers at once.
  void sync_command(std::string name, std::function<Result<Json>(PluginCall&, const CommandArgs&)> body) {
    command(std::move(name), [body = std::move(body)](PluginCall& call, const CommandArgs& args) {
      call.respond(body(call, args));
    });
  }

 private:
  std::string plugin_command_name(const PluginCall& call) const {
    return "plugin:" + std::string(name()) + "|" + call.command;
  }
  std::map<std::string, Body, std::less<>> commands_;
};

// The object of an "options" argument when there is one, else the arguments themselves
// (both forms are accepted: {"options": {...}} and {...}).
inline const Json& options_of(const Json& args) {
  auto it = args.find("options");
  return it != args.end() && it->is_object() ? *it : args;
}

}  // namespace velmor::shell
