#!/usr/bin/env bash
# Rate-control accuracy: for each QP, a fixed-QP encode gives a target rate (its measured
# bits x frame rate / frames); a rate-controlled encode at that TargetBitrate is then
# measured the same way. Measured bits are 8 x the bytes of the stream's parameter-set
# (VPS, SPS, PPS) and slice NAL units, emulation prevention included, SEI units and start
# codes excluded: what the rate controller accounts.
#   tools/rc_accuracy.sh -c CFG -i YUV -w WIDTH -h HEIGHT -f FRAMES [-r FRAMERATE]
#                        [-q "27 32 37"] [-l LCULevelRateControl] [-k KeepHierarchicalBit] [-s]
#                        [-- extra VexEncoder options...]
# VEX_ENCODER names another encoder binary (default build/release/bin/VexEncoder).
# Every encode runs with the fast options below (about ten times faster than the shipped
# configurations: 64x64 CTUs, one binary-tree level, a search range of 16 and the costly
# inter and transform tools off) unless -s (the shipped search) is given; the options
# after -- come after them and may override them.
# Prints one row per QP: target (bit/s), target bits, measured bits, error %, Y-PSNR of
# the rate-controlled encode and of the fixed-QP encode. Files go to build/rc_accuracy/.
set -euo pipefail
cd "$(dirname "$0")/.."

cfg="" input="" width="" height="" frames="" framerate=30 qps="27 32 37" lcu=1 keephier=0
fast=(--CTUSize=64 --MaxBTDepth=1 --MaxBTDepthISliceL=1 --MaxBTDepthISliceC=1 --SearchRange=16 --AFFINE=0 --FRUC=0
  --OBMC=0 --BIO=0 --DMVR=0 --NSST=0 --EMT=0 --IlluCompEnable=0 --IMV=0 --ATMVP=0 --BilateralFilter=0)
while [ $# -gt 0 ]; do
  case "$1" in
    -c) cfg=$2; shift 2 ;;
    -i) input=$2; shift 2 ;;
    -w) width=$2; shift 2 ;;
    -h) height=$2; shift 2 ;;
    -f) frames=$2; shift 2 ;;
    -r) framerate=$2; shift 2 ;;
    -q) qps=$2; shift 2 ;;
    -l) lcu=$2; shift 2 ;;
    -k) keephier=$2; shift 2 ;;
    -s) fast=(); shift ;;
    --) shift; break ;;
    *) echo "unknown argument: $1" >&2; exit 1 ;;
  esac
done
if [ -z "$cfg" ] || [ -z "$input" ] || [ -z "$width" ] || [ -z "$height" ] || [ -z "$frames" ]; then
  sed -n '2,16p' "$0" >&2
  exit 1
fi

encoder=${VEX_ENCODER:-build/release/bin/VexEncoder}
set -- "${fast[@]}" "$@"
if [ ! -x "$encoder" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release --target VexEncoder
fi
# Fixed-QP encodes are kept per configuration, clip, frames and extra options, and
# reused by later runs that differ only in the rate-control settings.
key=$(echo "$cfg $input $width $height $frames $framerate $*" | md5sum | cut -c1-8)
fixed=build/rc_accuracy/$(basename "$cfg" .cfg)-$key
out=$fixed/l$lcu-k$keephier
mkdir -p "$out"

# Bits of the parameter-set and slice NAL units of an Annex-B stream.
stream_bits() {
  od -An -v -tu1 "$1" | awk '
    { for (i = 1; i <= NF; i++) b[n++] = $i }
    END {
      count = 0
      for (i = 0; i + 2 < n; i++) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) { start[count] = i + 3; code[count] = i; count++; i += 2 }
      }
      total = 0
      for (k = 0; k < count; k++) {
        end = (k + 1 < count) ? code[k + 1] : n
        # The zero byte of a four-byte start code belongs to the next unit.
        if (k + 1 < count && code[k + 1] > 0 && b[code[k + 1] - 1] == 0) end--
        type = int(b[start[k]] / 2) % 64
        if (type <= 34 && (type < 22 || type >= 32)) total += 8 * (end - start[k])
      }
      print total
    }'
}

# The Y-PSNR of the summary line of all pictures.
summary_psnr() {
  awk '/^SUMMARY/ { getline; getline; print $4; exit }' "$1"
}

# encode DIR NAME options...: DIR/NAME.bin, .log, .err and -rec.yuv.
encode() {
  local dir=$1 name=$2; shift 2
  "$encoder" -c "$cfg" -i "$input" -wdt "$width" -hgt "$height" -f "$frames" -fr "$framerate" \
    -b "$dir/$name.bin" -o "$dir/$name-rec.yuv" "$@" >"$dir/$name.log" 2>"$dir/$name.err" || {
    cat "$dir/$name.err" >&2
    echo "FAILED: $name (see $dir/$name.log)" >&2
    exit 1
  }
}

printf "%-4s %12s %12s %12s %9s %9s %9s\n" QP target_bps target_bits bits error_% PSNR_rc PSNR_qp
for qp in $qps; do
  if ! grep -q '^SUMMARY' "$fixed/qp$qp.log" 2>/dev/null; then
    encode "$fixed" "qp$qp" --QP="$qp" "$@"
  fi
  fixed_bits=$(stream_bits "$fixed/qp$qp.bin")
  fixed_psnr=$(summary_psnr "$fixed/qp$qp.log")
  target=$(( fixed_bits * framerate / frames ))
  encode "$out" "rc$qp" --RateControl=1 --TargetBitrate="$target" --LCULevelRateControl="$lcu" \
    --KeepHierarchicalBit="$keephier" "$@"
  bits=$(stream_bits "$out/rc$qp.bin")
  psnr=$(summary_psnr "$out/rc$qp.log")
  awk -v qp="$qp" -v t="$target" -v f="$frames" -v r="$framerate" -v b="$bits" -v p="$psnr" -v fp="$fixed_psnr" '
    BEGIN { tb = t * f / r; printf "%-4s %12d %12d %12d %9.2f %9s %9s\n", qp, t, tb, b, 100 * (b - tb) / tb, p, fp }'
done
