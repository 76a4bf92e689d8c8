#pragma once
// The interface's files, compiled into the executable brotli-compressed (table generated
// at build time by cmake/embed-assets.mjs), and the lookup that serves them to web views.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::config {

struct EmbeddedAssetRow {
  std::string_view path;  // absolute, beginning with "/"
  std::size_t offset;     // into the blob
  std::size_t compressed_size;
  std::size_t size;
};

struct EmbeddedAssetTable {
  const unsigned char* blob;
  std::span<const EmbeddedAssetRow> rows;
  std::span<const std::string_view> script_hashes;  // "sha256-<base64>" per script file
};

// The table compiled into this executable.
EmbeddedAssetTable embedded_asset_table();

struct Asset {
  std::string path;  // the key that answered
  std::string bytes;  // uncompressed
  std::string content_type;
};

class AssetResolver {
 public:
  explicit AssetResolver(EmbeddedAssetTable table) : table_(table) {}

  // The file for a requested path: the path itself, else path + ".html", else
  // path + "/index.html", else the entry page (logged at debug). None only when the
  // table has no entry page or a file fails to decompress.
  std::optional<Asset> lookup(std::string_view path) const;

  std::vector<std::string_view> paths() const;
  std::vector<std::string_view> script_hashes() const;

 private:
  const EmbeddedAssetRow* find(std::string_view path) const;
  EmbeddedAssetTable table_;
};

// The content type for a file name, by its extension.
std::string content_type_for(std::string_view path);

// Decompresses a brotli stream of known decompressed size.
std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed, std::size_t size);

}  // namespace velmor::config
