#!/usr/bin/python3
"""Extracts the training and held-out pictures as raw 8-bit 4:2:0 YUV files.

Sources (never committed): the photographs of Debian's mate-backgrounds package
(tools/install-deps.sh --train installs it) and the 30-frame tree clip of ../shared/testdata.
Each photograph is scaled with Lanczos filtering so that its width is PHOTO_WIDTH, cropped
to PHOTO_WIDTH x PHOTO_HEIGHT around its centre and converted to BT.601 limited-range
YUV 4:2:0 (chroma as the mean of each 2x2 block). The split into training and held-out
photographs is fixed here; the held-out ones never enter training.

    tools/train/pictures.py OUT_FOLDER
writes OUT_FOLDER/train/<name>.yuv, OUT_FOLDER/heldout/<name>.yuv (one picture each) and
OUT_FOLDER/train/tree_<i>.yuv (every third frame of the tree clip), plus list.txt files.
"""
import os
import sys

import numpy as np
from PIL import Image

PHOTO_FOLDER = "/usr/share/backgrounds/mate/nature"
TRAIN_PHOTOS = ["Aqua", "Blinds", "Dune", "FreshFlower", "Garden", "GreenMeadow", "LadyBird", "RainDrops",
                "TwoWings", "YellowFlower"]
HELDOUT_PHOTOS = ["Storm", "Wood"]
PHOTO_WIDTH = 512
PHOTO_HEIGHT = 320
TREE_CLIP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "testdata",
                         "tree_320x240_8bit_420_30f.yuv")
TREE_WIDTH, TREE_HEIGHT, TREE_FRAMES, TREE_STEP = 320, 240, 30, 3


def rgb_to_yuv420(rgb):
    """uint8 H x W x 3 (H, W even) -> Y (H x W), U, V (H/2 x W/2), BT.601 limited range."""
    r, g, b = [rgb[:, :, i].astype(np.float64) for i in range(3)]
    y = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255
    u = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255
    v = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255

    def half(p):
        return (p[0::2, 0::2] + p[1::2, 0::2] + p[0::2, 1::2] + p[1::2, 1::2]) / 4

    planes = [y, half(u), half(v)]
    return [np.clip(np.floor(p + 0.5), 0, 255).astype(np.uint8) for p in planes]


def photo_picture(name):
    path = os.path.join(PHOTO_FOLDER, name + ".jpg")
    if not os.path.exists(path):
        sys.exit(f"Missing photograph \"{path}\": run tools/install-deps.sh --train")
    img = Image.open(path).convert("RGB")
    height = round(img.height * PHOTO_WIDTH / img.width)
    if height < PHOTO_HEIGHT:
        sys.exit(f"Photograph \"{path}\" is too low for a {PHOTO_WIDTH}x{PHOTO_HEIGHT} crop")
    img = img.resize((PHOTO_WIDTH, height), Image.LANCZOS)
    top = (height - PHOTO_HEIGHT) // 2
    img = img.crop((0, top, PHOTO_WIDTH, top + PHOTO_HEIGHT))
    return rgb_to_yuv420(np.asarray(img))


def write_yuv(path, planes):
    with open(path, "wb") as f:
        for p in planes:
            f.write(p.tobytes())


def main():
    if len(sys.argv) != 2:
        sys.exit("Usage: pictures.py OUT_FOLDER")
    out = sys.argv[1]
    for split, names in (("train", TRAIN_PHOTOS), ("heldout", HELDOUT_PHOTOS)):
        os.makedirs(os.path.join(out, split), exist_ok=True)
        listed = []
        for name in names:
            write_yuv(os.path.join(out, split, name + ".yuv"), photo_picture(name))
            listed.append(f"{name}.yuv {PHOTO_WIDTH} {PHOTO_HEIGHT}")
        if split == "train":
            if not os.path.exists(TREE_CLIP):
                sys.exit(f"Missing clip \"{TREE_CLIP}\"")
            frame = TREE_WIDTH * TREE_HEIGHT * 3 // 2
            data = open(TREE_CLIP, "rb").read()
            if len(data) != frame * TREE_FRAMES:
                sys.exit(f"\"{TREE_CLIP}\" does not hold {TREE_FRAMES} frames of {TREE_WIDTH}x{TREE_HEIGHT}")
            for i in range(0, TREE_FRAMES, TREE_STEP):
                name = f"tree_{i:02d}.yuv"
                open(os.path.join(out, split, name), "wb").write(data[i * frame:(i + 1) * frame])
                listed.append(f"{name} {TREE_WIDTH} {TREE_HEIGHT}")
        with open(os.path.join(out, split, "list.txt"), "w") as f:
            f.write("\n".join(listed) + "\n")
    print(f"Pictures written to {out}")


if __name__ == "__main__":
    main()
