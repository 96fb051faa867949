#!/usr/bin/env bash
# Installs the peer programs the benchmarks compare with that neither building nor testing needs:
# the editors geany and kate (bench/peer-editors.sh). Kept out of install-deps.sh because kate brings
# a few hundred KDE packages that the test machines would install for nothing. Only missing ones.
set -euo pipefail
PKGS=(geany kate bc x11-utils)
missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
