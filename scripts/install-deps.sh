#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent: quiet when all is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libfmt-dev
  libbullet-dev librecast-dev
  libcurl4-openssl-dev libboost1.81-dev libssl-dev
  libsqlite3-dev
  libstb-dev libfontconfig-dev fonts-dejavu-core fonts-noto-core fonts-roboto-unhinted
  libicu-dev
  libtinygltf-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-nice
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    # Not root and no sudo: say what is missing and how root installs it, instead of failing on "sudo".
    echo "install-deps: missing Debian packages: ${missing[*]}" >&2
    echo "install-deps: not running as root and sudo is not installed; as root, run:" >&2
    echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  SUDO="sudo"
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
