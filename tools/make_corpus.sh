#!/usr/bin/env bash
# Writes the seed corpus of the decoder's mutation test and fuzz targets: tiny streams
# coded by VexEncoder from windows of the shipped clip, one per stream structure and
# tool group.
#   tools/make_corpus.sh [build folder (default build/release)] [output folder (default testdata/corpus)]
# The encoder runs from the build folder so that it finds the stand-in models in
# ./CaffeModel/. Each stream is also decoded once; the list of streams and what the
# decoder said about each is written to <output>/MANIFEST.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build/release}" && pwd)
out="${2:-testdata/corpus}"
mkdir -p "$out"
out=$(cd "$out" && pwd)
encoder="$build/bin/VexEncoder"
decoder="$build/bin/VexDecoder"
clip="$root/testdata/tree_320x240_8bit_420_5f.yuv"
for program in "$encoder" "$decoder"; do
  if [ ! -x "$program" ]; then
    echo "make_corpus.sh: $program is missing (build the release configuration first)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# crop WIDTH HEIGHT LEFT TOP FRAMES FILE: a 4:2:0 window of the 320x240 clip.
crop() {
  local w=$1 h=$2 x=$3 y=$4 frames=$5 file=$6
  local frameBytes=$((320 * 240 * 3 / 2))
  : >"$file"
  for ((f = 0; f < frames; f++)); do
    local base=$((f * frameBytes))
    for plane in 0 1 2; do
      local scale=1 offset=0 stride=320
      if [ "$plane" -gt 0 ]; then
        scale=2
        stride=160
        offset=$((320 * 240 + (plane - 1) * 320 * 240 / 4))
      fi
      for ((row = 0; row < h / scale; row++)); do
        dd if="$clip" bs=4096 iflag=skip_bytes,count_bytes status=none \
          skip=$((base + offset + (y / scale + row) * stride + x / scale)) count=$((w / scale)) >>"$file"
      done
    done
  done
}

crop 64 64 96 64 3 "$work/clip64x64.yuv"
crop 72 40 32 96 3 "$work/clip72x40.yuv"

# Level 1 keeps the picture-size limit, and with it the memory a mutated stream may ask
# for, small.
fast=(--CTUSize=32 --MaxBTDepth=1 --MaxBTDepthISliceL=1 --MaxBTDepthISliceC=1 --Level=1)
manifest="$out/MANIFEST"
: >"$manifest.tmp"

# stream NAME CFG SIZE FRAMES [options...]
stream() {
  local name=$1 cfg=$2 size=$3 frames=$4
  shift 4
  local width=${size%x*} height=${size#*x}
  local bin="$work/$name.bin"
  if ! (cd "$build" && "$encoder" -c "$root/cfg/$cfg" -i "$work/clip$size.yuv" -wdt "$width" -hgt "$height" \
         -f "$frames" -b "$bin" "${fast[@]}" "$@") >"$work/$name.log" 2>&1; then
    echo "skipped $name: the encoder refused it ($(tail -n 1 "$work/$name.log"))"
    echo "$name: not written, the encoder refused it" >>"$manifest.tmp"
    return 0
  fi
  local rc=0
  (cd "$build" && "$decoder" -b "$bin") >"$work/$name.dec" 2>&1 || rc=$?
  local ok
  ok=$(grep -o '(OK)' "$work/$name.dec" | wc -l || true)
  cp "$bin" "$out/$name.bin"
  echo "$name: $cfg $size $frames frames $*; decoder exit $rc, $ok hashes OK" >>"$manifest.tmp"
  echo "wrote $name.bin ($(stat -c %s "$bin") bytes; decoder exit $rc, $ok hashes OK)"
}

stream intra_64x64 encoder_intra.cfg 64x64 2
stream lowdelay_64x64 encoder_lowdelay.cfg 64x64 3
stream randomaccess_64x64 encoder_randomaccess.cfg 64x64 3
stream lowdelay_72x40 encoder_lowdelay.cfg 72x40 3
stream slices_72x40 encoder_lowdelay.cfg 72x40 2 --SliceMode=1 --SliceArgument=1
stream chroma400_64x64 encoder_intra.cfg 64x64 2 --Profile=monochrome --ChromaFormatIDC=400
stream chroma422_72x40 encoder_lowdelay.cfg 72x40 2 --Profile=main_422_10 --ChromaFormatIDC=422
stream chroma444_64x64 encoder_lowdelay.cfg 64x64 2 --Profile=main_444 --ChromaFormatIDC=444
stream bitdepth10_72x40 encoder_randomaccess.cfg 72x40 2 --Profile=main10 --InternalBitDepth=10
stream alltools_64x64 encoder_randomaccess.cfg 64x64 3 --OBMC=1 --ATMVP=1 --IlluCompEnable=1 --BilateralFilter=1 \
  --TransformSkip=1 --PCMEnabledFlag=1 --ScalingList=1 --TransquantBypassEnableFlag=1 --SEIDecodedPictureHash=2
stream cnnlf_64x64 encoder_lowdelay.cfg 64x64 2 --CNNLoopFilterFlag=1
stream barc_64x64 encoder_intra.cfg 64x64 1 --BarcIntraLuma=1 --BarcIntraChroma=1
stream field_64x64 encoder_lowdelay.cfg 64x64 2 --FieldCoding=1
stream checksum_72x40 encoder_intra.cfg 72x40 1 --SEIDecodedPictureHash=3 --SEIActiveParameterSets=1 \
  --SEIRecoveryPoint=1 --SEIToneMappingInfo=1 --SEIDisplayOrientation=1 --SEITimeCodeEnabled=1 --SEINoDisplay=0
mv "$manifest.tmp" "$manifest"
