#!/usr/bin/python3
"""Trains the networks of the CNN tools on CPU, seeded, and exports them.

    train.py lf     --data build/train/lf --pictures build/train/pictures --qp 34 --iters N
                    [--init CKPT] --out CKPT
        CNN loop filter of one QP class: input the deblocked reconstruction that
        tools/train/encode.py made at that QP, target the original; luma and chroma planes.
    train.py barc-joint --pictures build/train/pictures --iters N --out CKPT
        down-scaler and up-sampler together on uncoded pictures (x -> down -> rounded -> up
        should give x back); keeps the down-scaler.
    train.py barc-half --pictures ... --down CKPT --out FOLDER
        writes the down-scaled training pictures (what the codec's down-scaler gives) as
        4:0:0 YUV files for tools/train/encode.py, with a list.txt.
    train.py barc-up --data build/train/barc --pictures ... --qp 32 --iters N [--init CKPT]
                    --out CKPT
        up-sampler of one QP class: input the coded half-resolution picture, target the
        original.
    train.py export KIND CKPT DESCRIPTION [--check CHECKFILE]
        KIND lf | up | down: writes the network description for VexModelGenerator --net and
        optionally the check file (fixed input patch and PyTorch's output) of
        tests/TLibCommon/TrainedNetworksTest.cpp.

Every run appends its command, seed, data, iterations and final loss to the manifest
(--manifest, default CaffeModel/MANIFEST.md is written by tools/train/train_all.sh).
"""
import argparse
import json
import os
import random
import sys
import time

import numpy as np
import torch
import torch.nn.functional as F

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nets  # noqa: E402



ARGS = argparse.Namespace()


def seed_all(seed):
    random.seed(seed)
    np.random.seed(seed)
    torch.manual_seed(seed)


def read_list(folder):
    return [(n, int(w), int(h)) for n, w, h in (line.split() for line in open(os.path.join(folder, "list.txt"))
                                                if line.strip())]


def read_yuv420(path, w, h, chroma=True):
    data = np.fromfile(path, dtype=np.uint8)
    y = data[:w * h].reshape(h, w)
    if not chroma:
        return [y]
    cw, ch = w // 2, h // 2
    u = data[w * h:w * h + cw * ch].reshape(ch, cw)
    v = data[w * h + cw * ch:w * h + 2 * cw * ch].reshape(ch, cw)
    return [y, u, v]


def to_tensor(plane):
    return torch.from_numpy(plane.astype(np.float32) / 1023.0)[None, None]


def lf_pairs(data, pictures, qp):
    """(input, target) planes of every training picture at the QP: Y, U and V."""
    pairs = []
    train = os.path.join(pictures, "train")
    for name, w, h in read_list(train):
        rec = os.path.join(data, f"qp{qp}", name)
        if not os.path.exists(rec):
            sys.exit(f"Missing reconstruction \"{rec}\": run tools/train/encode.py first")
        for a, b in zip(read_yuv420(rec, w, h), read_yuv420(os.path.join(train, name), w, h)):
            pairs.append((to_tensor(a), to_tensor(b)))
    return pairs


def sample_batch(pairs, patch, batch, scale=1):
    """Random aligned crops (input patch x patch, target scale times larger), random flips."""
    xs, ys = [], []
    for _ in range(batch):
        a, b = random.choice(pairs)
        h, w = a.shape[2], a.shape[3]
        p = min(patch, h, w) // 2 * 2
        y0 = random.randrange(0, h - p + 1) // 2 * 2
        x0 = random.randrange(0, w - p + 1) // 2 * 2
        xa = a[:, :, y0:y0 + p, x0:x0 + p]
        xb = b[:, :, y0 * scale:(y0 + p) * scale, x0 * scale:(x0 + p) * scale]
        if p != patch:
            continue
        if random.random() < 0.5:
            xa, xb = xa.flip(3), xb.flip(3)
        if random.random() < 0.5:
            xa, xb = xa.flip(2), xb.flip(2)
        xs.append(xa)
        ys.append(xb)
    return torch.cat(xs), torch.cat(ys)


def psnr8(mse):
    """PSNR in dB of an MSE of samples / 1023 on 8-bit pictures."""
    return 10 * np.log10(255.0 ** 2 / max(mse * 1023.0 ** 2, 1e-12))


def sample_mse(out, target):
    """The training loss: MSE in samples. In units of samples / 1023 the gradients would be
    so small (about 1e-9) that Adam's epsilon swallows them and nothing is learnt."""
    return F.mse_loss(out * 1023.0, target * 1023.0)


def train_loop(model, params, step_loss, iters, lr, log_every=200):
    opt = torch.optim.Adam(params, lr=lr)
    sched = torch.optim.lr_scheduler.CosineAnnealingLR(opt, iters)
    running = None
    for it in range(1, iters + 1):
        loss = step_loss()
        opt.zero_grad()
        loss.backward()
        opt.step()
        sched.step()
        running = loss.item() if running is None else 0.98 * running + 0.02 * loss.item()
        if it % log_every == 0 or it == iters:
            print(f"iter {it:6d} loss {running:.4f} ({psnr8(running / 1023.0 ** 2):.2f} dB)", flush=True)
    return running


def whole_picture_gain(model, pairs):
    """Mean over the planes of the PSNR of the network output minus that of its input."""
    gains = []
    with torch.no_grad():
        for a, b in pairs:
            out = model(a)
            gains.append(psnr8(F.mse_loss(out, b).item()) - psnr8(F.mse_loss(a, b).item()))
    return float(np.mean(gains))


def manifest(args, record):
    if not args.manifest:
        return
    record = dict(record, command="tools/train/train.py " + " ".join(sys.argv[1:]), seed=args.seed, finished=time.time(),
                  torch=torch.__version__, threads=torch.get_num_threads())
    with open(args.manifest, "a") as f:
        f.write(json.dumps(record) + "\n")


def save(model, path, extra):
    torch.save({"state": model.state_dict(), **extra}, path)


def load_into(model, path):
    model.load_state_dict(torch.load(path)["state"])


def wiener_init(linear, pairs):
    """Sets the linear path to the least-squares filter from input to target - input over
    every plane (taps and bias), in float64."""
    k = linear.kernel_size[0]
    xs, ys = [], []
    for a, b in pairs:
        cols = F.unfold(a.double(), k, padding=k // 2)[0].T  # samples x taps
        xs.append(torch.cat([cols, torch.ones(cols.shape[0], 1, dtype=torch.float64)], 1))
        ys.append((b - a).double().flatten())
    x, y = torch.cat(xs), torch.cat(ys)
    coef = torch.linalg.solve(x.T @ x, x.T @ y)
    with torch.no_grad():
        linear.weight.copy_(coef[:-1].reshape(1, 1, k, k).float())
        linear.bias.copy_(coef[-1:].float())


def cmd_lf(args):
    pairs = lf_pairs(args.data, args.pictures, args.qp)
    model = nets.LoopFilterNet()
    if args.init:
        load_into(model, args.init)
    else:
        wiener_init(model.linear, pairs)
    before = lf_gains(model, pairs)
    print(f"QP {args.qp}: starting gain luma {before[0]:.3f} dB, chroma {before[1]:.3f} dB", flush=True)
    t0 = time.time()
    loss = train_loop(model, model.parameters(), lambda: _lf_step(model, pairs), args.iters, args.lr)
    gain = lf_gains(model, pairs)
    save(model, args.out, {"kind": "lf", "qp": args.qp})
    print(f"QP {args.qp}: training-picture gain luma {before[0]:.3f} -> {gain[0]:.3f} dB, chroma {before[1]:.3f} -> "
          f"{gain[1]:.3f} dB in {time.time() - t0:.0f} s")
    manifest(args, {"network": f"loop filter QP{args.qp}", "data": f"{args.data}/qp{args.qp} + "
                    f"{args.pictures}/train/list.txt", "iterations": args.iters, "batch": args.batch, "patch": args.patch,
                    "lr": args.lr, "init": args.init or "", "final_loss": loss,
                    "gain_db_training_pictures": gain[0], "gain_db_training_pictures_chroma": gain[1],
                    "gain_db_least_squares_start": before[0], "seconds": round(time.time() - t0)})


def _lf_step(model, pairs):
    x, y = sample_batch(pairs, ARGS.patch, ARGS.batch)
    return sample_mse(model(x), y)


def lf_gains(model, pairs):
    """Mean PSNR gains of the luma planes and of the chroma planes (pairs are Y, U, V)."""
    luma = [p for i, p in enumerate(pairs) if i % 3 == 0]
    chroma = [p for i, p in enumerate(pairs) if i % 3 != 0]
    return whole_picture_gain(model, luma), whole_picture_gain(model, chroma)


def photo_lumas(pictures, split="train"):
    folder = os.path.join(pictures, split)
    return [to_tensor(read_yuv420(os.path.join(folder, n), w, h, chroma=False)[0]) for n, w, h in read_list(folder)]


def round_ste(x):
    """Rounding to samples (x 1023) with a straight-through gradient."""
    return x + (torch.floor(x * 1023.0 + 0.5) / 1023.0 - x).detach()


def cmd_barc_joint(args):
    lumas = photo_lumas(args.pictures)
    pairs = [(l, l) for l in lumas]
    down, up = nets.DownscalerNet(), nets.UpsamplerNet()
    t0 = time.time()

    def step():
        x, _ = sample_batch(pairs, args.patch, args.batch)
        half = round_ste(down(x))
        # Coding noise of about a sample keeps the up-sampler from relying on exact values.
        half = half + torch.randn_like(half) * (args.noise / 1023.0)
        return sample_mse(up(half), x)

    loss = train_loop(None, list(down.parameters()) + list(up.parameters()), step, args.iters, args.lr)
    save(down, args.out, {"kind": "down"})
    save(up, args.out + ".up", {"kind": "up"})
    manifest(args, {"network": "barc down-scaler (trained with an up-sampler)", "data":
                    f"{args.pictures}/train/list.txt (luma)", "iterations": args.iters, "batch": args.batch,
                    "patch": args.patch, "lr": args.lr, "noise_samples": args.noise, "final_loss": loss,
                    "seconds": round(time.time() - t0)})


def cmd_barc_half(args):
    down = nets.DownscalerNet()
    load_into(down, args.down)
    train = os.path.join(args.pictures, "train")
    os.makedirs(args.out, exist_ok=True)
    listed = []
    with torch.no_grad():
        for name, w, h in read_list(train):
            y = to_tensor(read_yuv420(os.path.join(train, name), w, h, chroma=False)[0])
            half = torch.clamp(torch.floor(down(y) * 1023.0 + 0.5), 0, 255).to(torch.uint8)[0, 0].numpy()
            hh, hw = half.shape
            # 4:2:0 with mid-grey chroma: the encoder's intra configuration codes 4:2:0.
            grey = np.full((hh // 2, hw // 2), 128, np.uint8)
            with open(os.path.join(args.out, name), "wb") as f:
                f.write(half.tobytes() + grey.tobytes() + grey.tobytes())
            listed.append(f"{name} {hw} {hh}")
    open(os.path.join(args.out, "list.txt"), "w").write("\n".join(listed) + "\n")


def upsampler_linear_init(up, pairs):
    """Sets the up-sampler's linear path to the least-squares fit of target minus the rest
    of the network (taps and bias; normal equations accumulated per picture, float64)."""
    k = up.linear.kernel_size[0]
    pad = up.linear.padding[0]
    n = k * k + 1
    xtx = torch.zeros(n, n, dtype=torch.float64)
    xty = torch.zeros(n, dtype=torch.float64)
    basis = torch.eye(k * k).reshape(k * k, 1, k, k)
    with torch.no_grad():
        for a, b in pairs:
            rest = nets.bilinear_up(a) + up.up(up.body(a * nets.SCALE)) / nets.SCALE
            feats = torch.cat([F.conv_transpose2d(a, basis[i:i + 1], stride=2, padding=pad) for i in range(k * k)], 1)
            x = torch.cat([feats[0].reshape(k * k, -1).T.double(),
                           torch.ones(feats.shape[2] * feats.shape[3], 1, dtype=torch.float64)], 1)
            y = (b - rest).double().flatten()
            xtx += x.T @ x
            xty += x.T @ y
        coef = torch.linalg.solve(xtx, xty)
        up.linear.weight.copy_(coef[:-1].reshape(1, 1, k, k).float())
        up.linear.bias.copy_(coef[-1:].float())


def cmd_barc_up(args):
    train = os.path.join(args.pictures, "train")
    pairs = []
    for name, w, h in read_list(train):
        rec = os.path.join(args.data, f"qp{args.qp}", name)
        if not os.path.exists(rec):
            sys.exit(f"Missing reconstruction \"{rec}\": run tools/train/encode.py first")
        half = to_tensor(read_yuv420(rec, w // 2, h // 2, chroma=False)[0])
        pairs.append((half, to_tensor(read_yuv420(os.path.join(train, name), w, h, chroma=False)[0])))
    up = nets.UpsamplerNet()
    if args.init:
        # strict=False: the jointly trained up-sampler has no linear path; it starts at zero.
        up.load_state_dict(torch.load(args.init)["state"], strict=False)
    upsampler_linear_init(up, pairs)
    t0 = time.time()

    def step():
        x, y = sample_batch(pairs, args.patch // 2, args.batch, scale=2)
        return sample_mse(up(x), y)

    loss = train_loop(up, up.parameters(), step, args.iters, args.lr)
    with torch.no_grad():
        gain = np.mean([psnr8(F.mse_loss(up(a), b).item()) - psnr8(F.mse_loss(nets.bilinear_up(a), b).item())
                        for a, b in pairs])
    save(up, args.out, {"kind": "up", "qp": args.qp})
    print(f"QP {args.qp}: up-sampler gain over bilinear {gain:.3f} dB")
    manifest(args, {"network": f"barc up-sampler QP{args.qp}", "data": f"{args.data}/qp{args.qp} + "
                    f"{args.pictures}/train/list.txt (luma)", "iterations": args.iters, "batch": args.batch,
                    "patch": args.patch // 2, "lr": args.lr, "init": args.init or "", "final_loss": loss,
                    "gain_db_over_bilinear": float(gain), "seconds": round(time.time() - t0)})


# The fixed check patch: a ramp with a seeded texture, 8-bit values.
CHECK_W, CHECK_H = 40, 36


def check_patch():
    rng = np.random.RandomState(46)
    yy, xx = np.mgrid[0:CHECK_H, 0:CHECK_W]
    img = 40 + 3 * xx + 2 * yy + rng.randint(0, 60, size=(CHECK_H, CHECK_W))
    return np.clip(img, 0, 255).astype(np.int64)


def cmd_export(args):
    model = {"lf": nets.LoopFilterNet, "up": nets.UpsamplerNet, "down": nets.DownscalerNet}[args.kind]()
    load_into(model, args.ckpt)
    model.eval()
    text = {"lf": nets.export_loop_filter, "up": nets.export_upsampler, "down": nets.export_downscaler}[args.kind]
    open(args.spec, "w").write(text(model))
    if args.check:
        patch = check_patch()
        w, h = CHECK_W, CHECK_H
        if args.kind == "up":
            patch = patch[:h // 2, :w // 2]
        inp = torch.from_numpy(patch.astype(np.float32) / 1023.0)[None, None]
        with torch.no_grad():
            out = model(inp)
        if args.kind == "lf":
            out = out + nets.HALF_SAMPLE
        elif args.kind == "up":
            out = out - 0.5
        out = out[0, 0].numpy()
        with open(args.check, "w") as f:
            f.write(f"{patch.shape[1]} {patch.shape[0]} {out.shape[1]} {out.shape[0]}\n")
            f.write(" ".join(str(v) for v in patch.flatten()) + "\n")
            f.write(" ".join("%.9g" % v for v in out.flatten()) + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("command", choices=["lf", "barc-joint", "barc-half", "barc-up", "export"])
    ap.add_argument("kind", nargs="?")
    ap.add_argument("ckpt", nargs="?")
    ap.add_argument("spec", nargs="?")
    ap.add_argument("--data")
    ap.add_argument("--pictures")
    ap.add_argument("--qp", type=int)
    ap.add_argument("--iters", type=int, default=2000)
    ap.add_argument("--lr", type=float, default=1e-3)
    ap.add_argument("--noise", type=float, default=1.0)
    ap.add_argument("--init")
    ap.add_argument("--down")
    ap.add_argument("--out")
    ap.add_argument("--check")
    ap.add_argument("--seed", type=int, default=46)
    # One thread: on a shared machine OpenMP threads wait on each other far more than they
    # gain; train the classes in parallel processes instead.
    ap.add_argument("--threads", type=int, default=1)
    ap.add_argument("--patch", type=int, default=48, help="target patch side in samples")
    ap.add_argument("--batch", type=int, default=16)
    ap.add_argument("--manifest")
    args = ap.parse_args()
    ARGS.__dict__.update(vars(args))
    seed_all(args.seed)
    torch.set_num_threads(args.threads)
    {"lf": cmd_lf, "barc-joint": cmd_barc_joint, "barc-half": cmd_barc_half, "barc-up": cmd_barc_up,
     "export": cmd_export}[args.command](args)


if __name__ == "__main__":
    main()
