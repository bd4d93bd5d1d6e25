#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop reads of it: every file in
# its place, the desktop entry and the AppStream metainfo valid by the desktop's own validators,
# the icon's PNG 256 px square, the man pages readable, and --help, --version and a wrong option
# of both installed programs answered with their exit statuses (scripts/installed-checks.sh,
# which scripts/check-fresh-install.sh runs on the Debian package too).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
source scripts/installed-checks.sh

prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() {
  echo "check-install: $*" >&2
  exit 1
}

while read -r file; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done < <(installed_files)
installed="$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)"
wanted="$(installed_files)"
[ "$installed" = "$wanted" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$wanted") <(echo "$installed") || true)"

installed_data_valid "$prefix" || fail "the installed data is not what a desktop reads"

# Without a display: --help and --version answer before the window would be opened.
run_installed() {
  env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/$1" "${@:2}"
}
installed_programs_answer || fail "the installed programs do not answer as they should"

echo "check-install: the installed files are in place and valid"
