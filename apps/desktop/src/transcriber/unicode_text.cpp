/*
 * Works on raw UTF-8 bytes and keeps no state between calls. Trimming decodes one code point at a
 * time from each end and stops at the first that is not white space, while counting looks only at
 * the top two bits of each byte. Both take their input as valid UTF-8 without checking it, so
 * bytes of unknown origin have to pass through `decode_utf8_lossy` first, which validates sequence
 * by sequence. The trimmed result is a view into the caller's buffer and must not outlive it.
 */
#include "src/transcriber/unicode_text.hpp"

#include <cstdint>

namespace velmor::transcriber {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the code point of valid UTF-8 starting at `text[at]`; sets `length`.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  // The lead byte alone gives the length: 0xE3 means 3 bytes.
  std::size_t count = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (at + count > text.size()) count = text.size() - at;  // truncated: never read past the end
  // The mask strips the length bits from the lead. For E3 80 80 it leaves 3, and two shifts by 6
  // give 0x3000, the ideographic space.
  char32_t code_point = lead & (count == 2 ? 0x1F : count == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < count; ++i) code_point = (code_point << 6) | (byte(i) & 0x3F);
  length = count;
  return code_point;
}

// The valid length of the UTF-8 sequence starting at `bytes[at]`, or the number of
// bytes that form its maximal invalid prefix (at least 1) with `valid` false.
std::size_t scan_sequence(std::string_view bytes, std::size_t at, bool& valid) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  unsigned char lead = byte(0);
  valid = true;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Only the second byte has narrower bounds for some leads: they shut out overlong forms (E0,
  // F0), surrogates (ED) and values above U+10FFFF (F4).
  unsigned char second_low = 0x80, second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead == 0xE0) {
    length = 3, second_low = 0xA0;
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    length = 3;
  } else if (lead == 0xED) {
    length = 3, second_high = 0x9F;
  } else if (lead == 0xF0) {
    length = 4, second_low = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    length = 4;
  } else if (lead == 0xF4) {
    length = 4, second_high = 0x8F;
  } else {
    valid = false;
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char low = i == 1 ? second_low : 0x80;
    unsigned char high = i == 1 ? second_high : 0xBF;
    if (at + i >= bytes.size() || byte(i) < low || byte(i) > high) {
      valid = false;
      // E2 82 41 fails at i = 2, so E2 82 becomes one replacement and 41 is read afresh as "A".
      return i;
    }
  }
  return length;
}

}  // namespace

bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t length = 0;
    if (!is_unicode_whitespace(decode_at(text, begin, length))) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Steps back over continuation bytes to the lead of the last character, never past `begin`.
    std::size_t start = end - 1;
    while (start > begin && is_continuation(static_cast<unsigned char>(text[start]))) --start;
    std::size_t length = 0;
    if (!is_unicode_whitespace(decode_at(text, start, length))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::size_t count_characters(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += is_continuation(static_cast<unsigned char>(c)) ? 0 : 1;
  return count;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    bool valid = false;
    std::size_t length = scan_sequence(bytes, at, valid);
    if (valid) {
      out.append(bytes.substr(at, length));
    } else {
      out.append(kReplacement);
    }
    // `length` is at least 1 even for an invalid byte, so the loop always advances.
    at += length;
  }
  return out;
}

}  // namespace velmor::transcriber
