#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop reads of it: every file in
# its place, the desktop entry and the AppStream metainfo valid by the desktop's own validators,
# the icon's PNG 256 px square, the man pages readable, and --help, --version and a wrong option
# of both installed programs answered with their exit statuses.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

id="$(sed -n 's/^set(TABVISTA_APP_ID "\(.*\)")$/\1/p' CMakeLists.txt)"
version="$(sed -n 's/^project(tabvista VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)"
fail() {
  echo "check-install: $*" >&2
  exit 1
}

expected=(
  "bin/tabvista"
  "bin/tabvista-headless"
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  "share/icons/hicolor/256x256/apps/$id.png"
  "share/man/man1/tabvista.1"
  "share/man/man1/tabvista-headless.1"
)
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
# Nothing else: the test build, the tests and the benchmarks stay in the build folder.
installed="$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)"
wanted="$(printf '%s\n' "${expected[@]}" | sort)"
[ "$installed" = "$wanted" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$wanted") <(echo "$installed") || true)"

desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net --no-color "$prefix/share/metainfo/$id.metainfo.xml"
grep -qx 'Exec=tabvista %F' "$prefix/share/applications/$id.desktop" || fail "Exec is not 'tabvista %F'"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "Icon is not $id"

# A PNG's width and height are the two big-endian words after its IHDR tag.
size="$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' \
  "$prefix/share/icons/hicolor/256x256/apps/$id.png")"
[ "$size" = "256x256" ] || fail "the PNG icon is $size, not 256x256"

for page in tabvista tabvista-headless; do
  MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1" 2>/dev/null | grep -q "終了ステータス" ||
    fail "man page $page.1 does not render"
done

# Without a display: --help and --version answer before the window would be opened.
for program in tabvista tabvista-headless; do
  out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/$program" --version)" ||
    fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version says '$out'"
  out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/$program" --help)" ||
    fail "$program --help failed"
  [[ "$out" == "使い方: $program "* ]] || fail "$program --help begins '${out%%$'\n'*}'"
  status=0
  err="$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/$program" --no-such-option 2>&1 >/dev/null)" ||
    status=$?
  [ "$status" -eq 2 ] || fail "$program --no-such-option exited $status, not 2"
  [[ "$err" == *"不明なオプションです: --no-such-option"* ]] || fail "$program said '$err'"
done
# Without a display the window cannot open: that is a start-up failure.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/tabvista" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "tabvista without a display exited $status, not 1"

echo "check-install: the installed files are in place and valid"
