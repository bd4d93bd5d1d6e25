#!/usr/bin/env bash
# Runs the end-to-end tests against build/tabvista-automation on a virtual display with its own
# session bus; both end with the tests, and so does everything the tests started.
set -euo pipefail
cd "$(dirname "$0")/.."
export TABVISTA_AUTOMATION_BINARY="$PWD/build/tabvista-automation"
export TABVISTA_SCREENSHOTS="$PWD/build/e2e-screenshots"
export TABVISTA_DRAG_SOURCE="$PWD/build/tests/tabvista-test-drag-source"
# No accessibility bus is wanted in tests: without this every program start waits for it.
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
  dbus-run-session -- node --test --test-concurrency=1 --test-timeout=300000 tests/e2e/
