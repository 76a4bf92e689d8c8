#include "shell/fs_scope.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace velmor::shell {
namespace {

// As many links as the kernel follows in one lookup before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

// Puts the components of `path` on `pending` so that the first is taken first.
void push_components(std::vector<std::string>& pending, const std::filesystem::path& path) {
  std::vector<std::string> names;
  for (const auto& part : path.relative_path()) names.push_back(part.native());
  pending.insert(pending.end(), names.rbegin(), names.rend());
}

}  // namespace

std::optional<std::filesystem::path> resolve_path(const std::filesystem::path& path) {
  // A C string ends at a NUL: the system would see another path than the one judged.
  if (path.native().find('\0') != std::string::npos || !path.is_absolute()) return std::nullopt;
  std::vector<std::string> pending;
  push_components(pending, path);
  std::filesystem::path current = "/";
  int links = 0;
  while (!pending.empty()) {
    std::string name = std::move(pending.back());
    pending.pop_back();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      current = current.parent_path();  // `current` holds no link, so this is the real parent
      continue;
    }
    auto next = current / name;
    struct stat status {};
    if (::lstat(next.c_str(), &status) != 0) {
      if (errno != ENOENT) return std::nullopt;
      // Missing from here on: the names a write or mkdir would create. ".." cannot be
      // taken past a folder that does not exist.
      current = next;
      for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        if (*it == "..") return std::nullopt;
        if (!it->empty() && *it != ".") current /= *it;
      }
      return current;
    }
    if (S_ISLNK(status.st_mode)) {
      if (++links > kMaxLinks) return std::nullopt;
      std::error_code error;
      auto target = std::filesystem::read_symlink(next, error);
      if (error) return std::nullopt;
      // The link's target takes its place, read from the folder holding the link.
      if (target.is_absolute()) current = "/";
      push_components(pending, target);
      continue;
    }
    current = next;
  }
  return current;
}

void FsScope::allow_file(const std::filesystem::path& path) {
  auto resolved = resolve_path(path);
  if (!resolved) return;
  std::lock_guard lock(mutex_);
  files_.insert(*resolved);
}

void FsScope::allow_directory(const std::filesystem::path& path) {
  auto resolved = resolve_path(path);
  if (!resolved) return;
  std::lock_guard lock(mutex_);
  directories_.insert(*resolved);
}

std::optional<ScopedPath> FsScope::locate(const std::filesystem::path& path) const {
  auto resolved = resolve_path(path);
  if (!resolved) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (files_.contains(*resolved)) return ScopedPath{resolved->parent_path(), resolved->filename()};
  for (const auto& directory : directories_) {
    auto [end, rest] = std::mismatch(directory.begin(), directory.end(), resolved->begin(), resolved->end());
    if (end != directory.end()) continue;
    std::filesystem::path relative;
    for (; rest != resolved->end(); ++rest) {
      if (!rest->empty()) relative /= *rest;
    }
    return ScopedPath{directory, relative};
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> FsScope::reach(const std::filesystem::path& path) const {
  auto located = locate(path);
  if (!located) return std::nullopt;
  return located->full();
}

}  // namespace velmor::shell
