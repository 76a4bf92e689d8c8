#pragma once
// Texts that native platform functions hand back in caller-supplied buffers.
#include <cstddef>
#include <string>

namespace velmor {

// The text of a NUL-terminated buffer of `size` bytes (all of it when no NUL comes);
// invalid UTF-8 becomes U+FFFD.
std::string native_error_text(const char* buffer, std::size_t size);

}  // namespace velmor
