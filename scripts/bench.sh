#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them (not part of CI), then prints
# one table of the ratios ours / peer that the paired benchmarks measured
# (median and range of the pairs; below 1 is faster), with the peak resident
# memory of each side where it ran as a process of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# The benchmarks alone make some of their inputs with an office suite and
# a web browser.
bash "$here/scripts/install-deps.sh" libreoffice-writer-nogui chromium

build=${VD_BENCH_BUILD_DIR:-$here/build-bench}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVD_BUILD_TESTS=OFF -DVD_BUILD_BENCH=ON
cmake --build "$build" -j "${VD_JOBS:-$(nproc)}"
ratios=$(mktemp)
trap 'rm -f "$ratios"' EXIT
export VD_BENCH_RATIOS=$ratios
failed=()
for b in "$build"/bench/*; do
  if [[ -f "$b" && -x "$b" ]]; then
    "$b" "$@" || failed+=("$(basename "$b")")
  fi
done
# The JPEG decoder once more against libjpeg-turbo's scalar code.
if [[ -x "$build/bench/folvex_codecs_bench" ]]; then
  JSIMD_FORCENONE=1 "$build/bench/folvex_codecs_bench" --benchmark_filter=Paired >/dev/null ||
    failed+=("folvex_codecs_bench (scalar)")
fi
echo
printf '%-44s %6s  %-13s %10s %10s %8s %8s  %s\n' "comparison" "ratio" "range" "ours ms" "peer ms" "ours MiB" \
  "peer MiB" "peer"
cat "$ratios"
if (( ${#failed[@]} )); then
  echo "failed: ${failed[*]}"
  exit 1
fi
