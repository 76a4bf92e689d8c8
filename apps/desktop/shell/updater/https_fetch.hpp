#pragma once
// Downloads over HTTPS only, verified against the system's trust store (SSL_CERT_FILE
// and SSL_CERT_DIR override where it is), following at most a few redirects that stay
// on https. The only Beast translation unit of the updater.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/result.hpp"
#include "shell/runtime.hpp"

namespace velmor::shell::updater {

struct FetchObserver {
  // Once the answer's header has arrived: its announced size, if any.
  std::function<void(std::optional<std::uint64_t> content_length)> on_started;
  // For every piece of the body as it arrives.
  std::function<void(std::size_t length)> on_chunk;
};

// The body of `url`, at most `max_bytes` long; an error that names the address for an
// address that is not https, a failed connection or certificate, a status other than
// 200, or a fetch (redirects included) that has not ended by `deadline`.
rt::Task<Result<std::string>> https_get(
    std::string url, std::size_t max_bytes, FetchObserver observer = {},
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

}  // namespace velmor::shell::updater
