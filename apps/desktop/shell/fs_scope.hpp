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
#include <mutex>
#include <optional>
#include <set>

namespace velmor::shell {

// Where the system would take the absolute `path`; none when it cannot tell.
std::optional<std::filesystem::path> resolve_path(const std::filesystem::path& path);

class FsScope {
 public:
  void allow_file(const std::filesystem::path& path);
  // The folder and everything below it.
  void allow_directory(const std::filesystem::path& path);
  // The resolved path when `path` leads inside the scope; none otherwise.
  std::optional<std::filesystem::path> reach(const std::filesystem::path& path) const;
  bool allows(const std::filesystem::path& path) const { return reach(path).has_value(); }

 private:
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> files_;
  std::set<std::filesystem::path> directories_;
};

}  // namespace velmor::shell
