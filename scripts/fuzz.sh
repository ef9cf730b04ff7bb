#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while on its corpus.
set -euo pipefail
seconds=${1:-30}
build=build-fuzz
jobs=${JOBS:-$(nproc)}
# std::expected needs a clang newer than Debian's default one with GCC 12's library.
cxx=""
for v in 19 18 17 16; do
  if command -v clang++-$v >/dev/null 2>&1; then cxx=clang++-$v; break; fi
done
if [ -z "$cxx" ]; then
  echo "fuzz : aucun clang++ 16 ou plus récent" >&2
  exit 1
fi
cmake -S . -B $build -G Ninja -DCMAKE_CXX_COMPILER=$cxx -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUERVEL_FUZZ=ON \
  -DQUERVEL_BENCH=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined > /dev/null
targets=$(cd fuzz && ls fuzz_*.cpp 2>/dev/null | sed 's/\.cpp$//')
[ -n "$targets" ] || exit 0
cmake --build $build -j "$jobs" --target $targets
for t in $targets; do
  corpus=fuzz/corpus/${t#fuzz_}
  work=$(mktemp -d)
  # A player's session needs many steps: its inputs may be long from the start, each step a few bytes.
  lengths="-max_len=65536"
  [ "$t" = fuzz_player_actions ] && lengths="-max_len=4096 -len_control=0"
  echo "== fuzzing $t for ${seconds}s"
  "$build/fuzz/$t" -max_total_time="$seconds" $lengths -rss_limit_mb=2048 "$work" "$corpus" 2>&1 | tail -n 3
  rm -rf "$work"
done
