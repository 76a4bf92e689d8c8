/*
 * Creates random hexadecimal tokens and compares strings through libsodium.
 */
#include "shell/secure_token.hpp"

#include <sodium.h>

#include <array>

#include "shell/panic.hpp"

namespace velmor::secure {

std::string random_hex_token() {
  // Idempotent and thread-safe; makes the generator usable before the application's own call.
  if (sodium_init() < 0) panic("libsodium failed to initialise");
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // One extra place for the terminating NUL: 65 characters, of which the string takes 64.
  std::array<char, 2 * bytes.size() + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  sodium_memzero(bytes.data(), bytes.size());
  return std::string(hex.data(), 2 * bytes.size());
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  // sodium_memcmp reads a.size() bytes from both sides, so unequal lengths must leave first.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace velmor::secure
