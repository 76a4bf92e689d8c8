/*
 * Swaps a program's file on disk for new contents and cleans up after swaps that were cut short.
 * replace_executable writes a temporary file in the same folder, flushes it and renames it over
 * the target, so the target's name leads to either the old file or the new one. PendingFile
 * removes the temporary file on each early return. After a crash its destructor does not run, and
 * remove_update_leftovers finds the file by the naming pattern both functions share.
 */
#include "shell/updater/install.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

namespace velmor::shell::updater {
namespace {

// The name of the file an install writes before it renames it over `executable`;
// mkstemp fills in the six X.
std::string pending_prefix(const std::filesystem::path& executable) {
  return "." + executable.filename().string() + ".update-";
}
// Must equal the number of X that mkstemp replaces; the cleanup recognises leftovers by this
// length.
constexpr std::size_t kPendingSuffixLength = 6;

std::string not_writable(const std::filesystem::path& folder, int error) {
  return fmt::format("cannot install the update: {} is not writable ({})", folder.string(), std::strerror(error));
}

// Closes the descriptor and removes the file unless it was handed over.
struct PendingFile {
  int fd = -1;
  std::string path;
  // Set once the rename has succeeded, when `path` no longer names a temporary file.
  bool kept = false;
  ~PendingFile() {
    if (fd >= 0) ::close(fd);
    if (!kept && !path.empty()) ::unlink(path.c_str());
  }
};

Status write_all(int fd, std::string_view contents) {
  while (!contents.empty()) {
    // write may take only part of the data: if 4 of 10 bytes are accepted, the next round offers
    // the remaining 6.
    ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Err{std::strerror(errno)};
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return ok_status();
}

}  // namespace

std::filesystem::path running_executable() {
  // The link is read on the first call and the result kept, so that call has to come before any
  // replacement. A failed read is kept too, as an empty path, which check_replaceable refuses.
  static const std::filesystem::path path = [] {
    std::error_code error;
    auto resolved = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : resolved;
  }();
  return path;
}

Status check_replaceable(const std::filesystem::path& executable) {
  if (executable.empty()) return Err{"cannot install the update: the program's own file is unknown"};
  std::filesystem::path folder = executable.parent_path();
  // Write access to the folder is what counts, since a rename changes the folder's entries and not
  // the old file. A bare file name fails here because its parent path is empty.
  if (::access(folder.c_str(), W_OK) != 0) return Err{not_writable(folder, errno)};
  return ok_status();
}

Status replace_executable(const std::filesystem::path& executable, std::string_view contents) {
  if (auto writable = check_replaceable(executable); !writable) return writable;
  std::filesystem::path folder = executable.parent_path();

  PendingFile pending;
  // The temporary file sits in the target's own folder because rename is atomic only within one
  // file system.
  std::string pattern = (folder / (pending_prefix(executable) + std::string(kPendingSuffixLength, 'X'))).string();
  pending.fd = ::mkstemp(pattern.data());
  if (pending.fd < 0) return Err{not_writable(folder, errno)};
  // mkstemp has put the real name into `pattern`. Recording it only after success leaves the
  // destructor nothing to remove if creation failed.
  pending.path = pattern;

  // The new program keeps the old one's permissions (at least executable by its owner).
  mode_t mode = 0755;
  struct stat current {};
  // A mode of 0644 becomes 0744; if the old file cannot be examined, 0755 stands. fchmod is needed
  // because mkstemp creates the file with access for its owner only.
  if (::stat(executable.c_str(), &current) == 0) mode = (current.st_mode & 07777) | S_IXUSR;
  if (::fchmod(pending.fd, mode) != 0) {
    return Err{fmt::format("cannot install the update: {}", std::strerror(errno))};
  }
  if (auto written = write_all(pending.fd, contents); !written) {
    return Err{fmt::format("cannot install the update: writing {} failed: {}", pending.path, written.error())};
  }
  // The data must reach the disk before the rename; otherwise a power cut could leave the
  // program's name on an incomplete file.
  if (::fsync(pending.fd) != 0) {
    return Err{fmt::format("cannot install the update: flushing {} failed: {}", pending.path, std::strerror(errno))};
  }
  ::close(pending.fd);
  // Keeps the destructor from closing the number again, which may by then belong to another file.
  pending.fd = -1;

  if (::rename(pending.path.c_str(), executable.c_str()) != 0) {
    return Err{fmt::format("cannot install the update: replacing {} failed: {}", executable.string(),
                           std::strerror(errno))};
  }
  pending.kept = true;
  // The rename itself is durable once the folder is flushed.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failing to open or flush the folder is not reported, as the new program is already in place.
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return ok_status();
}

// Must not run during an install into the same folder, whose live temporary file matches the
// pattern too.
std::size_t remove_update_leftovers(const std::filesystem::path& executable) {
  if (executable.empty()) return 0;
  int folder = ::open(executable.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return 0;
  // On success the listing owns the descriptor and closedir closes it; only on failure is it
  // closed by hand.
  DIR* listing = ::fdopendir(folder);
  if (!listing) {
    ::close(folder);
    return 0;
  }
  const std::string prefix = pending_prefix(executable);
  std::size_t removed = 0;
  while (dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    // For `app` the prefix `.app.update-` has 12 characters, so only names of exactly 18 qualify
    // and `.app.update-notes.txt` stays.
    if (!name.starts_with(prefix) || name.size() != prefix.size() + kPendingSuffixLength) continue;
    // Only a file of ours: a link or a folder of that name is left alone.
    struct stat status {};
    if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid()) {
      continue;
    }
    if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(listing);
  return removed;
}

}  // namespace velmor::shell::updater
