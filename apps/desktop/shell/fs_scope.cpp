#include "shell/fs_scope.hpp"

#include <algorithm>

namespace velmor::shell {

std::filesystem::path FsScope::resolve(const std::filesystem::path& path) {
  std::error_code error;
  auto resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : resolved;
}

void FsScope::allow_file(const std::filesystem::path& path) {
  auto resolved = resolve(path);
  std::lock_guard lock(mutex_);
  files_.insert(resolved);
}

void FsScope::allow_directory(const std::filesystem::path& path) {
  auto resolved = resolve(path);
  std::lock_guard lock(mutex_);
  directories_.insert(resolved);
}

bool FsScope::allows(const std::filesystem::path& path) const {
  if (!path.is_absolute()) return false;
  auto resolved = resolve(path);
  std::lock_guard lock(mutex_);
  if (files_.contains(resolved)) return true;
  return std::any_of(directories_.begin(), directories_.end(), [&](const std::filesystem::path& directory) {
    auto [end, _] = std::mismatch(directory.begin(), directory.end(), resolved.begin(), resolved.end());
    return end == directory.end();
  });
}

}  // namespace velmor::shell
