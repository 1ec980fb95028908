#!/usr/bin/env bash
# Installs every build and test dependency from Debian's packages. Safe to run again:
# packages already present are left as they are.
#   tools/install-deps.sh [--train]
# --train adds what the network training of tools/train/ needs: PyTorch and numpy for
# /usr/bin/python3, Pillow to read the photographs, and the photographs themselves.
set -euo pipefail

train=0
for arg in "$@"; do
  case "$arg" in
    --train) train=1 ;;
    *) echo "Unknown option \"$arg\" (the only option is --train)" >&2; exit 1 ;;
  esac
done

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libopencv-dev libeigen3-dev libgoogle-glog-dev libgflags-dev libopenblas-dev
  # clang and its fuzzer runtime: the fuzz targets of tools/fuzz.sh (ccache keeps their
  # build short when CI runs it again)
  clang libclang-rt-14-dev ccache
)
if [ "$train" -eq 1 ]; then
  # The training pictures are the photographs of mate-backgrounds (tools/train/README.md).
  packages+=(python3-torch python3-numpy python3-pil mate-backgrounds)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All dependencies are installed."
  exit 0
fi

cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}"
  echo "Run as root: apt-get update && ${cmd[*]}"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
"${cmd[@]}"
