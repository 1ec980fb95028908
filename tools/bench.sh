#!/usr/bin/env bash
# Benchmarks (not tests: CI does not run them). Builds the release configuration first.
#   tools/bench.sh runs      encodes the clip with the random-access configuration at QP 27,
#                            32 and 37 and the low-delay one at QP 32, decodes each stream, and
#                            prints per run the encoding and decoding frames per second, the
#                            peak resident memory of each program, the bytes and PSNR-Y
#   tools/bench.sh kernels   the plain/sse41 and sse41/avx2 time ratios of every kernel
#                            benchmark
#   tools/bench.sh decode    decoding frames (and luma samples) per second of the
#                            random-access QP 32 stream with the plain, sse41 and avx2 kernels
#   tools/bench.sh cu        the CU decision over the tree clip (benchmarks/TEncCuBench.cpp):
#                            every setting at QP 22 to 37, then the CPU-time ratio and the
#                            BD-rate (tools/bdrate.py) of each setting against setting A
#   tools/bench.sh cu-unpruned  setting C (or the settings of a --benchmark_filter given) in
#                            the benchmark-only build VEX_BENCH_NO_PRUNING (build/bench-unpruned)
#                            against the same setting of the last "cu" run, after checking
#                            that a stream of that build decodes
#   (VEX_CU_BENCH_CROP=WxH codes a top-left window of the clip, VEX_CU_BENCH_FRAMES the
#   number of pictures; see benchmarks/TEncCuBench.cpp)
#   tools/bench.sh NAME      any other benchmark whose name starts with NAME
# Further arguments of a benchmark family go to the benchmark program (for example
# --benchmark_filter=...). The clip is the one in ../shared/testdata when that folder
# exists, else the one shipped in testdata/; VEX_BENCH_FRAMES limits the frames coded
# (default: all of the clip). Both programs run single-threaded (the network libraries'
# thread pools are held to one thread); files go to build/bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-}"
[ $# -gt 0 ] && shift

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

export OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1

# The clip, its size and its frame count from its name (<name>_<W>x<H>_8bit_420_<N>f.yuv).
pick_clip() {
  local c
  c=$(ls ../shared/testdata/*_[0-9]*x[0-9]*_8bit_420_*f.yuv 2>/dev/null | head -n 1 || true)
  [ -n "$c" ] || c=$(ls testdata/*_[0-9]*x[0-9]*_8bit_420_*f.yuv | head -n 1)
  clip=$c
  local size
  size=$(basename "$c" | sed -E 's/.*_([0-9]+x[0-9]+)_8bit_420_([0-9]+)f\.yuv/\1 \2/')
  width=${size%%x*}
  local rest=${size#*x}
  height=${rest%% *}
  frames=${rest##* }
  frames=${VEX_BENCH_FRAMES:-$frames}
}

# measure LOG CMD...: runs CMD with stdout and stderr in LOG and prints "<wall seconds>
# <peak resident KiB>" of it; ends the script when CMD fails.
measure() {
  local log=$1
  shift
  python3 - "$log" "$@" <<'EOF'
import os, subprocess, sys, time
log, cmd = sys.argv[1], sys.argv[2:]
with open(log, "w") as out:
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, env=os.environ)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
code = os.waitstatus_to_exitcode(status)
if code != 0:
    sys.stderr.write("FAILED (exit code %d): %s (see %s)\n" % (code, " ".join(cmd), log))
    sys.exit(1)
print("%.3f %d" % (wall, usage.ru_maxrss))
EOF
}

# encode NAME CFG QP: writes build/bench/NAME.bin and prints "<fps> <KiB>".
encode() {
  local name=$1 cfg=$2 qp=$3
  local m
  m=$(measure "$out/$name.enc.log" build/release/bin/VexEncoder -c "$cfg" -i "$clip" -wdt "$width" -hgt "$height" \
      -f "$frames" -q "$qp" -b "$out/$name.bin")
  echo "$(awk -v f="$frames" -v t="${m% *}" 'BEGIN { printf "%.3f", f / t }') ${m#* }"
}

# decode NAME: decodes build/bench/NAME.bin and prints "<fps> <KiB>".
decode() {
  local name=$1
  local m
  m=$(measure "$out/$name.dec.log" build/release/bin/VexDecoder -b "$out/$name.bin" -o "$out/$name.dec.yuv")
  if grep -q 'ERROR' "$out/$name.dec.log"; then
    echo "FAILED: picture hash mismatch decoding $name (see $out/$name.dec.log)" >&2
    exit 1
  fi
  echo "$(awk -v f="$frames" -v t="${m% *}" 'BEGIN { printf "%.3f", f / t }') ${m#* }"
}

# Y-PSNR of the encoder's all-pictures summary.
psnr_y() {
  awk '/^SUMMARY/ { getline; getline; print $4; exit }' "$out/$1.enc.log"
}

case "$mode" in
  runs)
    cmake --build build/release -j "$(nproc)" --target VexEncoder VexDecoder
    out=build/bench
    mkdir -p "$out"
    pick_clip
    echo "clip $clip, ${width}x${height}, $frames frames, kernel set ${VEX_KERNEL_ISA:-default}"
    printf "%-16s %10s %10s %12s %12s %10s %8s\n" run "enc fps" "dec fps" "enc peak KiB" "dec peak KiB" bytes PSNR-Y
    for run in randomaccess:27 randomaccess:32 randomaccess:37 lowdelay:32; do
      cfg=cfg/encoder_${run%:*}.cfg
      name="${run%:*}_qp${run#*:}"
      read -r efps ekib <<<"$(encode "$name" "$cfg" "${run#*:}")"
      read -r dfps dkib <<<"$(decode "$name")"
      printf "%-16s %10s %10s %12s %12s %10s %8s\n" "$name" "$efps" "$dfps" "$ekib" "$dkib" \
        "$(wc -c <"$out/$name.bin")" "$(psnr_y "$name")"
    done
    ;;
  decode)
    cmake --build build/release -j "$(nproc)" --target VexEncoder VexDecoder
    out=build/bench
    mkdir -p "$out"
    pick_clip
    name=randomaccess_qp32
    [ -s "$out/$name.bin" ] || encode "$name" cfg/encoder_randomaccess.cfg 32 >/dev/null
    echo "stream $out/$name.bin: $clip, ${width}x${height}, $frames frames, random access QP 32"
    for isa in plain sse41 avx2; do
      grep -qw avx2 /proc/cpuinfo 2>/dev/null || [ "$isa" != avx2 ] || continue
      read -r dfps dkib <<<"$(VEX_KERNEL_ISA=$isa decode "$name")"
      printf "%-6s %8s fps %12.0f luma samples/s %10s KiB peak\n" "$isa" "$dfps" \
        "$(awk -v f="$dfps" -v n="$((width * height))" 'BEGIN { print f * n }')" "$dkib"
    done
    ;;
  kernels)
    cmake --build build/release -j "$(nproc)" --target VexBenchmarks
    json=build/bench/kernels.json
    mkdir -p build/bench
    # Every benchmark that has a plain form and a vector form (named by its form).
    build/release/benchmarks/VexBenchmarks --benchmark_filter='/(plain|sse41|avx2)' --benchmark_format=json "$@" \
      >"$json"
    python3 - "$json" <<'EOF'
import json, sys
forms = ("plain", "sse41", "avx2")
runs = json.load(open(sys.argv[1]))["benchmarks"]
times, order = {}, []
for r in runs:
    parts = r["name"].split("/")
    form = next((p for p in parts if p in forms), None)
    if form is None:
        continue
    key = "/".join(p for p in parts if p != form)
    if key not in times:
        times[key] = {}
        order.append(key)
    times[key][form] = r["cpu_time"]
def cell(v, fmt):
    return fmt % v if v is not None else "-"
print("%-44s %11s %11s %11s %11s %11s" % ("kernel", "plain ns", "sse41 ns", "avx2 ns", "plain/sse41",
                                          "sse41/avx2"))
for key in order:
    t = times[key]
    if "plain" not in t or "sse41" not in t:
        continue
    avx2 = t.get("avx2")
    print("%-44s %11.1f %11.1f %11s %11.2f %11s" % (key, t["plain"], t["sse41"], cell(avx2, "%.1f"),
                                                  t["plain"] / t["sse41"],
                                                  cell(t["sse41"] / avx2 if avx2 else None, "%.2f")))
EOF
    ;;
  cu | cu-unpruned)
    out=build/bench
    mkdir -p "$out"
    if [ "$mode" = cu ]; then
      build=build/release
      filter="cuDecision/"
    else
      build=build/bench-unpruned
      filter="cuDecision/C/"
      cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEX_BUILD_TESTS=OFF -DVEX_BENCH_NO_PRUNING=ON \
        >/dev/null
      # The build changes decisions only: its stream of two pictures (a 136x72 window of the
      # shipped clip) must decode to its reconstruction with every hash "(OK)".
      cmake --build "$build" -j 3 --target VexEncoder VexDecoder
      check=$out/unpruned_check
      python3 - testdata/tree_320x240_8bit_420_5f.yuv "$check.yuv" <<'EOF'
import sys
W, H, w, h = 320, 240, 136, 72
src = open(sys.argv[1], "rb").read()
out = bytearray()
for f in range(2):
    base = f * W * H * 3 // 2
    for pw, off, cw, ch in ((W, 0, w, h), (W // 2, W * H, w // 2, h // 2), (W // 2, W * H * 5 // 4, w // 2, h // 2)):
        for y in range(ch):
            out += src[base + off + y * pw:base + off + y * pw + cw]
open(sys.argv[2], "wb").write(out)
EOF
      "$build/bin/VexEncoder" -c cfg/encoder_lowdelay.cfg -i "$check.yuv" -wdt 136 -hgt 72 -f 2 \
        -b "$check.bin" -o "$check.rec.yuv" >"$check.enc.log"
      "$build/bin/VexDecoder" -b "$check.bin" -o "$check.dec.yuv" >"$check.dec.log"
      if grep -q ERROR "$check.dec.log" || ! grep -q '(OK)' "$check.dec.log" ||
        ! cmp -s "$check.rec.yuv" "$check.dec.yuv"; then
        echo "FAILED: the stream of the unpruned build does not decode to its reconstruction (see $check.*.log)" >&2
        exit 1
      fi
      echo "unpruned build: a stream of 2 pictures decodes to its reconstruction, hashes (OK)"
    fi
    cmake --build "$build" -j 3 --target VexBenchmarks
    "$build/benchmarks/VexBenchmarks" --benchmark_filter="$filter" --benchmark_out="$out/$mode.json" \
      --benchmark_out_format=json "$@"
    # Per setting over the QPs: CPU time of all pictures and BD-rate of bits over PSNR-Y,
    # against setting A of the same run ("cu") or the same setting of the last "cu" run
    # ("cu-unpruned").
    python3 - "$out/cu.json" "$out/cu-unpruned.json" "$mode" <<'EOF'
import json, os, sys
sys.path.insert(0, "tools")
from bdrate import bd_rate, BdRateError

def load(path):
    if not os.path.exists(path):
        return {}
    runs = {}
    for r in json.load(open(path))["benchmarks"]:
        parts = r["name"].split("/")
        if len(parts) < 3 or parts[0] != "cuDecision" or "error_occurred" in r:
            continue
        ms = r["msPerI"] + r["msPerP"] * (r["frames"] - 1)
        runs.setdefault(parts[1], {})[int(parts[2])] = (ms, r["bits"], r["psnrY"], r)
    return runs

pruned, unpruned = load(sys.argv[1]), load(sys.argv[2])
if sys.argv[3] == "cu":
    rows = [(name, runs, pruned.get("A", {})) for name, runs in pruned.items()]
    against = "A"
else:
    rows = [(name, runs, pruned.get(name, {})) for name, runs in unpruned.items()]
    against = "pruned"
first = next((r for _, runs, _ in rows for r in runs.values()), None)
if first is None:
    sys.exit("no cuDecision results")
r = first[3]
print("\n%dx%d, %d pictures; time: CPU ms of all pictures over the QPs both runs have" %
      (r["width"], r["height"], r["frames"]))
print("%-12s %12s %10s %12s" % ("setting", "time ms", "time/" + against, "BD-rate %"))
for name, runs, anchor in rows:
    qps = sorted(q for q in runs if q in anchor)
    if not qps:
        print("%-12s %12s %10s %12s" % (name, "-", "-", "- (no anchor run)"))
        continue
    t = sum(runs[q][0] for q in qps)
    ta = sum(anchor[q][0] for q in qps)
    try:
        bd = "%.2f" % bd_rate([anchor[q][1:3] for q in qps], [runs[q][1:3] for q in qps])
    except BdRateError as e:
        bd = "- (%s)" % e
    print("%-12s %12.0f %10.3f %12s" % (name, t, t / ta, bd))
EOF
    ;;
  *)
    cmake --build build/release -j 4 --target VexBenchmarks
    case "$mode" in
      "") filter="." ;;
      *) filter="$mode" ;;
    esac
    exec build/release/benchmarks/VexBenchmarks --benchmark_filter="$filter" "$@"
    ;;
esac
