#!/usr/bin/env bash
# build-ui.sh <out-dir>: bundles the user interface in ui/ into <out-dir>. Installs the npm
# packages first when package-lock.json is newer than the installed ones.
set -euo pipefail
out="$1"
cd "$(dirname "$0")/../ui"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
TABVISTA_UI_OUT="$out" npm run --silent build
