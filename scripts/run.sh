#!/usr/bin/env bash
# Installs what the project needs, builds it in Release and starts Vorta3.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"

build=${VD_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVD_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

if [[ -x "$build/bin/Vorta3" ]]; then
  exec "$build/bin/Vorta3" "$@"
fi
echo "Built into $build/bin:"
ls "$build/bin"
