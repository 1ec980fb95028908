#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz, VEX_FUZZ=ON: only the libraries the
# targets link, no tests or benchmarks, on every core, through ccache when it is
# installed) and runs each for the given number of seconds, the decoder's from the seed
# corpus (testdata/corpus, written by tools/make_corpus.sh) and the configuration
# parser's from the shipped cfg files.
#   tools/fuzz.sh [seconds per target (default 60)] [target ...]
# Ends with exit code 1 when a target finds a crash, a leak, a sanitizer report or a
# time-out; the reproducer is left in build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(VexDecoderFuzzer VexCfgParserFuzzer VexSeiFuzzer)
fi

launcher=()
if command -v ccache >/dev/null; then
  # Clones in other folders (CI) share the cache: paths are taken relative to the clone.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEX_FUZZ=ON \
  -DVEX_BUILD_TESTS=OFF -DVEX_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target VexModelFiles "${targets[@]}"

mkdir -p build/fuzz/findings
passed=0
failed=0
for target in "${targets[@]}"; do
  work="build/fuzz/corpus/$target"
  mkdir -p "$work"
  seeds=()
  case "$target" in
    VexDecoderFuzzer) seeds=(testdata/corpus) ;;
    VexCfgParserFuzzer) seeds=(cfg) ;;
  esac
  echo "== $target for ${seconds}s"
  # The decoder reads its networks from ./CaffeModel/ of the build folder.
  if (cd build/fuzz && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "bin/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -close_fd_mask=3 \
        -artifact_prefix=findings/ "../../$work" "${seeds[@]/#/../../}"); then
    passed=$((passed + 1))
  else
    echo "FAILED: $target found a problem (see build/fuzz/findings/)" >&2
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
