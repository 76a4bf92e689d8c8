#pragma once
// Single-instance launch: the first process of a user owns a Unix socket in its private
// runtime directory; a later launch hands its arguments and working directory over
// that socket and exits. The running process checks that the peer is the same user,
// hands deep-link URLs among the arguments to the deep-link plugin and calls back.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/plugin.hpp"

namespace velmor::shell {

struct SecondLaunch {
  std::vector<std::string> arguments;
  std::string working_directory;
};

using SecondLaunchCallback =
    std::function<void(const AppHandle&, const std::vector<std::string>& arguments, const std::string& cwd)>;

class SingleInstancePlugin final : public Plugin {
 public:
  explicit SingleInstancePlugin(SecondLaunchCallback callback) : callback_(std::move(callback)) {}
  ~SingleInstancePlugin() override;

  std::string_view name() const override { return "single-instance"; }
  // Hands over and ends the process when another instance runs; otherwise listens.
  Status on_build(App& app) override;
  void on_exit() override;

 private:
  void serve();
  void received(const SecondLaunch& launch);

  SecondLaunchCallback callback_;
  App* app_ = nullptr;
  std::filesystem::path socket_path_;
  int listener_ = -1;
  std::thread thread_;
};

// The channel's socket for an application identifier: $XDG_RUNTIME_DIR/<identifier>/
// single-instance.sock (the user's cache directory when there is no runtime directory).
std::filesystem::path single_instance_socket(const std::string& identifier);

// Sends a launch to the running instance; false when none listens there.
bool hand_over_launch(const std::filesystem::path& socket, const SecondLaunch& launch);

}  // namespace velmor::shell
