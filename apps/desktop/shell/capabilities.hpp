#pragma once
// Which of the shell's plugin commands the pages of each window may call.
//
// A capability document (JSON) names its windows by exact label and lists permissions:
//   "core:default"                the core set every window needs (app, event, image,
//                                 menu, path, resources, tray, webview, window queries)
//   "<plugin>:allow-<command>"    one command ("window:allow-set-focus")
//   "<plugin>:<scope permission>" a scope permission a plugin declares ("fs:scope-app-index")
// Resolving the documents gives the access list: for every permitted identifier
// "plugin:{plugin}|{command}" the labels of the windows that may call it.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace velmor::shell {

// The commands and permissions a plugin publishes.
struct PluginPermissions {
  std::string plugin;
  bool core = false;                       // part of "core:default"
  std::vector<std::string> commands;       // every command the plugin has
  std::vector<std::string> default_set;    // core plugins: what "core:default" grants
  std::vector<std::string> scopes;         // scope permissions, which name no command
};

// The permission manifests of the shell's plugins.
const std::vector<PluginPermissions>& shell_permission_manifest();

class AccessList {
 public:
  // True when `identifier` is listed and `label` is one of its windows.
  bool allows(std::string_view label, std::string_view identifier) const;

  std::size_t size() const { return entries_.size(); }
  const std::map<std::string, std::set<std::string>, std::less<>>& entries() const { return entries_; }
  void grant(const std::string& identifier, const std::string& label) { entries_[identifier].insert(label); }

 private:
  std::map<std::string, std::set<std::string>, std::less<>> entries_;
};

// Resolves capability documents against the manifests. Fails, naming the document, on
// malformed JSON, a missing identifier or window list, a remote capability or an
// unknown permission.
Result<AccessList> resolve_capabilities(const std::vector<std::string_view>& documents,
                                        const std::vector<PluginPermissions>& manifest);

// "plugin:{plugin}|{command}"
std::string plugin_command_identifier(std::string_view plugin, std::string_view command);

}  // namespace velmor::shell
