/*
 * Resolves the compiled capability documents against the shell's permission manifest and checks
 * which window label may call which command. The first tests look at the resulting access list
 * from two sides, by totals and by single label and command pairs, each resolving it afresh so
 * that they share no state. The last test feeds the same resolver one broken document at a time
 * and compares the exact reason it gives.
 */
#include <gtest/gtest.h>

#include "config/app_config.hpp"
#include "shell/capabilities.hpp"

namespace velmor {
namespace {

// Throws when resolution fails, because gtest's ASSERT macros cannot be used in a function that
// returns a value. The exception fails the calling test and shows the resolver's own reason.
shell::AccessList compiled_access() {
  auto access = shell::resolve_capabilities(config::capability_documents(), shell::shell_permission_manifest());
  if (!access) throw std::runtime_error(access.error());
  return access.value();
}

std::size_t commands_of(const shell::AccessList& access, const std::string& label) {
  std::size_t count = 0;
  // Entries are keyed by command, each with the set of labels that may call it, so contains adds 1
  // or 0 and a command counts once per window.
  for (const auto& [identifier, labels] : access.entries()) count += labels.contains(label);
  return count;
}

TEST(Capabilities, CompiledFilesResolveToTheAccessList) {
  auto access = compiled_access();
  EXPECT_EQ(access.size(), 157u);
  EXPECT_EQ(commands_of(access, "pill"), 97u);
  EXPECT_EQ(commands_of(access, "meeting-banner"), 98u);
  EXPECT_EQ(commands_of(access, "copilot-popout"), 98u);
  // The sum is 154, three short of the 157 commands in the list: main does not hold them all, and
  // set_size and start_dragging are two it is refused in the checks below.
  EXPECT_EQ(commands_of(access, "main"), 95u + 3 + 1 + 1 + 3 + 13 + 16 + 7 + 2 + 1 + 8 + 4);
}

TEST(Capabilities, PerWindowChecks) {
  auto access = compiled_access();
  struct Case {
    const char* label;
    const char* identifier;
    bool allowed;
  };
  const Case cases[] = {
      {"pill", "plugin:window|set_size", false},
      {"meeting-banner", "plugin:window|set_size", true},
      {"copilot-popout", "plugin:window|set_focus", true},
      {"pill", "plugin:window|set_focus", false},
      {"meeting-banner", "plugin:window|set_focus", false},
      {"pill", "plugin:window|start_dragging", true},
      {"main", "plugin:window|start_dragging", false},
      {"main", "plugin:window|set_size", false},
      {"main", "plugin:window|set_focus", true},
      {"main", "plugin:dialog|open", true},
      {"pill", "plugin:dialog|open", false},
      {"copilot-popout", "plugin:fs|read_file", false},
      {"main", "plugin:fs|stat", true},
      {"pill", "plugin:fs|stat", false},
      {"meeting-banner", "plugin:notification|notify", false},
      {"main", "plugin:notification|notify", true},
      {"main", "plugin:deep-link|get_current", true},
      {"pill", "plugin:deep-link|get_current", false},
      {"main", "plugin:fs|scope-app-recursive", true},
      {"main", "plugin:vault|initialize", true},
      {"main", "plugin:updater|download_and_install", true},
      {"main", "plugin:process|restart", true},
      {"main", "plugin:shell|open", true},
      {"main", "plugin:app|shell_version", true},
      {"other", "plugin:event|listen", false},
      {"other", "plugin:window|show", false},
      {"main", "plugin:window|no_such_command", false},
  };
  for (const auto& c : cases) {
    // A label or command that the list does not know, such as "other" or no_such_command, gets a
    // plain false and no error, so anything not granted is refused.
    EXPECT_EQ(access.allows(c.label, c.identifier), c.allowed) << c.label << " " << c.identifier;
  }
  // These five commands are open to all four windows. The grant is still per label: "other" is
  // refused event|listen in the table above.
  for (const char* label : {"main", "pill", "copilot-popout", "meeting-banner"}) {
    for (const char* identifier : {"plugin:event|listen", "plugin:event|emit", "plugin:window|is_focused",
                                   "plugin:window|inner_position", "plugin:window|current_monitor"}) {
      EXPECT_TRUE(access.allows(label, identifier)) << label << " " << identifier;
    }
  }
}

TEST(Capabilities, BadDocumentsAreRefusedWithTheirReason) {
  // The real manifest is needed here, since the unknown-permission messages depend on its
  // contents: it has a plugin `window` without a command `fly`, and no plugin `nope` at all.
  const auto& manifest = shell::shell_permission_manifest();
  struct Case {
    const char* document;
    const char* error;
  };
  // After the unparsable first one, each document has a single thing wrong, so the expected
  // message can have only one cause. Documents are numbered from 1, and the capability is named as
  // well once its identifier could be read.
  const Case cases[] = {
      {"{", "capability document 1: not a JSON object"},
      {R"({"windows": ["main"], "permissions": []})", "capability document 1: no identifier"},
      {R"({"identifier": "x", "permissions": []})", "capability document 1: capability `x`: no windows"},
      {R"({"identifier": "x", "windows": ["main"], "permissions": ["window:allow-fly"]})",
       "capability document 1: capability `x`: unknown permission `window:allow-fly`: plugin `window` has no command `fly`"},
      {R"({"identifier": "x", "windows": ["main"], "permissions": ["nope:allow-run"]})",
       "capability document 1: capability `x`: unknown permission `nope:allow-run`: no plugin `nope`"},
      {R"({"identifier": "x", "windows": ["main"], "remote": {"urls": ["https://*"]}, "permissions": []})",
       "capability document 1: capability `x`: remote capabilities are not supported"},
  };
  for (const auto& c : cases) {
    auto resolved = shell::resolve_capabilities({c.document}, manifest);
    // Stops here if a bad document resolved, as there would be no error to compare.
    ASSERT_FALSE(resolved.ok()) << c.document;
    EXPECT_EQ(resolved.error(), c.error);
  }
}

}  // namespace
}  // namespace velmor
