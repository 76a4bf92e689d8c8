#pragma once
// Secrets made for one process or one sign-in attempt: random tokens from the secure
// random generator and a comparison whose time does not depend on where they differ.
#include <string>
#include <string_view>

namespace velmor::secure {

// 32 bytes from the secure random generator, written as 64 lower-case hexadecimal digits.
std::string random_hex_token();

// True when both strings are equal. Only the length check exits early: strings of the
// same length are compared over their whole length whatever their first difference.
bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace velmor::secure
