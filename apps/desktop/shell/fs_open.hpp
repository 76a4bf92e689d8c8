#pragma once
// Opening a path the file-system scope has checked so that what was checked is what is
// reached. The picked folder is opened from "/" one component at a time and the rest is
// resolved beneath it, in both cases without following any symbolic link, the last
// component included: a folder swapped for a link after the check makes the open fail
// (ELOOP) instead of leading elsewhere. openat2 does this where the kernel has it; the
// same walk is done by hand where it does not.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

namespace velmor::shell {

// A descriptor closed when it goes out of scope; negative when the open failed (errno
// tells why).
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Opens `relative` beneath the folder `folder` with `flags` (and `mode` when creating),
// following no link and never leaving the folder; an empty `relative` opens the folder
// itself. O_CLOEXEC is always added.
UniqueFd open_beneath(int folder, const std::filesystem::path& relative, int flags, mode_t mode = 0);

// Opens the absolute `folder` as a handle for the *at calls (O_PATH), following no link.
UniqueFd open_folder(const std::filesystem::path& folder);

}  // namespace velmor::shell
