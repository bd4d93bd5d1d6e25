#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tabvista with the given CSV paths.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/tabvista-headless "$@"
