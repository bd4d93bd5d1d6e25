#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tabvista with the given CSV paths.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "error: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Run it inside a desktop session, or under a virtual display: xvfb-run -a scripts/run.sh" >&2
  exit 1
fi
# The program just built, even while an installed Tabvista runs (which would otherwise be handed
# the files).
exec build/tabvista --new-instance "$@"
