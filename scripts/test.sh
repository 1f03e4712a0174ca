#!/usr/bin/env bash
# Installs what the project needs, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"

build=${VD_TEST_BUILD_DIR:-$here/build-test}
cmake -S "$here" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
  -DVD_SANITIZE=ON -DVD_WERROR=ON -DVD_BUILD_TESTS=ON
jobs=${VD_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Tesseract's OpenMP workers spin while they wait: with every core busy
# running tests, one OCR case took thirty times as long and ran past its
# timeout. One worker per test process reads the same words.
export OMP_THREAD_LIMIT=${OMP_THREAD_LIMIT:-1}
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
