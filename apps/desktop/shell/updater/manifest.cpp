/*
 * Decides whether a release may be offered and, later, whether it may be installed. read_manifest
 * parses the JSON, compares versions and picks the platform's entry; check_signed_release applies
 * the version and platform tests again to the trusted comment, which must already have been
 * verified against the signature. Both rely on parse_semver and compare_semver for the order of
 * versions. A release that does not apply gives an empty result, while an unreadable manifest or a
 * refused release gives an error.
 */
#include "shell/updater/manifest.hpp"

#include <sys/utsname.h>

#include <charconv>
#include <fmt/format.h>

#include "shell/json.hpp"
#include "shell/log.hpp"

namespace velmor::shell::updater {
namespace {

constexpr const char* kLogTarget = "updater";

bool is_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A numeric part without leading zeros that fits 64 bits.
std::optional<std::uint64_t> number(std::string_view text) {
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports an error for a value beyond 64 bits, such as 18446744073709551616, so it is
  // rejected rather than wrapped.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps empty parts: `1..2` gives `1`, an empty part and `2`, and an empty text gives one empty
// part. Callers rely on this to reject doubled or trailing separators. The parts point into
// `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool is_identifier(std::string_view part) {
  return !part.empty() && part.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") ==
                              std::string_view::npos;
}

// Orders two pre-release identifiers by the semantic versioning rules. Numbers are compared as
// text, by length first, so `2` precedes `10`; parse_semver has already refused leading zeros,
// which would upset this.
int compare_identifiers(const std::string& a, const std::string& b) {
  bool a_numeric = is_digits(a), b_numeric = is_digits(b);
  if (a_numeric && b_numeric) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;  // no leading zeros: longer is larger
    return a.compare(b);
  }
  if (a_numeric != b_numeric) return a_numeric ? -1 : 1;  // numeric identifiers come first
  return a.compare(b);
}

// A missing member and one that is not a string both give an empty text, so callers test only for
// emptiness.
std::string text_member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  // Cut before the dash is sought, so the hyphen in `1.2.3+a-b` does not start a pre-release.
  text = text.substr(0, text.find('+'));  // build metadata does not order versions
  auto dash = text.find('-');
  auto core = split(text.substr(0, dash), '.');
  if (core.size() != 3) return std::nullopt;
  SemVer version;
  auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  if (dash != std::string_view::npos) {
    for (std::string_view part : split(text.substr(dash + 1), '.')) {
      // A trailing dash, as in `1.2.3-`, yields one empty identifier and fails here. Numeric
      // identifiers must also fit 64 bits and have no leading zero, though they are stored as
      // text.
      if (!is_identifier(part) || (is_digits(part) && !number(part))) return std::nullopt;
      version.prerelease.emplace_back(part);
    }
  }
  return version;
}

int compare_semver(const SemVer& a, const SemVer& b) {
  for (auto [x, y] : {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  // A release follows its pre-releases.
  if (a.prerelease.empty() || b.prerelease.empty()) {
    // Two releases with the same numbers are equal; otherwise the one without a pre-release is
    // later, so 1.0.0 follows 1.0.0-rc.1.
    return a.prerelease.empty() == b.prerelease.empty() ? 0 : (a.prerelease.empty() ? 1 : -1);
  }
  for (std::size_t i = 0; i < a.prerelease.size() && i < b.prerelease.size(); ++i) {
    if (int order = compare_identifiers(a.prerelease[i], b.prerelease[i]); order != 0) return order < 0 ? -1 : 1;
  }
  // All shared identifiers are equal, so the longer list is later: 1.0.0-rc precedes 1.0.0-rc.1.
  if (a.prerelease.size() == b.prerelease.size()) return 0;
  return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

std::string_view update_platform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  // Static because the returned view points into this string and must stay valid after the call.
  static const std::string platform = [] {
    utsname names{};
    uname(&names);
    return "linux-" + std::string(names.machine);
  }();
  return platform;
#endif
}

Result<std::optional<UpdateOffer>> read_manifest(std::string_view manifest, std::string_view current_version,
                                                 std::string_view platform) {
  // With exceptions off, malformed JSON comes back as a discarded value, which the next line
  // tests.
  Json parsed = Json::parse(manifest, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return Err{"invalid update manifest: not a JSON object"};
  std::string version = text_member(parsed, "version");
  auto offered = parse_semver(version);
  if (!offered) return Err{fmt::format("invalid update manifest: `{}` is not a version", version)};
  auto current = parse_semver(current_version);
  if (!current) return Err{fmt::format("this program's version `{}` is not a version", current_version)};
  // Tested before the platforms are looked at, so a manifest for the running version or an older
  // one gives no offer even if the rest of it is malformed.
  if (compare_semver(*offered, *current) <= 0) return std::optional<UpdateOffer>();

  auto platforms = parsed.find("platforms");
  if (platforms == parsed.end() || !platforms->is_object()) {
    log::warn(kLogTarget, "update manifest of {} lists no platforms", version);
    return std::optional<UpdateOffer>();
  }
  auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end()) {
    log::info(kLogTarget, "update {} has no package for {}", version, platform);
    return std::optional<UpdateOffer>();
  }
  std::string url = entry->is_object() ? text_member(*entry, "url") : std::string();
  std::string signature = entry->is_object() ? text_member(*entry, "signature") : std::string();
  // Without a signature the download could not be verified, so such an entry is not offered at
  // all.
  if (url.empty() || signature.empty()) {
    log::warn(kLogTarget, "update {} has a malformed entry for {}", version, platform);
    return std::optional<UpdateOffer>();
  }
  // An error rather than an empty result, so that the refusal reaches the caller instead of
  // looking like no update.
  if (!url.starts_with("https://")) {
    return Err{fmt::format("refusing update {}: its download address is not https: {}", version, url)};
  }
  return std::optional<UpdateOffer>(UpdateOffer{version, std::string(current_version), text_member(parsed, "pub_date"),
                                                text_member(parsed, "notes"), url, signature});
}

std::string release_comment(std::string_view version, std::string_view platform) {
  return fmt::format("velmor {} {}", version, platform);
}

Status check_signed_release(std::string_view trusted_comment, std::string_view offered_version,
                            std::string_view current_version, std::string_view platform) {
  auto words = split(trusted_comment, ' ');
  // Exactly three words separated by single spaces are accepted; a doubled space adds an empty
  // word and is refused. The version is parsed here so that the comparison further down can
  // dereference it.
  if (words.size() != 3 || words[0] != "velmor" || !parse_semver(words[1]) || words[2].empty()) {
    return Err{fmt::format("update refused: its signature names no version and platform (trusted comment `{}`, "
                           "expected `{}`)",
                           trusted_comment, release_comment(offered_version, platform))};
  }
  // Compared as text, not as versions: `v1.2.3` does not match `1.2.3`, even though the two are
  // equal in order.
  if (words[1] != offered_version) {
    return Err{fmt::format("update refused: the release is signed as version {}, not {}", words[1], offered_version)};
  }
  if (words[2] != platform) {
    return Err{fmt::format("update refused: the release is signed for {}, not {}", words[2], platform)};
  }
  auto current = parse_semver(current_version);
  // An unreadable current version refuses the update, since nothing then shows that the release is
  // newer.
  if (!current || compare_semver(*parse_semver(words[1]), *current) <= 0) {
    return Err{fmt::format("update refused: version {} is not newer than the running {}", words[1], current_version)};
  }
  return ok_status();
}

}  // namespace velmor::shell::updater
