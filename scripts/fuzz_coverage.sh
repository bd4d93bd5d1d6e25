#!/usr/bin/env bash
# Which source lines a fuzz target's corpus reaches: builds the target with clang's source-based
# coverage into build-fuzz-coverage/, replays the committed seeds and what fuzzing kept in
# build-fuzz/corpus/<target>/ (scripts/fuzz.sh), and prints llvm-cov's report for the backend's
# sources, then the functions of the files named after the target (any number of paths under
# src/).
#
#   scripts/fuzz_coverage.sh request src/invoke/sheet_reader.cpp src/invoke/search.cpp
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:?usage: scripts/fuzz_coverage.sh TARGET [SOURCE ...]}"
shift
build=build-fuzz-coverage

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTABVISTA_FUZZ=ON -DTABVISTA_FUZZ_COVERAGE=ON \
  -DTABVISTA_TESTS=OFF -DTABVISTA_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${target}_fuzz"

corpora=("fuzz/corpus/${target}")
if [ -d "build-fuzz/corpus/${target}" ]; then
  corpora+=("build-fuzz/corpus/${target}")
fi
rm -f "$build/${target}".profraw
LLVM_PROFILE_FILE="$build/${target}.profraw" "$build/fuzz/${target}_fuzz" -runs=0 "${corpora[@]}" \
  2>&1 | grep -E 'Done [0-9]+ runs|INFO: seed corpus' || true
llvm-profdata merge -sparse "$build/${target}.profraw" -o "$build/${target}.profdata"
llvm-cov report "$build/fuzz/${target}_fuzz" -instr-profile="$build/${target}.profdata" src/
for source in "$@"; do
  llvm-cov report -show-functions -Xdemangler=c++filt "$build/fuzz/${target}_fuzz" \
    -instr-profile="$build/${target}.profdata" "$source"
done
