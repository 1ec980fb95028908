#!/usr/bin/env bash
# Installs the dependencies, builds the release configuration and runs every test.
#   tools/test.sh              release build in build/release
#   tools/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build/sanitize
set -euo pipefail
cd "$(dirname "$0")/.."

mode=release
if [ "${1:-}" = "--sanitize" ]; then
  mode=sanitize
fi

bash tools/install-deps.sh

jobs=$(nproc)
builddir=build/$mode
if [ $mode = sanitize ]; then
  cmake -S . -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEX_SANITIZE=ON -DVEX_BUILD_BENCHMARKS=OFF
else
  cmake -S . -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$builddir" -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$builddir" --output-on-failure -j "$jobs"
