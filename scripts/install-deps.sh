#!/usr/bin/env bash
# Installs what the build, the application and the tests need on Debian 12:
# the Debian packages listed in scripts/debian-packages.txt and the npm packages of the
# interface and the local backend from their lock files. Fast when everything is there.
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

# Each npm package of the project installs from its own lock file; a stamp of the lock
# it was installed from keeps the step fast when nothing changed.
for dir in "$root/apps/desktop/web" "$root/apps/local-backend"; do
  [ -f "$dir/package-lock.json" ] || continue
  stamp="$dir/node_modules/.velmor-lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    echo "install-deps: npm ci in ${dir#"$root"/}"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$dir/package-lock.json" "$stamp"
  fi
done
