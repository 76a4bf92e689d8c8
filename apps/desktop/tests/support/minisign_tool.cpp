/*
 * Creates keys and signatures by running the minisign command through the shell, then reads back
 * the files it wrote. The setting and manifest forms are the base64 of those whole files, comment
 * lines included.
 */
#include "support/minisign_tool.hpp"

#include <sodium.h>

#include <cstdlib>
#include <fmt/format.h>
#include <fstream>
#include <stdexcept>

namespace velmor::testing {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void run(const std::string& command) {
  // The tool's output is discarded, so the exception carries the command line to run by hand.
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

std::string base64(std::string_view bytes) {
  // The length from libsodium counts a terminating zero: 3 bytes need 5 characters here, cut to 4
  // below.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

SigningKey SigningKey::generate(const std::filesystem::path& dir, const std::string& name) {
  SigningKey key{dir / (name + ".pub"), dir / (name + ".key")};
  // -W avoids a password prompt that would stall the test, and -f overwrites an existing pair. The
  // paths are single-quoted for the shell, so they must not contain a single quote.
  run(fmt::format("minisign -G -W -f -p '{}' -s '{}'", key.public_file.string(), key.secret_file.string()));
  return key;
}

std::string SigningKey::public_setting() const { return base64(read_all(public_file)); }

std::string SigningKey::signature_file(const std::filesystem::path& file, const std::string& comment,
                                       bool legacy) const {
  // The signature lands beside the file, "app.bin.minisig" for "app.bin", so signing again
  // replaces it.
  std::filesystem::path signature = file.string() + ".minisig";
  run(fmt::format("minisign -S {} -s '{}' -m '{}' -x '{}' -t '{}'", legacy ? "-l" : "", secret_file.string(),
                  file.string(), signature.string(), comment));
  return read_all(signature);
}

std::string SigningKey::sign(const std::filesystem::path& file, const std::string& comment, bool legacy) const {
  return base64(signature_file(file, comment, legacy));
}

}  // namespace velmor::testing
