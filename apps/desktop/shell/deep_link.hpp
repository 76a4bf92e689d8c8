#pragma once
// Deep links: addresses of the application's own URL schemes ("velmor://auth?...") that
// the system hands to the program. The desktop learns of the schemes through a desktop
// entry of ours (the handler of x-scheme-handler/<scheme>). The URLs of the launch are
// "current"; URLs that reach the running program later (a second launch) are sent to
// every window as the event "deep-link://new-url" with the list of URLs.
#include <filesystem>
#include <string>
#include <vector>

#include "shell/plugin.hpp"

namespace velmor::shell {

inline constexpr std::string_view kNewUrlEvent = "deep-link://new-url";

class DeepLinkPlugin final : public Plugin {
 public:
  explicit DeepLinkPlugin(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

  std::string_view name() const override { return "deep-link"; }
  // Takes the launch's URLs.
  Status on_build(App& app) override;
  // Registers the schemes once the windows are loading: the desktop's handler lookup reads
  // every desktop entry of the system, which would otherwise hold up the first window.
  void on_ready(App& app) override;
  // get_current -> the launch's URLs, or null when there were none.
  bool handle(PluginCall& call) override;

  // The arguments of this launch or of a second one: the URLs of our schemes among them.
  std::vector<std::string> urls_in(const std::vector<std::string>& arguments) const;
  // URLs that reached the running program; sent to every window.
  void deliver(const AppHandle& app, const std::vector<std::string>& arguments) const;
  const std::vector<std::string>& launch_urls() const { return launch_urls_; }

 private:
  std::vector<std::string> schemes_;
  std::vector<std::string> launch_urls_;
};

// Writes the desktop entry that makes `executable` the handler of the schemes (in
// $XDG_DATA_HOME/applications) and makes it the default handler of each scheme (in
// $XDG_CONFIG_HOME/mimeapps.list). Nothing is rewritten when it is already so.
Status register_url_schemes(const std::string& identifier, const std::string& product_name,
                            const std::filesystem::path& executable, const std::vector<std::string>& schemes);

// The Exec value of a desktop entry that runs `executable` with one URL.
std::string desktop_exec_line(const std::filesystem::path& executable);

}  // namespace velmor::shell
