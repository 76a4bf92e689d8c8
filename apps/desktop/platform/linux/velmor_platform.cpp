#include "platform/linux/velmor_platform.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Writes `text` as a NUL-terminated string, truncated to the buffer.
void write_error(char* buffer, size_t length, std::string_view text) {
  if (buffer == nullptr || length == 0) return;
  size_t n = std::min(text.size(), length - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

extern "C" {

// No system-audio capture exists on this platform yet: every start fails, so a recording
// captures the microphone alone.
void* velmor_system_tap_start(velmor_tap_callback /*callback*/, void* /*context*/, char* error_buffer,
                              size_t error_buffer_len) {
  if (error_buffer != nullptr && error_buffer_len != 0) error_buffer[0] = '\0';
  write_error(error_buffer, error_buffer_len, "system audio tap not available");
  return nullptr;
}

void velmor_system_tap_stop(void* /*handle*/) {}

// Linux desktops have no per-application microphone permission: any process of the
// user may open the sound server's sources.
int32_t velmor_mic_authorization_status(void) { return 3; }

bool velmor_mic_request_access(void) { return true; }

}  // extern "C"
