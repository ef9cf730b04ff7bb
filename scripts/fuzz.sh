#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while on its corpus.
set -euo pipefail
seconds=${1:-30}
build=build-fuzz
CXX=clang++ cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUERVEL_FUZZ=ON \
  -DQUERVEL_BENCH=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined > /dev/null
targets=$(cd fuzz && ls fuzz_*.cpp 2>/dev/null | sed 's/\.cpp$//')
[ -n "$targets" ] || exit 0
cmake --build $build -j "$(nproc)" --target $targets
for t in $targets; do
  corpus=fuzz/corpus/${t#fuzz_}
  work=$(mktemp -d)
  echo "== fuzzing $t for ${seconds}s"
  "$build/fuzz/$t" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 "$work" "$corpus" 2>&1 | tail -n 3
  rm -rf "$work"
done
