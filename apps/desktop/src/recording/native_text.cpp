/*
 * Copies a native buffer into a string up to its first NUL, keeping each sequence whose lead and
 * continuation bytes fit together and replacing other bytes one at a time.
 */
#include "src/recording/native_text.hpp"

#include <algorithm>
#include <string_view>

namespace velmor {

std::string native_error_text(const char* buffer, std::size_t size) {
  std::string_view raw(buffer, static_cast<std::size_t>(std::find(buffer, buffer + size, '\0') - buffer));
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    auto byte = static_cast<unsigned char>(raw[i]);
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    bool valid = length != 0 && i + length <= raw.size();
    for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(raw[i + k]) >> 6) == 0x2;
    if (valid) {
      out.append(raw.substr(i, length));
      i += length;
    } else {
      out.append("\xEF\xBF\xBD");
      // Steps one byte, not the announced length, so a following character survives: E2 82 41
      // gives two replacement characters and then 'A'.
      i += 1;
    }
  }
  return out;
}

}  // namespace velmor
