#include "shell/fs_open.hpp"

#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace velmor::shell {
namespace {

constexpr int kFolderStep = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A folder to open: with RESOLVE_NO_SYMLINKS a link there fails with ELOOP (O_NOFOLLOW
// would open the link itself and then fail as "not a folder").
constexpr int kFolder = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Names a failed step's cause: a link where a folder was expected is a link, not "not a folder".
int step_error(int folder, const char* name) {
  int error = errno;
  struct stat status {};
  if (error == ENOTDIR && ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
    return ELOOP;
  }
  return error;
}

// The walk openat2 does, by hand: every folder on the way opened without following a
// link, then the last component opened with O_NOFOLLOW.
UniqueFd walk_beneath(int folder, const std::filesystem::path& relative, int flags, mode_t mode) {
  std::vector<std::string> names;
  for (const auto& part : relative) {
    const std::string& name = part.native();
    if (name.empty() || name == ".") continue;
    if (name == ".." || name == "/") {
      errno = EXDEV;  // as openat2 answers a path that would leave the folder
      return UniqueFd();
    }
    names.push_back(name);
  }
  if (names.empty()) return UniqueFd(::openat(folder, ".", flags | O_CLOEXEC, mode));
  UniqueFd current;
  int at = folder;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    UniqueFd next(::openat(at, names[i].c_str(), kFolderStep));
    if (!next) {
      errno = step_error(at, names[i].c_str());
      return UniqueFd();
    }
    current = std::move(next);
    at = current.get();
  }
  UniqueFd last(::openat(at, names.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!last) errno = step_error(at, names.back().c_str());
  return last;
}

}  // namespace

UniqueFd open_beneath(int folder, const std::filesystem::path& relative, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) == O_CREAT || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  std::string path = relative.empty() ? "." : relative.native();
  long fd = ::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how);
  if (fd >= 0) return UniqueFd(static_cast<int>(fd));
  if (errno != ENOSYS) return UniqueFd();
  return walk_beneath(folder, relative, flags, mode);
}

UniqueFd open_folder(const std::filesystem::path& folder) {
  if (!folder.is_absolute()) {
    errno = EINVAL;
    return UniqueFd();
  }
  UniqueFd root(::open("/", kFolderStep));
  if (!root) return root;
  return open_beneath(root.get(), folder.relative_path(), kFolder);
}

}  // namespace velmor::shell
