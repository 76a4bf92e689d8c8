#pragma once
// Release signing as the project publishes releases: Debian's minisign tool, with a
// throw-away key pair made per test.
#include <filesystem>
#include <string>
#include <string_view>

namespace velmor::testing {

// Standard base64 with padding.
std::string base64(std::string_view bytes);

struct SigningKey {
  std::filesystem::path public_file, secret_file;

  // A new key pair without a password in `dir`, named `name`.pub and `name`.key.
  static SigningKey generate(const std::filesystem::path& dir, const std::string& name);
  // The configuration's form of the public key: the base64 of its file.
  std::string public_setting() const;
  // The signature file's text for `file` (prehashed, or legacy when asked) with the
  // trusted comment `comment` (a release's is "velmor {version} {platform}").
  std::string signature_file(const std::filesystem::path& file, const std::string& comment,
                             bool legacy = false) const;
  // The manifest's form of the signature: the base64 of the signature file.
  std::string sign(const std::filesystem::path& file, const std::string& comment, bool legacy = false) const;
};

}  // namespace velmor::testing
