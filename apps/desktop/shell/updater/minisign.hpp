#pragma once
// minisign signatures, checked with libsodium: the public key and signature texts that
// the minisign tool writes, prehashed ("ED", BLAKE2b-512 of the file) and legacy ("Ed",
// the file itself) signatures, and the global signature over the trusted comment.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace velmor::shell::updater {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Standard base64 (with padding); none when the text is not exactly that.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

// The key id as minisign prints it ("AEE30E82C3FF12F2").
std::string key_id_text(const std::array<std::uint8_t, 8>& key_id);

// A public key in the form the configuration carries: the base64 of the key file's two
// lines ("untrusted comment: …" and the key line). The plain two-line text is accepted too.
Result<MinisignPublicKey> parse_public_key(std::string_view encoded);

// Checks `data` against a signature (the base64 of the signature file's four lines, or
// the plain text) made by `key`: algorithm, key id, the signature, and the global
// signature that binds the trusted comment. Answers the trusted comment.
Result<std::string> verify_signature(std::span<const std::uint8_t> data, std::string_view encoded_signature,
                                     const MinisignPublicKey& key);

}  // namespace velmor::shell::updater
