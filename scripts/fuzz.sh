#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers into build-fuzz/, replays each target's
# committed corpus (fuzz/corpus/<target>/), then fuzzes each for the given number of seconds
# (default 10). Inputs that reach new code land in build-fuzz/corpus/<target>/, not in the source
# tree; a crash stops the script, with the input that caused it saved in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
targets=(csv_reading encoding detection request)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTABVISTA_FUZZ=ON -DTABVISTA_TESTS=OFF -DTABVISTA_BENCH=OFF \
  >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]/%/_fuzz}"

# Runs a target in build-fuzz/ with its output in a log; shows `pattern`'s lines, or the end of
# the log when the target failed.
run() {
  local target="$1" pattern="$2"
  shift 2
  local log="build-fuzz/${target}.log"
  if ! (cd build-fuzz && "./fuzz/${target}_fuzz" "$@") >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "error: the ${target} fuzz target failed; the input is saved in build-fuzz/" >&2
    exit 1
  fi
  grep -E "$pattern" "$log" || true
}

for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/${target}"
  echo "== ${target}: the committed seeds, then ${seconds} s of fuzzing"
  run "$target" 'Done [0-9]+ runs' -runs=0 "../fuzz/corpus/${target}"
  run "$target" '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+[[:space:]]+DONE' \
    -max_total_time="$seconds" -print_final_stats=1 "corpus/${target}" "../fuzz/corpus/${target}"
done
