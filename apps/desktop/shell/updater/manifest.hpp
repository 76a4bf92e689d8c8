#pragma once
// The release manifest at the update endpoint, and which release it offers us:
//   {"version": "0.4.0", "notes": "…", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<base64 minisign signature>"}}}
// A release is offered when its version is newer than ours (semantic versioning) and it
// has a well-formed entry for our platform.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.hpp"

namespace velmor::shell::updater {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // "1.0.0-rc.1" -> {"rc", "1"}; build metadata is dropped
};

// "1.2.3", "v1.2.3", "1.2.3-beta.2+build.5"; none for anything else.
std::optional<SemVer> parse_semver(std::string_view text);
// Negative, zero or positive as `a` precedes, equals or follows `b` (pre-releases first).
int compare_semver(const SemVer& a, const SemVer& b);

// The manifest's key for the platform this program was built for ("linux-x86_64").
std::string_view update_platform();

struct UpdateOffer {
  std::string version;          // as the manifest spells it
  std::string current_version;  // ours
  std::string date;             // "pub_date", empty when absent
  std::string notes;            // empty when absent
  std::string url;              // https only
  std::string signature;
};

// The release `manifest` offers to a program at `current_version` on `platform`: none
// when it is not newer, names no entry for the platform, or that entry is malformed.
// An error for a manifest that cannot be read at all, and for a plain-http download.
Result<std::optional<UpdateOffer>> read_manifest(std::string_view manifest, std::string_view current_version,
                                                 std::string_view platform);

// The trusted comment a release is signed with: "velmor {version} {platform}", so that
// its signature vouches for which release it is and not only for its bytes.
std::string release_comment(std::string_view version, std::string_view platform);

// Whether a release whose signature carries `trusted_comment` may be installed as
// `offered_version` by a program at `current_version` on `platform`: the comment must
// name exactly that version and platform, and the version must be newer than ours. The
// manifest that offers the release is unsigned; this is what keeps an old signed
// release, or another platform's, from being served under a new version.
Status check_signed_release(std::string_view trusted_comment, std::string_view offered_version,
                            std::string_view current_version, std::string_view platform);

}  // namespace velmor::shell::updater
