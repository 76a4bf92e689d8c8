/*
 * Turns raw query text into decoded name and value pairs, then hands out single values by name.
 * Parsing rejects nothing: repeated names and bytes that are not UTF-8 are stored as decoded, and
 * single() reports them only for the name it is asked for.
 */
#include "shell/http/query.hpp"

#include <fmt/format.h>

namespace velmor::http {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string form_decode(std::string_view encoded) {
  std::string decoded;
  decoded.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    char c = encoded[i];
    if (c == '+') {
      decoded += ' ';
    } else if (c == '%' && i + 2 < encoded.size() && hex_value(encoded[i + 1]) >= 0 &&
               hex_value(encoded[i + 2]) >= 0) {
      // Two hex digits make one byte: "%2F" gives 2 * 16 + 15 = 47, a '/'. Both digits are then
      // skipped, and a decoded '%' or '+' is not decoded again.
      decoded += static_cast<char>(hex_value(encoded[i + 1]) * 16 + hex_value(encoded[i + 2]));
      i += 2;
    } else {
      decoded += c;
    }
  }
  return decoded;
}

bool is_valid_utf8(std::string_view text) {
  // Lead-byte masks per sequence length, and the smallest code point that may use it
  // (anything smaller is an overlong form).
  struct Form {
    unsigned char mask, lead;
    char32_t smallest;
  };
  static constexpr Form kForms[] = {{0xE0, 0xC0, 0x80}, {0xF0, 0xE0, 0x800}, {0xF8, 0xF0, 0x10000}};
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    for (std::size_t f = 0; f < 3; ++f) {
      if ((byte & kForms[f].mask) == kForms[f].lead) length = f + 2;
    }
    if (length == 0 || i + length > text.size()) return false;
    // Keeps the payload bits of the lead byte: for length 3 the mask is 0x7F >> 3 = 0x0F, so E2 82
    // AC builds up as 0x2, 0x82, 0x20AC.
    char32_t code = byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < kForms[length - 2].smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

QueryParams QueryParams::parse(std::string_view raw) {
  QueryParams params;
  while (!raw.empty()) {
    auto end = raw.find('&');
    std::string_view pair_text = raw.substr(0, end);
    // Without a further '&' the rest becomes empty, which ends the loop; npos + 1 would wrap to 0
    // and yield the same text forever.
    raw = end == std::string_view::npos ? std::string_view() : raw.substr(end + 1);
    if (pair_text.empty()) continue;
    auto equals = pair_text.find('=');
    std::string_view name = pair_text.substr(0, equals);
    std::string_view value = equals == std::string_view::npos ? std::string_view() : pair_text.substr(equals + 1);
    // Decoding comes after splitting, so an escaped %26 or %3D stays part of its name or value.
    params.pairs_.emplace_back(form_decode(name), form_decode(value));
  }
  return params;
}

Result<std::optional<std::string>> QueryParams::single(std::string_view name) const {
  std::optional<std::string> found;
  for (const auto& [key, value] : pairs_) {
    if (key != name) continue;
    if (found) return Err{fmt::format("duplicate field `{}`", name)};
    found = value;
  }
  if (found && !is_valid_utf8(*found)) return Err{fmt::format("invalid UTF-8 in field `{}`", name)};
  return found;
}

Response query_rejection(std::string_view reason) {
  return Response::text(400, fmt::format("Failed to deserialize query string: {}", reason));
}

}  // namespace velmor::http
