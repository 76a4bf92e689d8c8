#pragma once
// The paths the file-system commands may reach: the files and folders the user picked
// in a dialog during this run, nothing else.
//
// A path is judged by where the system would take it: "." and ".." and every symbolic
// link on the way, the last component included, are resolved as the kernel follows
// them (a dangling link to where it points), and only a tail that does not exist yet is
// taken as written. The file-system commands then act on that resolved path without
// following a link in its last component, so what was judged is what is reached. A path
// that cannot be resolved (a NUL byte, a relative path, ".." past a missing folder, a
// folder that cannot be searched, a loop of links) is outside the scope.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

namespace velmor::shell {

// Where the system would take the absolute `path`; none when it cannot tell.
std::optional<std::filesystem::path> resolve_path(const std::filesystem::path& path);

// Where a checked path leads: below `root` (a picked folder, or the folder of a picked
// file), both resolved and free of links when they were checked. An empty `relative`
// is the root itself.
struct ScopedPath {
  std::filesystem::path root;
  std::filesystem::path relative;
  std::filesystem::path full() const { return relative.empty() ? root : root / relative; }
};

class FsScope {
 public:
  void allow_file(const std::filesystem::path& path);
  // The folder and everything below it.
  void allow_directory(const std::filesystem::path& path);
  // Where `path` leads when that is inside the scope; none otherwise.
  std::optional<ScopedPath> locate(const std::filesystem::path& path) const;
  // The resolved path when `path` leads inside the scope; none otherwise.
  std::optional<std::filesystem::path> reach(const std::filesystem::path& path) const;
  bool allows(const std::filesystem::path& path) const { return reach(path).has_value(); }

  // For tests: runs after a command's path has passed the check and before the command
  // opens it, so that a test can change the disk in between.
  void set_checked_hook(std::function<void(const ScopedPath&)> hook) { checked_hook_ = std::move(hook); }
  void checked(const ScopedPath& path) const {
    if (checked_hook_) checked_hook_(path);
  }

 private:
  std::function<void(const ScopedPath&)> checked_hook_;
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> files_;
  std::set<std::filesystem::path> directories_;
};

}  // namespace velmor::shell
