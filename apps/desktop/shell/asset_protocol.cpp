/*
 * Looks a path up through the caller's source and wraps the result as a response, adding a policy
 * built around a new nonce when it is HTML.
 */
#include "shell/asset_protocol.hpp"

#include <sodium.h>

namespace velmor::shell {

std::string fresh_nonce() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_ORIGINAL);
  return text;
}

AssetResponse serve_asset(const AssetSource& source, const SecurityPolicy& policy, std::string_view path) {
  auto asset = source(path);
  if (!asset) return {404, "text/plain", "not found", {}};
  AssetResponse response{200, std::move(asset->content_type), std::move(asset->bytes), {}};
  // The prefix match also covers types with parameters, such as "text/html; charset=utf-8"; an
  // empty `policy` sends no header.
  if (response.content_type.starts_with("text/html") && policy) {
    response.headers.emplace_back("Content-Security-Policy", policy(fresh_nonce()));
  }
  return response;
}

}  // namespace velmor::shell
