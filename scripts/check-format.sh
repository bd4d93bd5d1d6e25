#!/usr/bin/env bash
# Checks that the tree is formatted as its formatters leave it; prints the files that are not and
# exits non-zero. It changes nothing: format with `npx prettier --write <file>` (from ui/, which
# holds the pinned Prettier) and scripts/check-format-cpp.sh --fix.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

# --- Prettier: the interface, the end-to-end tests and the browser benchmarks ------------------
# One style for all of them, .prettierrc.json at the root. package-lock.json files, node_modules
# and build output are left out (.prettierignore).
prettier=ui/node_modules/.bin/prettier
if [ ! -x "$prettier" ]; then
  echo "check-format.sh: $prettier is missing; run scripts/setup.sh first" >&2
  exit 2
fi
"$prettier" --check --log-level warn \
  'ui/**/*.{ts,tsx,js,mjs,css,json}' \
  'tests/e2e/**/*.{js,mjs,json}' \
  'bench/*.mjs' || status=1

# --- clang-format: the C++ sources -------------------------------------------------------------
scripts/check-format-cpp.sh || status=1

exit "$status"
