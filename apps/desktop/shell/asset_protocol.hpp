#pragma once
// The application protocol: how the shell answers a web view's request for a page or
// file of the embedded interface. Every answer is a file (the source falls back to the
// entry page itself); HTML pages carry the Content-Security-Policy header with a fresh
// nonce for scripts the shell injects.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmor::shell {

struct Asset {
  std::string bytes;
  std::string content_type;
};

// Finds the file for a requested path ("/index.html", "/floating-pill").
using AssetSource = std::function<std::optional<Asset>(std::string_view path)>;
// The Content-Security-Policy of an HTML page, given the nonce of this answer.
using SecurityPolicy = std::function<std::string(std::string_view nonce)>;

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

AssetResponse serve_asset(const AssetSource& source, const SecurityPolicy& policy, std::string_view path);

// 16 random bytes in base64: a nonce for one page answer.
std::string fresh_nonce();

}  // namespace velmor::shell
