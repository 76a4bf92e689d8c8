/*
 * Checks the embedded web assets, the page security policy, the app's fixed identity and the vault
 * hash. Lookup rules run against a small table packed in memory, while the hash and ASCII checks
 * walk the table compiled into the program. Expected digests are computed here with libsodium, so
 * the code under test is compared with a separate calculation.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/app_config.hpp"
#include "config/embedded_assets.hpp"
#include "src/lib.hpp"

namespace velmor {
namespace {

std::string compress(const std::string& raw) {
  // The buffer starts at Brotli's worst-case size. The size variable goes in as capacity and comes
  // back as the length written, which the resize then cuts to.
  std::string out(BrotliEncoderMaxCompressedSize(raw.size()), '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE, raw.size(),
                        reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// A small table in the shape the build generates.
struct FixtureTable {
  // Holds the compressed files back to back with no separators; only the offsets and lengths in
  // rows tell them apart.
  std::string blob;
  std::vector<config::EmbeddedAssetRow> rows;
  std::vector<std::string> paths;

  using Files = std::vector<std::pair<std::string, std::string>>;
  explicit FixtureTable(Files files) {
    // Reserving up front keeps push_back from reallocating, which would move the strings and leave
    // earlier rows pointing at freed memory.
    paths.reserve(files.size());
    for (auto& [path, raw] : files) {
      std::string packed = compress(raw);
      paths.push_back(path);
      // The offset is the blob's size before this file is appended, so the row must be added
      // first. If the first file packs to 11 bytes, the second row starts at offset 11.
      rows.push_back({paths.back(), blob.size(), packed.size(), raw.size()});
      blob += packed;
    }
  }
  FixtureTable(const FixtureTable&) = delete;  // rows point into paths

  // The resolver is handed a pointer into blob, not a copy of the bytes, so the fixture has to
  // stay alive while the resolver is in use.
  config::AssetResolver resolver() const {
    return config::AssetResolver({reinterpret_cast<const unsigned char*>(blob.data()), rows, {}});
  }
};

TEST(AssetLookup, TriesPathThenHtmlThenIndexThenFallsBackToEntryPage) {
  FixtureTable table(FixtureTable::Files{{"/index.html", "<entry>"},
                      {"/about.html", "<about>"},
                      {"/docs/index.html", "<docs>"},
                      {"/assets/app-1a2b.js", "console.log(1)"},
                      {"/assets/font.woff2", std::string("\0\1\2", 3)}});
  auto resolver = table.resolver();
  struct Case {
    const char* requested;
    const char* answered;
    const char* content_type;
  };
  // "/docs" has neither an exact entry nor a "/docs.html", so it reaches "/docs/index.html". A
  // missing script isn't an error either: it gets the entry page, with the HTML content type.
  const Case cases[] = {
      {"/index.html", "/index.html", "text/html"},
      {"/about", "/about.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/assets/app-1a2b.js", "/assets/app-1a2b.js", "text/javascript"},
      {"/assets/font.woff2", "/assets/font.woff2", "font/woff2"},
      {"/assets/missing.js", "/index.html", "text/html"},
      {"/floating-pill", "/index.html", "text/html"},
      {"/copilot-popout", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    auto asset = resolver.lookup(c.requested);
    ASSERT_TRUE(asset) << c.requested;
    EXPECT_EQ(asset->path, c.answered) << c.requested;
    EXPECT_EQ(asset->content_type, c.content_type) << c.requested;
  }
  EXPECT_EQ(resolver.lookup("/about")->bytes, "<about>");
  // The explicit length 3 is needed because the data starts with a zero byte, which would end a
  // plain C string at once.
  EXPECT_EQ(resolver.lookup("/assets/font.woff2")->bytes, std::string("\0\1\2", 3));
}

TEST(AssetLookup, CorruptDataIsNoAsset) {
  FixtureTable table(FixtureTable::Files{{"/index.html", "<entry>"}});
  // XOR with a nonzero value is sure to change both bytes. The damaged file is the entry page
  // itself, so the fallback has nothing intact to offer and the lookup must come back empty.
  table.blob[0] ^= 0x5a;
  table.blob[1] ^= 0x5a;
  EXPECT_FALSE(table.resolver().lookup("/index.html"));
}

// The compiled-in table: every script's listed hash is the SHA-256 of its bytes.
TEST(EmbeddedInterface, HasEntryPageAndScriptHashesMatchScripts) {
  config::AssetResolver resolver(config::embedded_asset_table());
  auto entry = resolver.lookup("/index.html");
  ASSERT_TRUE(entry);
  EXPECT_NE(entry->bytes.find("id=\"root\""), std::string::npos);

  // Hashes are collected in the order of paths() and compared as a list, so the table must list
  // its hashes in that same order, with .mjs files included.
  std::vector<std::string> computed;
  for (auto path : resolver.paths()) {
    if (!path.ends_with(".js") && !path.ends_with(".mjs")) continue;
    auto script = resolver.lookup(path);
    ASSERT_TRUE(script);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(script->bytes.data()), script->bytes.size());
    // The length macro counts the terminating zero: 32 digest bytes give 44 characters, so 45 in
    // all. The original variant keeps the standard alphabet and padding that policy hash sources
    // use.
    char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    computed.push_back(std::string("sha256-") + base64);
  }
  // Without this check, a table with no scripts would pass by comparing two empty lists.
  ASSERT_FALSE(computed.empty());
  auto listed = resolver.script_hashes();
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.end()), computed);
}

// The interface's own scripts are written in ASCII: WebKit keeps and scans a script with a
// single character beyond Latin-1 as two bytes a character.
TEST(EmbeddedInterface, InterfaceScriptsAreAscii) {
  config::AssetResolver resolver(config::embedded_asset_table());
  int scripts = 0;
  for (auto path : resolver.paths()) {
    if (!path.ends_with(".js")) continue;
    auto script = resolver.lookup(path);
    ASSERT_TRUE(script);
    ++scripts;
    const std::string& bytes = script->bytes;
    // Where char is signed, a byte such as 0xC3 is negative and would never compare above 0x7f,
    // hence the cast.
    auto wide = std::find_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7f; });
    EXPECT_EQ(wide, bytes.end()) << path << " holds a byte beyond ASCII at " << (wide - bytes.begin());
  }
  // Guards against a pass in which the loop met no scripts at all.
  EXPECT_GT(scripts, 0);
}

TEST(SecurityPolicy, ProductionPolicyInOrderWithHashesAndNonce) {
  const std::string backend = config::app_config().backend_url;
  const std::string wss = config::secure_websocket_origin(backend);
  // Hashes and the nonce are passed in bare; the policy adds the quotes and the nonce- prefix. The
  // backend address comes from the configuration, so pointing the app elsewhere doesn't break this
  // text.
  EXPECT_EQ(config::page_security_policy({"sha256-AAA=", "sha256-BBB="}, "n0nce"),
            "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB=' 'nonce-n0nce'; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data: https:; font-src 'self' data:; "
            "connect-src 'self' " + backend + " " + wss +
                " http://127.0.0.1:* http://localhost:* ipc: http://ipc.localhost; "
                "object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
  // The comparison above uses whatever wss holds, so its scheme needs a check of its own.
  EXPECT_TRUE(wss.starts_with("wss://"));
}

TEST(SecurityPolicy, DevelopmentPolicyAllowsTheDevServerAndInlineScripts) {
  std::string policy = config::policy_string(config::development_policy_directives());
  // The closing semicolon matters: it shows that no hash or nonce follows, since browsers ignore
  // 'unsafe-inline' once either is present.
  EXPECT_NE(policy.find("script-src 'self' 'unsafe-inline' 'unsafe-eval';"), std::string::npos);
  EXPECT_NE(policy.find("connect-src 'self' ws://localhost:5173 http://localhost:5173 "), std::string::npos);
  EXPECT_EQ(policy.find("frame-ancestors"), std::string::npos);
}

TEST(AppConfig, IdentityAndMainWindow) {
  const auto& c = config::app_config();
  EXPECT_EQ(c.identity.version, "0.3.36");
  EXPECT_EQ(c.identity.identifier, "app.velmor.desktop");
  EXPECT_EQ(c.main_window.label, "main");
  EXPECT_EQ(c.main_window.width, 1280);
  EXPECT_EQ(c.main_window.min_height, 600);
  EXPECT_EQ(c.tray_icon.id, "main-tray");
  EXPECT_EQ(c.deep_link_schemes.front(), "velmor");
  // The update address must be built on the configured backend, so the two can't drift apart.
  EXPECT_EQ(c.updater.endpoints.front(), c.backend_url + "/storage/v1/object/public/releases/latest.json");
}

TEST(VaultHash, IsSha256OfThe33BytePrefixAndPassword) {
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure.
  ASSERT_GE(sodium_init(), 0);
  std::string prefix = vault_hash_prefix();
  EXPECT_EQ(prefix.size(), 33u);
  for (char ch : prefix) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f);

  // Prefix and password are joined directly, with no separator or terminator. An empty password
  // therefore hashes the 33 prefix bytes alone.
  auto expected = [&](const std::string& password) {
    std::array<std::uint8_t, 32> digest{};
    std::string input = prefix + password;
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(input.data()), input.size());
    return digest;
  };
  EXPECT_EQ(vault_hash(""), expected(""));
  EXPECT_EQ(vault_hash("correct horse"), expected("correct horse"));
  // The password is hashed as its raw bytes: in UTF-8 these eight letters take ten bytes, making
  // 43 with the prefix.
  EXPECT_EQ(vault_hash("pässwörd"), expected("pässwörd"));
  EXPECT_NE(vault_hash("a"), vault_hash("b"));
}

}  // namespace
}  // namespace velmor
