#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them (not part of CI).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"

build=${VD_BENCH_BUILD_DIR:-$here/build-bench}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVD_BUILD_TESTS=OFF -DVD_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)"
for b in "$build"/bench/*; do
  if [[ -f "$b" && -x "$b" ]]; then
    "$b" "$@"
  fi
done
