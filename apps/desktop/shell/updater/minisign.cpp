/*
 * Reads minisign public keys and signatures and checks a download against them with libsodium.
 * parse_public_key supplies the key that verify_signature needs, and both accept either the tool's
 * text or its base64 form through file_text. verify_signature checks the format, the key id, the
 * signature over the data and then the one over the trusted comment. It returns that comment only
 * when all of these pass, so a caller can rely on what it says.
 */
#include "shell/updater/minisign.hpp"

#include <sodium.h>

#include <cctype>

#include <fmt/format.h>

namespace velmor::shell::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The lines of a text, each without its line break (and a carriage return before it).
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final line break adds no empty line, so `a` followed by a break counts as one line.
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The text itself when it already is the tool's file content, else its base64 decoding.
std::optional<std::string> file_text(std::string_view given) {
  while (!given.empty() && std::isspace(static_cast<unsigned char>(given.front()))) given.remove_prefix(1);
  while (!given.empty() && std::isspace(static_cast<unsigned char>(given.back()))) given.remove_suffix(1);
  if (given.starts_with(kUntrustedPrefix)) return std::string(given);
  // Only the encoding is checked here; the callers test whether the decoded text has the expected
  // lines.
  auto decoded = decode_base64(given);
  if (!decoded) return std::nullopt;
  return std::string(decoded->begin(), decoded->end());
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (sodium_init() < 0) return std::nullopt;
  // Leaves room for the longest possible result: 56 characters reserve 45 bytes, and a key line
  // decodes to 42. The vector is cut to the real length afterwards.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are set to be ignored, so a space or line break inside the text stops the
  // decoder. Because `end` is passed, libsodium leaves it to the caller to notice such a stop,
  // hence the comparison with the end of the text.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::string key_id_text(const std::array<std::uint8_t, 8>& key_id) {
  // minisign prints the id as a little-endian number, in hexadecimal without leading zeros.
  std::string text;
  // Starting from the last byte puts the most significant first: the bytes 34 12 followed by six
  // zeros print as 1234. An id of zeros only prints as a single 0.
  for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) text += fmt::format("{:02X}", *it);
  const auto first = text.find_first_not_of('0');
  return first == std::string::npos ? "0" : text.substr(first);
}

Result<MinisignPublicKey> parse_public_key(std::string_view encoded) {
  auto text = file_text(encoded);
  if (!text) return Err{"invalid update public key: not base64"};
  auto lines = lines_of(*text);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return Err{"invalid update public key: expected a comment line and a key line"};
  }
  auto key = decode_base64(lines[1]);
  // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the Ed25519 key; the copies
  // below depend on this size.
  if (!key || key->size() != 42) return Err{"invalid update public key: the key line is not a minisign key"};
  if ((*key)[0] != 'E' || (*key)[1] != 'd') return Err{"invalid update public key: not an Ed25519 key"};
  MinisignPublicKey out;
  std::copy(key->begin() + 2, key->begin() + 10, out.key_id.begin());
  std::copy(key->begin() + 10, key->end(), out.key.begin());
  return out;
}

Result<std::string> verify_signature(std::span<const std::uint8_t> data, std::string_view encoded_signature,
                                     const MinisignPublicKey& key) {
  if (sodium_init() < 0) return Err{"signature check unavailable: libsodium failed to initialise"};
  auto text = file_text(encoded_signature);
  if (!text) return Err{"invalid update signature: not base64"};
  auto lines = lines_of(*text);
  // The four lines are the untrusted comment, the signature, the trusted comment and the signature
  // over that comment. Lines after the fourth are ignored.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
    return Err{"invalid update signature: not a minisign signature"};
  }
  auto signature = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  // The first signature carries 2 algorithm bytes and 8 key id bytes before its 64 bytes, 74 in
  // all; the second is the bare 64. The fixed offsets below need these sizes.
  if (!signature || signature->size() != 2 + 8 + crypto_sign_BYTES || !global ||
      global->size() != crypto_sign_BYTES) {
    return Err{"invalid update signature: not a minisign signature"};
  }

  std::string_view algorithm(reinterpret_cast<const char*>(signature->data()), 2);
  // `ED` means that the BLAKE2b digest of the file was signed, `Ed` that the file itself was.
  // Using the wrong form would make a valid signature fail.
  bool prehashed = algorithm == "ED";
  if (!prehashed && algorithm != "Ed") {
    return Err{fmt::format("invalid update signature: unsupported algorithm `{}`", algorithm)};
  }
  std::array<std::uint8_t, 8> key_id{};
  std::copy(signature->begin() + 2, signature->begin() + 10, key_id.begin());
  // The id is only a label, but comparing it first tells a release signed with another key from a
  // damaged download.
  if (key_id != key.key_id) {
    return Err{fmt::format("update signed with another key (key id {}, expected {})", key_id_text(key_id),
                           key_id_text(key.key_id))};
  }
  const std::uint8_t* sig = signature->data() + 10;

  int verified;
  if (prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(sig, digest.data(), digest.size(), key.key.data());
  } else {
    verified = crypto_sign_verify_detached(sig, data.data(), data.size(), key.key.data());
  }
  if (verified != 0) return Err{"update signature does not match the downloaded file"};

  std::string_view trusted_comment = lines[2].substr(kTrustedPrefix.size());
  // The second signature covers the first one's 64 bytes followed by the comment's text, without
  // its prefix. This ties the comment to this very signature, so one taken from another release
  // does not pass.
  std::vector<std::uint8_t> signed_comment(sig, sig + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), trusted_comment.begin(), trusted_comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(), key.key.data()) != 0) {
    return Err{"update signature's trusted comment has been altered"};
  }
  return std::string(trusted_comment);
}

}  // namespace velmor::shell::updater
