#!/usr/bin/python3
"""Turns the training records (one JSON object a line, written by train.py) into
CaffeModel/MANIFEST.md.

    manifest.py RECORDS OUT
"""
import json
import os
import subprocess
import sys

HEADER = """# Trained networks

Made by `tools/train/train_all.sh` (see `tools/train/README.md` for the data and the method).
Every run is seeded; PyTorch on the CPU, one thread per run. Pictures: the ten training
photographs of mate-backgrounds and every third frame of the 30-frame tree clip
(`tools/train/pictures.py`); the photographs Storm and Wood are held out.

Loss: mean squared error in samples over the last iterations (running mean);
PSNR-style gains in dB on 8-bit samples.

"""


def main():
    records = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
    records.sort(key=lambda r: r["network"])
    lines = [HEADER, "| network | iterations | batch x patch | final loss | gain | seconds | seed |",
             "|---|---|---|---|---|---|---|"]
    for r in records:
        gain = r.get("gain_db_training_pictures", r.get("gain_db_over_bilinear"))
        gain_text = "" if gain is None else ("%.3f dB" % gain)
        if "gain_db_over_bilinear" in r:
            gain_text += " over bilinear"
        lines.append(f"| {r['network']} | {r['iterations']} | {r['batch']} x {r['patch']} | {r['final_loss']:.4e} | "
                     f"{gain_text} | {r['seconds']} | {r['seed']} |")
    lines.append("\nCommands (in order of completion), with PyTorch " + records[0]["torch"] + ":\n")
    for r in sorted(records, key=lambda r: r.get("finished", 0)):
        lines.append(f"- `{r['command']}`" + (f" (data: {r['data']})" if r.get("data") else ""))
    files = sorted(f for f in os.listdir(os.path.dirname(os.path.abspath(sys.argv[2])) or ".")
                   if f.endswith((".prototxt", ".caffemodel")))
    lines.append("\nFiles: " + ", ".join(f"`{f}`" for f in files) + "\n")
    open(sys.argv[2], "w").write("\n".join(lines))


if __name__ == "__main__":
    main()
