#!/usr/bin/env bash
# Rebuilds every trained network of CaffeModel/ from the source pictures, on the CPU:
#   tools/train/train_all.sh [LOOP_FILTER_ITERATIONS] [DOWNSCALER_ITERATIONS] [UPSAMPLER_ITERATIONS]
# Needs tools/install-deps.sh --train and a release build (build/release). Work files go to
# build/train/ (never committed); the model files, their check files and MANIFEST.md to
# CaffeModel/. The classes of each network train in parallel single-threaded processes.
# Defaults are the iteration counts of the shipped files (CaffeModel/MANIFEST.md).
set -euo pipefail
cd "$(dirname "$0")/../.."

LF_ITERS=${1:-3000}
BARC_ITERS=${2:-1000}
UP_ITERS=${3:-600}
PY=/usr/bin/python3
ENC=build/release/bin/VexEncoder
GEN=build/release/tools/VexModelGen/VexModelGenerator
W=build/train
M=$W/manifest.jsonl
LF_QPS="28 34 40 46"
BARC_QPS="27 32 37 42"

for tool in "$ENC" "$GEN"; do
  [ -x "$tool" ] || { echo "Missing $tool: build the release configuration first" >&2; exit 1; }
done
mkdir -p $W/ckpt $W/netdesc CaffeModel/check
rm -f $M

# 1. Pictures, and the deblocked reconstructions at each loop-filter QP class.
$PY tools/train/pictures.py $W/pictures
$PY tools/train/encode.py $ENC $W/pictures/train/list.txt $W/lf $LF_QPS

# 2. The down-scaler with an up-sampler on uncoded pictures (in the background), the loop
#    filter classes beside it.
$PY tools/train/train.py barc-joint --pictures $W/pictures --iters $BARC_ITERS --patch 64 --batch 8 \
  --out $W/ckpt/down.pt --manifest $M > $W/barcjoint.log 2>&1 &
pids=($!)
for qp in $LF_QPS; do
  $PY tools/train/train.py lf --data $W/lf --pictures $W/pictures --qp $qp --iters $LF_ITERS --lr 0.0002 \
    --out $W/ckpt/lf$qp.pt --manifest $M > $W/lf$qp.log 2>&1 &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

# 3. The down-scaled pictures, coded at 7 below each up-sampler QP class (the QP of reduced
#    CTUs), and the up-sampler classes, each starting from the jointly trained one.
$PY tools/train/train.py barc-half --pictures $W/pictures --down $W/ckpt/down.pt --out $W/pictures/half
$PY tools/train/encode.py $ENC $W/pictures/half/list.txt $W/barc $BARC_QPS --qp-offset -7
pids=()
for qp in $BARC_QPS; do
  $PY tools/train/train.py barc-up --data $W/barc --pictures $W/pictures --qp $qp --iters $UP_ITERS --lr 0.0002 \
    --init $W/ckpt/down.pt.up --out $W/ckpt/up$qp.pt --manifest $M > $W/up$qp.log 2>&1 &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

# 4. Export through the project's writer, with the PyTorch outputs of the check patch.
export_net() {  # kind checkpoint prototxt caffemodel check
  $PY tools/train/train.py export "$1" "$2" "$W/netdesc/$(basename "$4").txt" --check "CaffeModel/check/$5"
  $GEN --net "$W/netdesc/$(basename "$4").txt" "CaffeModel/$3" "CaffeModel/$4"
}
for qp in $LF_QPS; do
  export_net lf $W/ckpt/lf$qp.pt deploy.prototxt QP$qp.caffemodel loop_filter_QP$qp.txt
done
for qp in $BARC_QPS; do
  export_net up $W/ckpt/up$qp.pt net_edsr_baseline.prototxt Barc_EDSR_Baseline_${qp}_3.caffemodel upsampler_QP$qp.txt
done
export_net down $W/ckpt/down.pt net_crcnn.prototxt test54_params_iter_80000.caffemodel downscaler.txt

$PY tools/train/manifest.py $M CaffeModel/MANIFEST.md
echo "Trained networks written to CaffeModel/ (rebuild to install them into build/*/CaffeModel/)"
