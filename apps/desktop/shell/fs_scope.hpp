#pragma once
// The paths the file-system commands may reach: the files and folders the user picked
// in a dialog during this run, nothing else. Paths are compared after resolving "..",
// "." and symbolic links, so a link inside a picked folder cannot lead out of it.
#include <filesystem>
#include <mutex>
#include <set>

namespace velmor::shell {

class FsScope {
 public:
  void allow_file(const std::filesystem::path& path);
  // The folder and everything below it.
  void allow_directory(const std::filesystem::path& path);
  bool allows(const std::filesystem::path& path) const;

 private:
  static std::filesystem::path resolve(const std::filesystem::path& path);
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> files_;
  std::set<std::filesystem::path> directories_;
};

}  // namespace velmor::shell
