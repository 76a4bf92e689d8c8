#pragma once
// Small UTF-8 helpers for text that comes from outside: key terms, the service's
// transcripts and the bodies of its error responses.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmor::transcriber {

// True for the code points with the Unicode White_Space property.
bool is_unicode_whitespace(char32_t code_point);

// `text` (valid UTF-8) without leading and trailing Unicode white space.
std::string_view trim_unicode_whitespace(std::string_view text);

// The number of Unicode scalar values (characters, not bytes) of valid UTF-8.
std::size_t count_characters(std::string_view text);

// `bytes` read as UTF-8, each invalid sequence replaced by U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace velmor::transcriber
