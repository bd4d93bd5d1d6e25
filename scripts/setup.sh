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
  # the fuzz targets: clang with libFuzzer and the sanitizers' runtimes
  clang libclang-rt-14-dev
  # the C++ formatting check (scripts/check-format-cpp.sh)
  clang-format
  # the desktop program
  libgtk-3-dev libwebkit2gtk-4.1-dev zlib1g-dev
  # Japanese text renders as boxes without a CJK font
  fonts-noto-cjk
  # end-to-end tests: the WebDriver server for the web view, and a display without a screen
  webkit2gtk-driver xvfb xauth dbus
  # and the user's hands on that display: keys in the file dialogs, drags from another window,
  # text on the clipboard
  xdotool xclip
  # and a Japanese input method (IBus with Anthy), to type into the grid as a Japanese user does;
  # gsettings puts the engine in hiragana mode
  ibus ibus-anthy dconf-gsettings-backend dconf-cli libglib2.0-bin
  # GTK's IBus module: without it GTK_IM_MODULE=ibus falls back to plain key presses and the
  # window never sees the input method (ibus only recommends it)
  ibus-gtk3
  # the benchmarks write their input files with python3 and find the program's process with pgrep
  python3 procps
  # the installed files' checks (scripts/check-install.sh): the desktop entry, the AppStream
  # metainfo, the man pages, the default-application query; and the Debian package
  # (scripts/package.sh), whose dependencies dpkg-shlibdeps computes; the icon's PNG is drawn
  # from its SVG with rsvg-convert
  desktop-file-utils appstream man-db xdg-utils dpkg-dev librsvg2-bin
  # the release check of the package on a fresh Debian 12 (scripts/check-fresh-install.sh) builds
  # that system's root with debootstrap
  debootstrap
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

# The interface is built with Node.js (20.19 or later, for Vite) and the packages pinned in the
# lock files.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "error: node and npm are needed to build the interface (Node.js 20.19 or later)" >&2
  exit 1
fi
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)'; then
  echo "error: Node.js $(node --version) is too old; 20.19 or later is needed" >&2
  exit 1
fi
for folder in ui tests/e2e; do
  dir="$(dirname "$0")/../$folder"
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "Installing npm packages in $folder"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
