/*
 * Answers page requests from a table of brotli-compressed files held in memory. AssetResolver
 * turns a requested path into a table row, unpacks that row's slice of the blob and labels the
 * bytes with a content type. Nothing is cached, so each lookup decompresses again, and the views
 * handed out by paths and script_hashes point into the table's storage.
 */
#include "config/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

#include "shell/log.hpp"

namespace velmor::config {
namespace {
constexpr std::string_view kTarget = "velmor_lib::assets";
}

std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed, std::size_t size) {
  std::string out(size, '\0');
  // Goes in as the capacity and comes back as the number of bytes written. With size 100, a stream
  // of 120 bytes fails in the decoder, while one of 80 succeeds there and is caught by the
  // comparison with size.
  std::size_t out_size = size;
  auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
  if (BrotliDecoderDecompress(compressed.size(), compressed.data(), &out_size, dst) != BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != size) {
    return std::nullopt;
  }
  return out;
}

std::string content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/vnd.microsoft.icon"},
      {".webp", "image/webp"},
      {".gif", "image/gif"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
      {".pdf", "application/pdf"},
  }};
  for (const auto& [extension, type] : kTypes) {
    // The match is case-sensitive and includes the dot, so "app.mjs" does not match ".js", and
    // "LOGO.PNG" gets the generic type.
    if (path.ends_with(extension)) return std::string(type);
  }
  return "application/octet-stream";
}

const EmbeddedAssetRow* AssetResolver::find(std::string_view path) const {
  auto it = std::find_if(table_.rows.begin(), table_.rows.end(),
                         [&](const EmbeddedAssetRow& row) { return row.path == path; });
  return it == table_.rows.end() ? nullptr : &*it;
}

std::optional<Asset> AssetResolver::lookup(std::string_view requested) const {
  std::string path(requested);
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  const EmbeddedAssetRow* row = find(path);
  // For "settings" the keys tried are "/settings", "/settings.html", "/settings/index.html" and
  // then "/index.html".
  if (!row) row = find(path + ".html");
  if (!row) row = find(path + "/index.html");
  if (!row) {
    log::debug(kTarget, "Asset `{}` not found; fallback to index.html", requested);
    row = find("/index.html");
  }
  if (!row) return std::nullopt;
  auto bytes = brotli_decompress({table_.blob + row->offset, row->compressed_size}, row->size);
  if (!bytes) return std::nullopt;
  // The type follows the key that matched, so "/settings" answered by "/settings.html" is
  // text/html.
  return Asset{std::string(row->path), std::move(*bytes), content_type_for(row->path)};
}

std::vector<std::string_view> AssetResolver::paths() const {
  std::vector<std::string_view> out;
  for (const auto& row : table_.rows) out.push_back(row.path);
  return out;
}

std::vector<std::string_view> AssetResolver::script_hashes() const {
  return {table_.script_hashes.begin(), table_.script_hashes.end()};
}

}  // namespace velmor::config
