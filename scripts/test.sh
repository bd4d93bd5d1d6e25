#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the C++ tests, the interface's unit
# tests and the end-to-end tests on the real window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
scripts/check-format.sh
scripts/check-install.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
scripts/fuzz.sh 10
(cd ui && npm run lint --silent && npm test --silent)
scripts/e2e.sh
