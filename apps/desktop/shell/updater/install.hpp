#pragma once
// Puts a verified release in place of the program's executable without ever leaving a
// half-written file there: the new file is written beside it, flushed to disk, given
// the old file's permissions and renamed over it in one step.
#include <filesystem>
#include <string_view>

#include "shell/result.hpp"

namespace velmor::shell::updater {

// The executable this process runs, resolved when it starts (once replaced, the kernel's
// link names the deleted old file).
std::filesystem::path running_executable();

// Whether `executable` can be replaced: its folder must be writable by us.
Status check_replaceable(const std::filesystem::path& executable);

// Replaces `executable` with `contents`. Blocking (disk writes and flushes).
Status replace_executable(const std::filesystem::path& executable, std::string_view contents);

// Removes the files an install that ended mid-way (a crash, a power cut) left beside
// `executable`: ".{name}.update-XXXXXX". Answers how many. Blocking.
std::size_t remove_update_leftovers(const std::filesystem::path& executable);

}  // namespace velmor::shell::updater
