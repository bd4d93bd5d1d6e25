#!/usr/bin/env bash
# Builds the Debian package of what `cmake --install` installs (the desktop program, the headless
# driver, the desktop entry, icon, metainfo and man pages) with CPack; its dependencies are what
# dpkg-shlibdeps finds the programs linked against. The package lands in build/:
#   sudo apt-get install ./build/tabvista_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
rm -f build/tabvista_*.deb
(cd build && cpack -G DEB >/dev/null)
ls build/tabvista_*.deb
