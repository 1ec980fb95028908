#!/usr/bin/python3
"""Closing figures of the trained networks, from one run each, encodes one at a time:

    figures.py lf       BD-rate of CNNLoopFilterFlag 1 against 0 (random access on the tree
                        clip, intra on the held-out photographs; --with-intra-clip adds intra
                        on the tree clip)
    figures.py barc     BD-rate of BarcIntraLuma 1 against 0 (intra on the held-out
                        photographs; --with-intra-clip adds the tree clip)
    figures.py dectime  decoder time per picture with and without the CNN loop filter at
                        320x240 and 1280x720, on one CPU and on all

Run from the repository root after a release build; the networks are read from CaffeModel/
(the source folder: the trained files). Logs and streams go to build/train/figures/. The
encoder runs the shipped configurations with the fast settings of tools/train/encode.py
(binary-tree depth 1), so that a figure takes minutes; the anchor and the test use the same
settings. Tree clip: the first 5 frames of ../shared/testdata/tree_320x240_8bit_420_30f.yuv
(the shipped clip); the held-out photographs never entered training.
"""
import os
import re
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools"))
from bdrate import bd_rate  # noqa: E402
import pictures  # noqa: E402

def summary(path):
    """(bit rate in kbit/s, Y PSNR, YUV PSNR) from the SUMMARY line of a VexEncoder log."""
    text = open(path).read()
    m = re.search(r"SUMMARY -+\s*\n\s*Total Frames.*\n\s*(\d+)\s+a\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+"
                  r"([\d.]+)", text)
    if not m:
        sys.exit(f"No SUMMARY line in \"{path}\"")
    frames, rate, y, u, v, yuv = m.groups()
    return float(rate), float(y), float(yuv)


ENC = os.path.join(ROOT, "build", "release", "bin", "VexEncoder")
DEC = os.path.join(ROOT, "build", "release", "bin", "VexDecoder")
OUT = os.path.join(ROOT, "build", "train", "figures")
MODELS = os.path.join(ROOT, "CaffeModel")
QPS = [27, 32, 37, 42]
FAST = ["--MaxBTDepth=1", "--MaxBTDepthISliceL=1", "--MaxBTDepthISliceC=1"]
RA_FRAMES = 5
INTRA_FRAMES = 5


def clip_file(name, frames, width=320, height=240):
    """The first frames of the 30-frame tree clip as a file of their own."""
    path = os.path.join(OUT, name)
    if not os.path.exists(path):
        frame = width * height * 3 // 2
        open(path, "wb").write(open(pictures.TREE_CLIP, "rb").read()[:frames * frame])
    return path


def heldout_clip():
    """The held-out photographs as one 2-frame clip of 512x320."""
    path = os.path.join(OUT, "heldout.yuv")
    if not os.path.exists(path):
        with open(path, "wb") as f:
            for name in pictures.HELDOUT_PHOTOS:
                for p in pictures.photo_picture(name):
                    f.write(p.tobytes())
    return path


def encode(tag, cfg, src, width, height, frames, qp, extra):
    """Runs VexEncoder in OUT (where ./CaffeModel/ links to the trained files); returns the log."""
    log = os.path.join(OUT, tag + ".log")
    if not os.path.exists(log):
        cmd = [ENC, "-c", os.path.join(ROOT, "cfg", cfg), "-i", src, "-wdt", str(width), "-hgt", str(height),
               "-f", str(frames), "-q", str(qp), "-b", os.path.join(OUT, tag + ".bin"),
               "--CaffeModelPrefix=" + MODELS + "/"] + FAST + extra
        with open(log + ".part", "w") as f:
            if subprocess.call(cmd, stdout=f, stderr=subprocess.STDOUT, cwd=OUT) != 0:
                sys.exit(f"VexEncoder failed (see {log}.part)")
        os.replace(log + ".part", log)
    return log


def bd_figure(title, tool, cfg, src, width, height, frames, off, on):
    """off: the anchor (both tools off, shared by the figures); on: the tool on."""
    anchors, tests = [], []
    for qp in QPS:
        base = f"{os.path.splitext(os.path.basename(src))[0]}_{os.path.splitext(cfg)[0]}_q{qp}"
        anchors.append(summary(encode(base + "_off", cfg, src, width, height, frames, qp, off)))
        tests.append(summary(encode(base + "_" + tool, cfg, src, width, height, frames, qp, on)))
    y = bd_rate([(r[0], r[1]) for r in anchors], [(r[0], r[1]) for r in tests])
    yuv = bd_rate([(r[0], r[2]) for r in anchors], [(r[0], r[2]) for r in tests])
    print(f"{title}: BD-rate Y {y:+.2f} %, YUV {yuv:+.2f} %", flush=True)
    for qp, a, t in zip(QPS, anchors, tests):
        print(f"  QP {qp}: off {a[0]:9.2f} kbps {a[1]:6.3f} dB   on {t[0]:9.2f} kbps {t[1]:6.3f} dB", flush=True)


def figures_lf():
    off, on = ["--CNNLoopFilterFlag=0", "--BarcIntraLuma=0"], ["--CNNLoopFilterFlag=1", "--BarcIntraLuma=0"]
    tree_ra = clip_file(f"tree_{RA_FRAMES}f.yuv", RA_FRAMES)
    tree_i = clip_file(f"tree_{INTRA_FRAMES}f.yuv", INTRA_FRAMES)
    bd_figure(f"CNN loop filter, random access, tree {RA_FRAMES} frames", "cnn", "encoder_randomaccess.cfg", tree_ra, 320, 240,
              RA_FRAMES, off, on)
    bd_figure("CNN loop filter, intra, held-out photographs", "cnn", "encoder_intra.cfg", heldout_clip(), 512, 320, 2, off, on)
    if "--with-intra-clip" in sys.argv:
        bd_figure(f"CNN loop filter, intra, tree {INTRA_FRAMES} frames", "cnn", "encoder_intra.cfg", tree_i, 320, 240,
                  INTRA_FRAMES, off, on)


def figures_barc():
    off, on = ["--CNNLoopFilterFlag=0", "--BarcIntraLuma=0"], ["--CNNLoopFilterFlag=0", "--BarcIntraLuma=1"]
    bd_figure("Block-adaptive resolution, intra, held-out photographs", "barc", "encoder_intra.cfg", heldout_clip(), 512, 320,
              2, off, on)
    if "--with-intra-clip" in sys.argv:
        tree_i = clip_file(f"tree_{INTRA_FRAMES}f.yuv", INTRA_FRAMES)
        bd_figure(f"Block-adaptive resolution, intra, tree {INTRA_FRAMES} frames", "barc", "encoder_intra.cfg", tree_i, 320,
                  240, INTRA_FRAMES, off, on)


def picture_720p():
    """The first tree frame scaled to 1280x720 (Lanczos per plane), 8-bit 4:2:0."""
    path = os.path.join(OUT, "tree_1280x720.yuv")
    if not os.path.exists(path):
        from PIL import Image
        data = np.fromfile(pictures.TREE_CLIP, np.uint8, 320 * 240 * 3 // 2)
        planes = [data[:76800].reshape(240, 320), data[76800:96000].reshape(120, 160), data[96000:].reshape(120, 160)]
        with open(path, "wb") as f:
            for p, (w, h) in zip(planes, [(1280, 720), (640, 360), (640, 360)]):
                f.write(np.asarray(Image.fromarray(p).resize((w, h), Image.LANCZOS)).tobytes())
    return path


def decode_seconds(stream, one_cpu):
    cmd = [DEC, "-b", stream, "-o", os.devnull, "--CaffeModelPrefix=" + MODELS + "/"]
    env = dict(os.environ)
    if one_cpu:
        cmd = ["taskset", "-c", "0"] + cmd
        env["OPENCV_FOR_THREADS_NUM"] = "1"
    t0 = time.perf_counter()
    out = subprocess.run(cmd, capture_output=True, text=True, env=env, cwd=OUT)
    seconds = time.perf_counter() - t0
    if out.returncode != 0 or "(OK)" not in out.stdout:
        sys.exit(f"VexDecoder failed on {stream}:\n{out.stdout[-2000:]}")
    return seconds, out.stdout.count("(OK)")


# The 1280x720 picture is coded with the extended tools off, so that the encode takes
# minutes; the CNN loop filter's decoder cost does not depend on them.
TOOLS_OFF = ["--ATMVP=0", "--OBMC=0", "--FRUC=0", "--AFFINE=0", "--IlluCompEnable=0", "--IMV=0", "--EMT=0",
             "--EMTFAST=0", "--NSST=0", "--KLT=0", "--LMChroma=0", "--BIO=0", "--DMVR=0", "--PDPC=0",
             "--BilateralFilter=0", "--IntraFourTapFilter=0", "--IntraBoundaryFilter=0", "--ALF=0", "--RRCNS=0"]


def figures_dectime():
    """320x240: the random-access streams of the lf figure at QP 37 (5 pictures, made here
    when missing); 1280x720: one intra picture."""
    rows = [("320x240", "encoder_randomaccess.cfg", clip_file(f"tree_{RA_FRAMES}f.yuv", RA_FRAMES), 320, 240,
             RA_FRAMES, [], lambda flag: f"tree_{RA_FRAMES}f_encoder_randomaccess_q37_{'cnn' if flag else 'off'}"),
            ("1280x720", "encoder_intra.cfg", picture_720p(), 1280, 720, 1, TOOLS_OFF,
             lambda flag: f"dectime_1280x720_cnn{flag}")]
    for label, cfg, src, w, h, frames, extra, tag_of in rows:
        times = {}
        for flag in (0, 1):
            tag = tag_of(flag)
            encode(tag, cfg, src, w, h, frames, 37, [f"--CNNLoopFilterFlag={flag}", "--BarcIntraLuma=0"] + extra)
            for one in (True, False):
                s, n = decode_seconds(os.path.join(OUT, tag + ".bin"), one)
                times[(flag, one)] = s / n
        for one in (True, False):
            off, on = times[(0, one)], times[(1, one)]
            print(f"Decoder {label}, {'one CPU' if one else 'all CPUs'}: {off:.3f} s/picture without the CNN loop "
                  f"filter, {on:.3f} s/picture with it (x{on / off:.1f})", flush=True)


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("lf", "barc", "dectime"):
        sys.exit("Usage: figures.py lf|barc|dectime [--with-intra-clip]")
    os.makedirs(OUT, exist_ok=True)
    link = os.path.join(OUT, "CaffeModel")
    if not os.path.exists(link):
        os.symlink(MODELS, link)
    {"lf": figures_lf, "barc": figures_barc, "dectime": figures_dectime}[sys.argv[1]]()


if __name__ == "__main__":
    main()
