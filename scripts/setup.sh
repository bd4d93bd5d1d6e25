#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need. Packages that are
# already installed are left alone, so running it again costs nothing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libsqlite3-dev sqlite3
  nlohmann-json3-dev
  libgtest-dev
  librust-encoding-rs-dev librust-cfg-if-dev
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The text-encoding layer is built with cargo. Debian's own cargo is too old for the committed
# lock file, so it is not installed here: the build uses rustup's, from PATH or else from
# ~/.cargo/bin, and says so if it finds neither.
cargo=""
if command -v cargo >/dev/null 2>&1; then
  cargo="$(command -v cargo)"
elif [ -x "${HOME:-/root}/.cargo/bin/cargo" ]; then
  cargo="${HOME:-/root}/.cargo/bin/cargo"
fi
if [ -z "$cargo" ]; then
  echo "error: cargo not found on PATH nor in ${HOME:-/root}/.cargo/bin; install the Rust toolchain with rustup" >&2
  exit 1
fi
