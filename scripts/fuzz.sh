#!/usr/bin/env bash
# Runs every fuzz target with libFuzzer (clang, libraries instrumented) for a
# given time each, under memory limits. New inputs that reach new code, and
# every input that crashed, leaked, hung or ran out of memory, are kept in the
# target's seed corpus, which CI replays on every build.
#
# usage: bash scripts/fuzz.sh [seconds per target (60)] [target name regex (.)]
# VD_FUZZ_BUILD_DIR (build-fuzz), VD_FUZZ_RSS_MB (2048), VD_FUZZ_MALLOC_MB
# (1024) and VD_JOBS change the defaults. Exit status 1 when a target found
# something: its inputs are in the corpus and in <build>/fuzz-findings.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
filter=${2:-.}
build=${VD_FUZZ_BUILD_DIR:-$here/build-fuzz}
rss=${VD_FUZZ_RSS_MB:-2048}
malloc=${VD_FUZZ_MALLOC_MB:-1024}
# What the project builds with, and the compiler libFuzzer comes with: clang,
# its fuzzer and sanitizer run-time libraries, and llvm-symbolizer for
# readable stacks in what a target finds.
bash "$here/scripts/install-deps.sh" clang libclang-rt-dev llvm

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DVD_SANITIZE=ON -DVD_BUILD_TESTS=ON >/dev/null

# The fuzz programs are built first: CTest names a test's command only once
# its program exists.
targets=$(ninja -C "$build" -t targets all | sed -n 's/^\([a-z0-9_]*_fuzz\): .*/\1/p' | sort -u | grep -E "$filter" || true)
[ -n "$targets" ] || { echo "no fuzz target matches $filter" >&2; exit 2; }
# shellcheck disable=SC2086 # one word per target
cmake --build "$build" -j "${VD_JOBS:-$(nproc)}" --target $targets

# Each target's program, seed corpus and libFuzzer options, from its CTest
# command: "<program> -runs=N -seed=1 [options] <work folder> <corpus>".
plan=$(cd "$build" && ctest --show-only=json-v1 | python3 -c '
import json, re, sys
for t in json.load(sys.stdin)["tests"]:
    labels = [p["value"] for p in t.get("properties", []) if p["name"] == "LABELS"]
    cmd = t.get("command")
    if not cmd or not any("fuzz" in l for l in labels) or not re.search(sys.argv[1], t["name"]):
        continue
    options = [a for a in cmd[1:-2] if a.startswith("-") and not a.startswith(("-runs=", "-seed="))]
    print(t["name"], cmd[0], cmd[-1], " ".join(options))
' "$filter")
[ -n "$plan" ] || { echo "no fuzz target matches $filter" >&2; exit 2; }

found=()
while read -r name program corpus options; do
  findings=$build/fuzz-findings/$name
  work=$(mktemp -d)
  rm -rf "$findings"
  mkdir -p "$findings"
  echo "== $name: $seconds s"
  # shellcheck disable=SC2086 # options are separate words
  "$program" -max_total_time="$seconds" -rss_limit_mb="$rss" -malloc_limit_mb="$malloc" -timeout=30 \
    -artifact_prefix="$findings/" -print_final_stats=1 $options "$work" "$corpus" >"$findings/log" 2>&1 || true
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|SUMMARY' "$findings/log" || true
  # shellcheck disable=SC2086
  "$program" -merge=1 -rss_limit_mb="$rss" -malloc_limit_mb="$malloc" -artifact_prefix="$findings/" $options \
    "$corpus" "$work" >/dev/null 2>&1 || true
  rm -rf "$work"
  for artifact in "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-* "$findings"/slow-unit-*; do
    [ -e "$artifact" ] || continue
    cp "$artifact" "$corpus/"
    found+=("$name: $(basename "$artifact")")
  done
done <<<"$plan"

if [ ${#found[@]} -gt 0 ]; then
  printf 'found (kept in the seed corpus; mend before committing it):\n'
  printf '  %s\n' "${found[@]}"
  exit 1
fi
echo "nothing found"
