#!/usr/bin/env bash
# Checks that every C++ file of the tree (src, tools, tests, fuzz, bench) is laid out as
# .clang-format says, and fails naming the places that are not. With --fix it formats them
# instead. Versions of clang-format lay code out differently, so the check uses the one the
# tree was formatted with (Debian 12's, installed by scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

readonly version=14
fix=false
if [ "${1:-}" = "--fix" ]; then
  fix=true
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--fix]" >&2
  exit 2
fi

clang_format=""
for candidate in "clang-format-$version" clang-format; do
  if command -v "$candidate" >/dev/null 2>&1 &&
    "$candidate" --version | grep -q "clang-format version $version\."; then
    clang_format="$candidate"
    break
  fi
done
if [ -z "$clang_format" ]; then
  echo "error: clang-format $version is needed (scripts/setup.sh installs it)" >&2
  exit 1
fi

folders=(src tools tests fuzz bench)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- "${folders[@]}" | grep -E '\.(cpp|hpp|h|cc|mm)$')
else
  mapfile -t files < <(find "${folders[@]}" -type f \
    \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.cc' -o -name '*.mm' \) \
    -not -path '*/node_modules/*' | sort)
fi

if $fix; then
  "$clang_format" -i --style=file "${files[@]}"
  exit 0
fi
if ! "$clang_format" --dry-run --Werror --style=file "${files[@]}"; then
  echo "C++ files are not formatted: run scripts/check-format-cpp.sh --fix" >&2
  exit 1
fi
echo "C++ formatting: ${#files[@]} files as .clang-format says"
