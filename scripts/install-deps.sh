#!/usr/bin/env bash
# Installs what the build, the application and the tests need on Debian 12:
# the Debian packages listed in scripts/debian-packages.txt and the interface's
# npm packages from its lock file. Fast when everything is already there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

wanted=$(grep -v '^#' "$root/scripts/debian-packages.txt" | grep -v '^[[:space:]]*$')
missing=()
for pkg in $wanted; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

web="$root/apps/desktop/web"
if [ -f "$web/package-lock.json" ]; then
  stamp="$web/node_modules/.velmor-lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$web/package-lock.json" "$stamp"; then
    echo "install-deps: npm ci in apps/desktop/web"
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$web/package-lock.json" "$stamp"
  fi
fi
