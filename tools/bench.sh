#!/bin/sh
# Builds the release configuration and runs one benchmark family of VexBenchmarks.
#   tools/bench.sh cu    the CU decision over the tree clip (benchmarks/TEncCuBench.cpp)
#   tools/bench.sh NAME  any other benchmark whose name starts with NAME
# Further arguments go to the benchmark program (for example --benchmark_filter=...).
set -e
cd "$(dirname "$0")/.."
family="${1:-}"
[ $# -gt 0 ] && shift
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j 4 --target VexBenchmarks
case "$family" in
  cu) filter="cuDecision" ;;
  "") filter="." ;;
  *) filter="$family" ;;
esac
exec build/release/benchmarks/VexBenchmarks --benchmark_filter="$filter" "$@"
