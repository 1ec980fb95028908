#!/usr/bin/python3
"""Codes pictures with the project's own VexEncoder and keeps the reconstructions: the
network inputs of the training data.

    tools/train/encode.py ENCODER LIST OUT_FOLDER QP [QP...] [--jobs N] [--qp-offset K]

LIST is a list.txt of tools/train/pictures.py (one "<file> <width> <height>" a line, files
beside it). Every picture is coded alone as an intra picture with cfg/encoder_intra.cfg and
the fast settings below at each QP (plus the offset). SAO, ALF, the noise suppressor, the
CNN loop filter and block-adaptive resolution are off, so the reconstruction is the
deblocked picture: exactly what the CNN loop filter is given in an intra picture (the
filters after it never change its input). Writes OUT_FOLDER/qp<QP>/<file> and a log each.
"""
import argparse
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
FAST = ["--MaxBTDepth=1", "--MaxBTDepthISliceL=1", "--MaxBTDepthISliceC=1"]
DUMP = ["--SAO=0", "--ALF=0", "--RRCNS=0", "--BBR=0", "--CNNLoopFilterFlag=0", "--BarcIntraLuma=0"]


def encode(encoder, src, width, height, qp, out_folder):
    out_folder = os.path.abspath(out_folder)
    os.makedirs(out_folder, exist_ok=True)
    name = os.path.basename(src)
    rec = os.path.join(out_folder, name)
    if os.path.exists(rec):
        return rec
    stem = os.path.join(out_folder, os.path.splitext(name)[0])
    cmd = [encoder, "-c", os.path.join(ROOT, "cfg", "encoder_intra.cfg"), "-i", src, "-wdt", str(width),
           "-hgt", str(height), "-f", "1", "-q", str(qp), "-b", stem + ".bin", "-o", rec + ".part"] + FAST + DUMP
    with open(stem + ".log", "w") as log:
        rc = subprocess.call(cmd, stdout=log, stderr=subprocess.STDOUT, cwd=out_folder)
    if rc != 0:
        sys.exit(f"VexEncoder failed on {src} at QP {qp} (see {stem}.log)")
    os.replace(rec + ".part", rec)
    return rec


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("encoder")
    ap.add_argument("list")
    ap.add_argument("out")
    ap.add_argument("qps", type=int, nargs="+")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--qp-offset", type=int, default=0)
    a = ap.parse_args()
    folder = os.path.dirname(os.path.abspath(a.list))
    encoder = os.path.abspath(a.encoder)
    pictures = [line.split() for line in open(a.list) if line.strip()]
    tasks = []
    with ThreadPoolExecutor(a.jobs) as pool:
        for qp in a.qps:
            for name, w, h in pictures:
                tasks.append(pool.submit(encode, encoder, os.path.join(folder, name), int(w),
                                         int(h), qp + a.qp_offset, os.path.join(a.out, f"qp{qp}")))
        for t in tasks:
            t.result()
    print(f"{len(tasks)} reconstructions in {a.out}")


if __name__ == "__main__":
    main()
