#!/usr/bin/env bash
# The main command: builds the release configuration, encodes the shipped clip with the
# random-access configuration, decodes the stream with VexDecoder and checks that every
# picture hash is "(OK)" and that the decoded video equals the encoder's reconstruction.
#   tools/run.sh [extra VexEncoder options...]
# Files are written to build/run/: stream.bin, recon.yuv, decoded.yuv and the two logs.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null; then
  bash tools/install-deps.sh
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target VexEncoder VexDecoder

out=build/run
mkdir -p "$out"
clip=testdata/tree_320x240_8bit_420_5f.yuv

echo "Encoding $clip with cfg/encoder_randomaccess.cfg"
if ! build/release/bin/VexEncoder -c cfg/encoder_randomaccess.cfg -i "$clip" -b "$out/stream.bin" \
     -o "$out/recon.yuv" "$@" >"$out/encoder.log" 2>"$out/encoder.err"; then
  cat "$out/encoder.err" >&2
  echo "FAILED: VexEncoder ended with an error (see $out/encoder.log)" >&2
  exit 1
fi
grep -E '^POC +[0-9]+ TId' "$out/encoder.log" || true
tail -n 1 "$out/encoder.log"

echo "Decoding $out/stream.bin"
decoder_rc=0
build/release/bin/VexDecoder -b "$out/stream.bin" -o "$out/decoded.yuv" >"$out/decoder.log" 2>&1 || decoder_rc=$?
grep -E '^POC' "$out/decoder.log" || true

pictures=$(grep -cE '^POC +[0-9]+ TId' "$out/encoder.log" || true)
ok=$(grep -o '(OK)' "$out/decoder.log" | wc -l)
if [ "$decoder_rc" -ne 0 ] || [ "$ok" -ne "$pictures" ] || grep -q 'ERROR' "$out/decoder.log"; then
  echo "FAILED: $ok of $pictures picture hashes OK, VexDecoder exit code $decoder_rc (see $out/decoder.log)" >&2
  exit 1
fi
if ! cmp -s "$out/decoded.yuv" "$out/recon.yuv"; then
  echo "FAILED: the decoded video differs from the encoder's reconstruction" >&2
  exit 1
fi
echo "OK: $pictures pictures, every hash (OK), decoded video = reconstruction"
