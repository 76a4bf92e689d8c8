/*
 * Turns capability documents into a lookup table from command identifier to window labels.
 * `resolve_capabilities` hands each document to `resolve_one`, which checks its shape, has
 * `expand` translate every permission into plugin and name pairs, and grants each pair to each
 * listed window. `AccessList::allows` then answers from that table alone, without the documents or
 * the manifest. Errors travel up as text, each level adding where it happened.
 */
#include "shell/capabilities.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "shell/json.hpp"

namespace velmor::shell {

std::string plugin_command_identifier(std::string_view plugin, std::string_view command) {
  return fmt::format("plugin:{}|{}", plugin, command);
}

// An identifier nobody was granted is refused just like a wrong label. The label is copied because
// the inner set, unlike the outer map, has no transparent comparison.
bool AccessList::allows(std::string_view label, std::string_view identifier) const {
  auto it = entries_.find(identifier);
  return it != entries_.end() && it->second.contains(std::string(label));
}

namespace {

struct Grant {
  std::string plugin;
  std::string name;  // command or scope permission
};

// "allow-set-focus" -> "set_focus"
std::string command_of(std::string_view allow) {
  // The caller must have checked the "allow-" prefix; on a shorter text `substr` would throw.
  std::string command(allow.substr(std::string_view("allow-").size()));
  std::replace(command.begin(), command.end(), '-', '_');
  return command;
}

// "window:allow-set-focus" splits at the first colon into plugin "window" and "allow-set-focus",
// which gives the grant {window, set_focus}. Names are checked against the manifest, so a misspelt
// permission is an error and not a grant that never matches.
Result<std::vector<Grant>> expand(std::string_view permission, const std::vector<PluginPermissions>& manifest) {
  std::vector<Grant> grants;
  // Handled before the split, which would otherwise look for a plugin named "core".
  if (permission == "core:default") {
    for (const auto& plugin : manifest) {
      if (!plugin.core) continue;
      for (const auto& command : plugin.default_set) grants.push_back({plugin.plugin, command});
    }
    return grants;
  }
  auto colon = permission.find(':');
  if (colon == std::string_view::npos) return Err{fmt::format("unknown permission `{}`", permission)};
  std::string_view plugin_name = permission.substr(0, colon);
  std::string_view rest = permission.substr(colon + 1);
  auto plugin = std::find_if(manifest.begin(), manifest.end(),
                             [&](const PluginPermissions& p) { return p.plugin == plugin_name; });
  if (plugin == manifest.end()) return Err{fmt::format("unknown permission `{}`: no plugin `{}`", permission, plugin_name)};
  auto has = [](const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  // This branch always returns, so a scope permission whose name starts with "allow-" would never
  // be found.
  if (rest.starts_with("allow-")) {
    std::string command = command_of(rest);
    if (!has(plugin->commands, command)) {
      return Err{fmt::format("unknown permission `{}`: plugin `{}` has no command `{}`", permission, plugin_name, command)};
    }
    grants.push_back({plugin->plugin, command});
    return grants;
  }
  if (has(plugin->scopes, std::string(rest))) {
    grants.push_back({plugin->plugin, std::string(rest)});
    return grants;
  }
  return Err{fmt::format("unknown permission `{}`", permission)};
}

// Grants are written as each permission resolves, so a failure halfway leaves earlier ones in
// `access`; the caller must drop the list on error.
Status resolve_one(std::string_view text, const std::vector<PluginPermissions>& manifest, AccessList& access) {
  Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return Err{"not a JSON object"};
  if (!doc.contains("identifier") || !doc["identifier"].is_string()) return Err{"no identifier"};
  std::string id = doc["identifier"];
  auto fail = [&](const std::string& why) -> Status { return Err{fmt::format("capability `{}`: {}", id, why)}; };
  if (doc.contains("remote")) return fail("remote capabilities are not supported");
  // A missing "local" counts as true; any value other than the boolean true is refused.
  if (doc.contains("local") && doc["local"] != true) return fail("only local capabilities are supported");
  // An empty window list is an error, while an empty permission list passes and grants nothing.
  if (!doc.contains("windows") || !doc["windows"].is_array() || doc["windows"].empty()) return fail("no windows");
  if (!doc.contains("permissions") || !doc["permissions"].is_array()) return fail("no permissions");

  std::vector<std::string> labels;
  for (const auto& label : doc["windows"]) {
    if (!label.is_string()) return fail("a window label is not a string");
    labels.push_back(label);
  }
  for (const auto& permission : doc["permissions"]) {
    if (!permission.is_string()) return fail("a permission is not a string");
    auto grants = expand(permission.get<std::string>(), manifest);
    if (!grants) return fail(grants.error());
    for (const auto& grant : grants.value()) {
      // Scope permissions get the same form, such as "plugin:fs|scope-app-index". Repeated grants
      // collapse in the set.
      for (const auto& label : labels) access.grant(plugin_command_identifier(grant.plugin, grant.name), label);
    }
  }
  return ok_status();
}

}  // namespace

// The result is the union of all documents, so one can add to another's grants but not take them
// away. The first failure discards everything; positions in the message count from 1.
Result<AccessList> resolve_capabilities(const std::vector<std::string_view>& documents,
                                        const std::vector<PluginPermissions>& manifest) {
  AccessList access;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    auto resolved = resolve_one(documents[i], manifest, access);
    if (!resolved) return Err{fmt::format("capability document {}: {}", i + 1, resolved.error())};
  }
  return access;
}

}  // namespace velmor::shell
