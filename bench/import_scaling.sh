#!/usr/bin/env bash
# Import and export figures on a generated file and on one ten times its size, both into a
# database file, to show that the import's memory does not grow with the file.
#
#   bench/import_scaling.sh [rows]        (default 1,000,000; needs about 2 GB of free disk)
set -euo pipefail
cd "$(dirname "$0")/.."
rows="${1:-1000000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

scripts/build.sh >/dev/null
for n in "$rows" "$((rows * 10))"; do
  python3 bench/make_csv.py "$work/mixed-$n.csv" "$n"
  build/bench/import_bench "$work/mixed-$n.csv"
  build/bench/import_bench "$work/mixed-$n.csv" --file-base "$work/base-$n.sqlite"
  rm -f "$work/mixed-$n.csv" "$work"/base-"$n".sqlite*
done
