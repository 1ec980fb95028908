"""The networks of the CNN tools in PyTorch, and their export to the project's network
description format (tools/VexModelGen/NetSpecReader.h), from which VexModelGenerator
writes the prototxt and caffemodel files.

Every network reads samples / 1023 (the codec's fixed scaling). 8-bit video therefore
arrives in [0, 0.25]: the networks multiply by SCALE inside, and the export folds that
factor into the first and last convolutions, so the Caffe files take the codec's scaling
as it is. Layers: Convolution, ReLU, Deconvolution, Eltwise, Power (all run by both
back ends of TComConvNet).
"""
import torch
import torch.nn as nn
import torch.nn.functional as F

SCALE = 4.0
# The codec truncates the loop filter's output x 1023: half a sample makes that rounding.
HALF_SAMPLE = 0.5 / 1023.0


def conv_stack(channels, layers, first_stride=1):
    """layers 3x3 convolutions 1 -> channels -> ... -> channels with ReLU after each."""
    mods = []
    for i in range(layers):
        mods.append(nn.Conv2d(1 if i == 0 else channels, channels, 3, stride=first_stride if i == 0 else 1,
                              padding=1))
        mods.append(nn.ReLU(inplace=True))
    return nn.Sequential(*mods)


LINEAR_TAPS = 5


class LoopFilterNet(nn.Module):
    """Global residual: out = x + linear(x) + body(x); the codec takes out (as sample /
    1023). The linear 5x5 path starts as the least-squares (Wiener) filter of the training
    data, so that training starts from its gain: from zero, gradient descent finds the
    small correction a loop filter makes far too slowly for a CPU budget."""

    def __init__(self, channels=16, layers=6):
        super().__init__()
        self.linear = nn.Conv2d(1, 1, LINEAR_TAPS, padding=LINEAR_TAPS // 2)
        nn.init.zeros_(self.linear.weight)
        nn.init.zeros_(self.linear.bias)
        self.body = conv_stack(channels, layers - 1)
        self.last = nn.Conv2d(channels, 1, 3, padding=1)
        nn.init.zeros_(self.last.weight)
        nn.init.zeros_(self.last.bias)

    def forward(self, x):
        return x + self.linear(x) + self.last(self.body(x * SCALE)) / SCALE


def bilinear_kernel():
    taps = torch.tensor([0.25, 0.75, 0.75, 0.25])
    return (taps[:, None] * taps[None, :]).reshape(1, 1, 4, 4)


def bilinear_up(x):
    """The stand-in up-sampler's fixed path: 2x bilinear, edges renormalised."""
    k = bilinear_kernel().to(x)
    up = F.conv_transpose2d(x, k, stride=2, padding=1)
    ones = F.conv_transpose2d(torch.ones_like(x), k, stride=2, padding=1)
    return up / ones


UP_LINEAR_TAPS = 6


class UpsamplerNet(nn.Module):
    """2x up-sampling: the bilinear path, a linear 6x6 transposed convolution (stride 2,
    started as the least-squares correction of the bilinear path) and a learned residual
    from low-resolution features through one 4x4 transposed convolution. Returns sample /
    1023 (the codec's blob "conv18" is this minus 0.5)."""

    def __init__(self, channels=16, layers=5):
        super().__init__()
        self.linear = nn.ConvTranspose2d(1, 1, UP_LINEAR_TAPS, stride=2, padding=UP_LINEAR_TAPS // 2 - 1)
        nn.init.zeros_(self.linear.weight)
        nn.init.zeros_(self.linear.bias)
        self.body = conv_stack(channels, layers)
        self.up = nn.ConvTranspose2d(channels, 1, 4, stride=2, padding=1)
        nn.init.zeros_(self.up.weight)
        nn.init.zeros_(self.up.bias)

    def forward(self, x):
        return bilinear_up(x) + self.linear(x) + self.up(self.body(x * SCALE)) / SCALE


class DownscalerNet(nn.Module):
    """2:1 down-scaling: the 2x2 mean plus a learned residual (one stride-2 convolution,
    then convolutions at half resolution)."""

    def __init__(self, channels=16, layers=4):
        super().__init__()
        self.body = conv_stack(channels, layers, first_stride=2)
        self.last = nn.Conv2d(channels, 1, 3, padding=1)
        nn.init.zeros_(self.last.weight)
        nn.init.zeros_(self.last.bias)

    def forward(self, x):
        return F.avg_pool2d(x, 2) + self.last(self.body(x * SCALE)) / SCALE


# ---- export ------------------------------------------------------------------------

def _floats(t):
    return " ".join("%.9g" % v for v in t.detach().double().flatten().tolist())


class SpecWriter:
    def __init__(self, name, input_shape=(1, 1, 64, 64)):
        self.lines = ["vexnet 1", f"name {name}", "input data " + " ".join(str(d) for d in input_shape)]

    def layer(self, name, type_, bottoms, tops, params=None, blobs=()):
        self.lines.append(f"layer {name} {type_}")
        self.lines += [f"bottom {b}" for b in bottoms] + [f"top {t}" for t in tops]
        if params:
            self.lines.append("params " + params)
        for b in blobs:
            self.lines.append(f"blob {b.dim()} " + " ".join(str(d) for d in b.shape))
            self.lines.append(_floats(b))

    def conv(self, name, bottom, top, weight, bias, stride=1, pad=1, deconv=False):
        k = weight.shape[2]
        n_out = weight.shape[1] if deconv else weight.shape[0]
        self.layer(name, "Deconvolution" if deconv else "Convolution", [bottom], [top],
                   f"convolution_param {{ num_output: {n_out} kernel_size: {k} stride: {stride} pad: {pad} }}",
                   [weight, bias])

    def relu(self, blob):
        self.layer(blob + "_relu", "ReLU", [blob], [blob])

    def text(self):
        return "\n".join(self.lines) + "\n"


def _stack(w, prefix, bottom, body, first_stride=1, first_scale=SCALE):
    """Writes conv_stack layers; the first convolution takes the input scaling."""
    convs = [m for m in body if isinstance(m, nn.Conv2d)]
    for i, c in enumerate(convs):
        name = f"{prefix}{i + 1}"
        weight = c.weight * (first_scale if i == 0 else 1.0)
        w.conv(name, bottom, name, weight, c.bias, stride=first_stride if i == 0 else 1)
        w.relu(name)
        bottom = name
    return bottom


def export_loop_filter(net):
    w = SpecWriter("vex_cnn_loop_filter")
    top = _stack(w, "conv", "data", net.body)
    w.conv("resid", top, "resid", net.last.weight / SCALE, net.last.bias / SCALE + HALF_SAMPLE)
    w.conv("linear", "data", "linear", net.linear.weight, net.linear.bias, pad=LINEAR_TAPS // 2)
    w.layer("res", "Eltwise", ["data", "linear", "resid"], ["res"], "eltwise_param { operation: SUM }")
    return w.text()


def export_upsampler(net):
    w = SpecWriter("vex_barc_upsampler", (1, 1, 64, 64))
    k = bilinear_kernel()
    w.layer("ones", "Power", ["data"], ["ones"], "power_param { power: 1 scale: 0 shift: 1 }")
    deconv = "convolution_param { num_output: 1 kernel_size: 4 stride: 2 pad: 1 bias_term: false }"
    w.layer("up_data", "Deconvolution", ["data"], ["up_data"], deconv, [k])
    w.layer("up_ones", "Deconvolution", ["ones"], ["up_ones"], deconv, [k])
    w.layer("inv_ones", "Power", ["up_ones"], ["inv_ones"], "power_param { power: -1 scale: 1 shift: 0 }")
    w.layer("up_norm", "Eltwise", ["up_data", "inv_ones"], ["up_norm"], "eltwise_param { operation: PROD }")
    top = _stack(w, "feat", "data", net.body)
    w.conv("up_resid", top, "up_resid", net.up.weight / SCALE, net.up.bias / SCALE, stride=2, pad=1, deconv=True)
    w.conv("up_linear", "data", "up_linear", net.linear.weight, net.linear.bias, stride=2,
           pad=UP_LINEAR_TAPS // 2 - 1, deconv=True)
    w.layer("up_sum", "Eltwise", ["up_norm", "up_linear", "up_resid"], ["up_sum"],
            "eltwise_param { operation: SUM }")
    w.conv("conv18", "up_sum", "conv18", torch.ones(1, 1, 1, 1), torch.tensor([-0.5]), pad=0)
    return w.text()


def export_downscaler(net):
    w = SpecWriter("vex_barc_downscaler", (1, 1, 128, 128))
    w.conv("ds_global", "data", "ds_global", torch.full((1, 1, 2, 2), 0.25), torch.zeros(1), stride=2, pad=0)
    top = _stack(w, "ds_conv", "data", net.body, first_stride=2)
    w.conv("ds_conv10_global", top, "ds_conv10_global", net.last.weight / SCALE, net.last.bias / SCALE)
    w.layer("sum_ds_global", "Eltwise", ["ds_conv10_global", "ds_global"], ["ds_conv10_global"],
            "eltwise_param { operation: SUM }")
    return w.text()
