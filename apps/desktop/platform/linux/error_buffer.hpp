#pragma once
// The error buffer of the native platform functions: a caller-supplied character buffer
// that is emptied at entry and receives a NUL-terminated description on failure.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace velmor::platform {

// Empties the buffer when both it and its length are given.
inline void clear_error(char* buffer, std::size_t length) {
  if (buffer != nullptr && length != 0) buffer[0] = '\0';
}

// Writes `text`, truncated to the buffer and NUL-terminated.
inline void write_error(char* buffer, std::size_t length, std::string_view text) {
  if (buffer == nullptr || length == 0) return;
  std::size_t n = std::min(text.size(), length - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace velmor::platform
