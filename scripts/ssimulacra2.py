"""SSIMULACRA 2.1 in numpy: a perceptual distance between a picture and a distorted copy.

Written from the metric's published description (Jon Sneyers, Cloudinary, 2022, updated April
2023: the README of github.com/cloudinary/ssimulacra2) with the published constants (below).
The score runs from 100 (identical) down; the README ties 90 to "visually lossless", 70 to
"high quality" (libjpeg-turbo 4:2:0 quality 70), 50 to "medium" (quality 35) and 30 to "low"
(quality 20).

The steps, for sRGB pictures of the same size (8-bit or float in 0..1):
  1. sRGB -> linear light.
  2. Six scales, 1:1 to 1:32; each next scale is a 2 x 2 box average in linear light
     (stopping early when a side falls under 8 pixels).
  3. At each scale: linear RGB -> XYB (an opsin-absorbance mix, cube root), then shifted and
     scaled so that every channel lies in about 0..1 (B is carried as B - Y).
  4. Gaussian blur (sigma 1.5) gives the local means, variances and covariance of both
     pictures; from them, per channel,
       - an SSIM error map 1 - SSIM', where SSIM' drops the usual luminance denominator
         (the values are already perceptually spaced, so dark errors should not weigh more);
       - an edge map d = (1 + |dist - blur(dist)|) / (1 + |orig - blur(orig)|) - 1, split
         into "artifact" (d > 0: edges the original lacks: ringing, blocking, banding) and
         "detail lost" (d < 0: blurring, smoothing).
  5. Each of the 3 maps x 3 channels x 6 scales is pooled with the 1-norm (mean) and the
     4-norm: 108 numbers, weighted and summed, then mapped to the score by a cubic and a power.

The reference program blurs with a recursive filter (Charalampidis' truncated-cosine
Gaussian) that treats the outside of the picture as zero; its response is exactly a 9-tap
kernel, which this one applies directly with the same zero border. The reference computes in
single precision; scores agree with its published ones within a few tenths
(scripts/ssimulacra2_check states the references and tolerances).

Usage as a program: ssimulacra2.py ORIGINAL DISTORTED (binary PPM, P6, 8 bit, or 24-bit BMP).
"""

import sys

import numpy as np

# --- Published constants -------------------------------------------------------------------

# XYB: the opsin absorbance matrix and bias of JPEG XL's XYB colour space (libjxl,
# lib/jxl/cms/opsin_params.h: kM00..kM22, kOpsinAbsorbanceBias = kB0 for all three).
OPSIN_MATRIX = np.array([
    [0.30, 0.622, 0.078],
    [0.23, 0.692, 0.078],
    [0.24342268924547819, 0.20476744424496821, 1.0 - 0.24342268924547819 - 0.20476744424496821],
])
OPSIN_BIAS = 0.0037930732552754493

# SSIMULACRA 2.1's rescaling of XYB into 0..1 (X * 14 + 0.42, Y + 0.01, B - Y + 0.55) and the
# SSIM stabiliser (C2 = 0.0009); the SSIM' formula has no C1.
X_SCALE, X_OFFSET, Y_OFFSET, B_OFFSET = 14.0, 0.42, 0.01, 0.55
SSIM_C2 = 0.0009

NUM_SCALES = 6
BLUR_SIGMA = 1.5

# The 108 weights of SSIMULACRA 2.1, in the order channel (X, Y, B) -> scale (1:1 .. 1:32) ->
# norm (1-norm, 4-norm) -> map (SSIM error, artifact, detail lost). Published with the metric
# (libjxl tools/ssimulacra2.cc since April 2023; the same table is in the Rust port
# "ssimulacra2" on crates.io, whose tests give reference scores).
WEIGHTS = np.array([
    0.0, 0.0007376606707406586, 0.0,
    0.0, 0.0007793481682867309, 0.0,
    0.0, 0.0004371155730107379, 0.0,
    1.1041726426657346, 0.00066284834129271, 0.00015231632783718752,
    0.0, 0.0016406437456599754, 0.0,
    1.8422455520539298, 11.441172603757666, 0.0,
    0.0007989109436015163, 0.000176816438078653, 0.0,
    1.8787594979546387, 10.94906990605142, 0.0,
    0.0007289346991508072, 0.9677937080626833, 0.0,
    0.00014003424285435884, 0.9981766977854967, 0.00031949755934435053,
    0.0004550992113792063, 0.0, 0.0,
    0.0013648766163243398, 0.0, 0.0,
    0.0, 0.0, 0.0,
    7.466890328078848, 0.0, 17.445833984131262,
    0.0006235601634041466, 0.0, 0.0,
    6.683678146179332, 0.00037724407979611296, 1.027889937768264,
    225.20515300849274, 0.0, 0.0,
    19.213238186143016, 0.0011401524586618361, 0.001237755635509985,
    176.39317598450694, 0.0, 0.0,
    24.43300999870476, 0.28520802612117757, 0.0004485436923833408,
    0.0, 0.0, 0.0,
    34.77906344483772, 44.835625328877896, 0.0,
    0.0, 0.0, 0.0,
    0.0, 0.0, 0.0,
    0.0, 0.0008680556573291698, 0.0,
    0.0, 0.0, 0.0,
    0.0, 0.0005313191874358747, 0.0,
    0.00016533814161379112, 0.0, 0.0,
    0.0, 0.0, 0.0,
    0.0004179171803251336, 0.0017290828234722833, 0.0,
    0.0020827005846636437, 0.0, 0.0,
    8.826982764996862, 23.19243343998926, 0.0,
    95.1080498811086, 0.9863978034400682, 0.9834382792465353,
    0.0012286405048278493, 171.2667255897307, 0.9807858872435379,
    0.0, 0.0, 0.0,
    0.0005130064588990679, 0.0, 0.00010854057858411537,
])
assert WEIGHTS.size == 108

# The final mapping of the weighted sum s: s' = a*s + b*s^2 + c*s^3 (after scaling s by
# SCALE), score = 100 - 10 * s'^POWER (100 when s' <= 0).
FINAL_SCALE = 0.9562382616834844
FINAL_CUBIC = (2.326765642916932, -0.020884521182843837, 6.248496625763138e-05)
FINAL_POWER = 0.6276336467831387

# --- Colour ----------------------------------------------------------------------------------


def srgb_to_linear(values):
    """sRGB-encoded values in 0..1 -> linear light (the IEC 61966-2-1 curve)."""
    values = np.asarray(values, dtype=np.float64)
    return np.where(values <= 0.04045, values / 12.92, ((values + 0.055) / 1.055) ** 2.4)


def linear_to_positive_xyb(rgb):
    """Linear RGB (H x W x 3) -> the three 0..1 planes the metric compares (3 x H x W)."""
    mixed = rgb @ OPSIN_MATRIX.T + OPSIN_BIAS
    cone = np.cbrt(np.maximum(mixed, 0.0)) - np.cbrt(OPSIN_BIAS)
    x = 0.5 * (cone[..., 0] - cone[..., 1])
    y = 0.5 * (cone[..., 0] + cone[..., 1])
    b = cone[..., 2]
    return np.stack([x * X_SCALE + X_OFFSET, y + Y_OFFSET, (b - y) + B_OFFSET])


def halve(rgb):
    """2 x 2 box average; an odd last row or column averages the pixels it has."""
    height, width = rgb.shape[:2]
    if height % 2:
        rgb = np.concatenate([rgb, rgb[-1:]], axis=0)
    if width % 2:
        rgb = np.concatenate([rgb, rgb[:, -1:]], axis=1)
    return 0.25 * (rgb[0::2, 0::2] + rgb[1::2, 0::2] + rgb[0::2, 1::2] + rgb[1::2, 1::2])


# --- Blur ------------------------------------------------------------------------------------


def gaussian_taps(sigma):
    """A sampled Gaussian, normalised, of radius round(3.2795 sigma + 0.2546) (11 taps for
    sigma 1.5: the window of the classic SSIM)."""
    radius = int(round(3.2795 * sigma + 0.2546))
    offsets = np.arange(-radius, radius + 1)
    taps = np.exp(-0.5 * (offsets / sigma) ** 2)
    return taps / taps.sum()


def recursive_gaussian_taps(sigma):
    """The kernel of the reference's blur: Charalampidis' recursive Gaussian from truncated
    cosines ("Recursive Implementation of the Gaussian Filter Using Truncated Cosine
    Functions", IEEE Trans. Signal Processing 64(14), 2016; equation numbers below are the
    paper's). Three second-order resonators at the frequencies (2k + 1) pi / 2N are fed the
    sum of the samples N + 1 before and N - 1 after the output; their responses cancel beyond
    N - 1 samples, so the filter is exactly a (2N - 1)-tap kernel, which this computes by
    running the recursion on an impulse."""
    radius = round(3.2795 * sigma + 0.2546)                      # (57): N
    omega = np.array([1.0, 3.0, 5.0]) * np.pi / (2.0 * radius)   # Table I
    p = np.array([1.0, -1.0, 1.0]) / np.tan(0.5 * omega)         # (37)
    r = np.array([1.0, -1.0, 1.0]) * p * p / np.sin(omega)       # (44)
    rho = np.exp(-0.5 * sigma * sigma * omega * omega) / radius  # (50)
    d13 = p[0] * r[1] - r[0] * p[1]                              # (52)
    zeta15 = (p[1] * r[2] - r[1] * p[2]) / d13
    zeta35 = (p[2] * r[0] - r[2] * p[0]) / d13
    matrix = np.array([p, r, [zeta15, zeta35, 1.0]])             # (56)
    gamma = np.array([1.0, radius * radius - sigma * sigma,      # (55)
                      zeta15 * rho[0] + zeta35 * rho[1] + rho[2]])
    beta = np.linalg.solve(matrix, gamma)                        # (53)
    feed = -beta * np.cos(omega * (radius + 1.0))                # (33)
    feedback = -2.0 * np.cos(omega)

    length = 4 * radius + 1
    impulse = np.zeros(length)
    impulse[2 * radius] = 1.0
    out = np.zeros(length)
    previous, before = np.zeros(3), np.zeros(3)
    for n in range(length):
        left = impulse[n - radius - 1] if n - radius - 1 >= 0 else 0.0
        right = impulse[n + radius - 1] if n + radius - 1 < length else 0.0
        current = feed * (left + right) - feedback * previous - before
        before, previous = previous, current
        out[n] = current.sum()
    # out[n] is the response at n to an impulse at 2N: a symmetric kernel of 2N - 1 taps.
    return out[radius + 1:3 * radius]


BLUR_TAPS = recursive_gaussian_taps(BLUR_SIGMA).astype(np.float32)


def _blur_numpy(planes, taps):
    radius = len(taps) // 2
    height, width = planes.shape[-2:]
    padded = np.pad(planes, ((0, 0), (0, 0), (radius, radius)))
    rows = sum(tap * padded[:, :, k:k + width] for k, tap in enumerate(taps))
    padded = np.pad(rows, ((0, 0), (radius, radius), (0, 0)))
    return sum(tap * padded[:, k:k + height, :] for k, tap in enumerate(taps))


def _blur_scipy(planes, taps):
    rows = correlate1d(planes, taps, axis=-1, mode='constant', cval=0.0)
    return correlate1d(rows, taps, axis=-2, mode='constant', cval=0.0)


try:  # SciPy's C filter when Debian's python3-scipy is there: the same sums, about 10x faster
    from scipy.ndimage import correlate1d
    _blur = _blur_scipy
except ImportError:
    _blur = _blur_numpy


def blur(planes, taps=BLUR_TAPS):
    """Separable Gaussian over the last two axes of 3 x H x W; outside the picture is zero."""
    return _blur(planes, taps)


# --- Error maps ------------------------------------------------------------------------------


def pooled(error):
    """1-norm and 4-norm of each channel's error map (error: 3 x H x W, non-negative)."""
    flat = error.reshape(3, -1).astype(np.float64)
    return flat.mean(axis=1), np.sqrt(np.sqrt((flat ** 4).mean(axis=1)))


def original_side(orig):
    """What a scale needs of the original alone: its planes, local means and variances."""
    mu1 = blur(orig)
    return orig, mu1, blur(orig * orig) - mu1 * mu1


def scale_norms(original, dist):
    """The 18 norms of one scale, as an array [channel, norm, map]."""
    orig, mu1, sigma11 = original
    mu2 = blur(dist)
    sigma22 = blur(dist * dist) - mu2 * mu2
    sigma12 = blur(orig * dist) - mu1 * mu2
    ssim = (1.0 - (mu1 - mu2) ** 2) * (2.0 * sigma12 + SSIM_C2) / (sigma11 + sigma22 + SSIM_C2)
    ssim_error = np.maximum(1.0 - ssim, 0.0)

    edge = (1.0 + np.abs(dist - mu2)) / (1.0 + np.abs(orig - mu1)) - 1.0
    artifact = np.maximum(edge, 0.0)
    detail_lost = np.maximum(-edge, 0.0)

    norms = np.zeros((3, 2, 3))
    for m, error in enumerate((ssim_error, artifact, detail_lost)):
        norms[:, 0, m], norms[:, 1, m] = pooled(error)
    return norms


def score_from_norms(per_scale):
    """The weighted sum of all norms mapped to the score. The weights are taken in order over
    the scales there are: a picture too small for six scales uses the first weights of the
    table for each channel's last scales too, as the reference does."""
    terms = np.concatenate([np.abs(np.stack([norms[c] for norms in per_scale])).reshape(-1)
                            for c in range(3)])
    total = float(np.dot(WEIGHTS[:terms.size], terms)) * FINAL_SCALE
    a, b, c = FINAL_CUBIC
    total = a * total + b * total ** 2 + c * total ** 3
    if total <= 0.0:
        return 100.0
    return 100.0 - 10.0 * total ** FINAL_POWER


class Original:
    """The original's side of the metric, computed once to score many distorted copies."""

    def __init__(self, picture):
        picture = np.asarray(picture)
        if picture.ndim != 3 or picture.shape[2] != 3:
            raise ValueError('the picture must be RGB, not of shape %s' % (picture.shape,))
        if min(picture.shape[:2]) < 8:
            raise ValueError('the pictures must be at least 8 x 8 pixels')
        self.shape = picture.shape
        self.scales = []
        linear = _linear(picture)
        for scale in range(NUM_SCALES):
            # The reference decides on a next scale by the size before halving, so a side of
            # 8 to 15 pixels still gives one more, smaller scale.
            if min(linear.shape[:2]) < 8:
                break
            if scale:
                linear = halve(linear)
            self.scales.append(original_side(_xyb32(linear)))

    def score(self, distorted):
        distorted = np.asarray(distorted)
        if distorted.shape != self.shape:
            raise ValueError('the pictures must be the same size: %s and %s'
                             % (self.shape, distorted.shape))
        linear = _linear(distorted)
        per_scale = []
        for scale, original in enumerate(self.scales):
            if scale:
                linear = halve(linear)
            per_scale.append(scale_norms(original, _xyb32(linear)))
        return score_from_norms(per_scale)


def ssimulacra2(original, distorted):
    """Score of DISTORTED against ORIGINAL: H x W x 3 sRGB arrays (uint8, or floats in 0..1)."""
    return Original(original).score(distorted)


def _xyb32(linear):
    # Single precision from here on, like the reference: half the memory traffic of the blurs.
    return linear_to_positive_xyb(linear).astype(np.float32)


_LINEAR_OF_BYTE = srgb_to_linear(np.arange(256) / 255.0)


def _linear(picture):
    if picture.dtype == np.uint8:
        return _LINEAR_OF_BYTE[picture]
    return srgb_to_linear(picture)


# --- Files -----------------------------------------------------------------------------------


def read_picture(path):
    """An 8-bit binary PPM (P6) or a 24-bit uncompressed BMP as an H x W x 3 uint8 array."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:2] == b'P6':
        return _read_ppm(data, path)
    if data[:2] == b'BM':
        return _read_bmp(data, path)
    raise ValueError('%s: not a binary PPM (P6) or BMP' % path)


def _read_ppm(data, path):
    fields, at = [], 2
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[at:end]))
        at = end
    width, height, maxval = fields
    if maxval != 255:
        raise ValueError('%s: only 8-bit PPM is read' % path)
    at += 1  # the single whitespace after the header
    return np.frombuffer(data, np.uint8, width * height * 3, at).reshape(height, width, 3)


def _read_bmp(data, path):
    offset = int.from_bytes(data[10:14], 'little')
    width = int.from_bytes(data[18:22], 'little', signed=True)
    height = int.from_bytes(data[22:26], 'little', signed=True)
    bits = int.from_bytes(data[28:30], 'little')
    compression = int.from_bytes(data[30:34], 'little')
    if bits != 24 or compression != 0:
        raise ValueError('%s: only 24-bit uncompressed BMP is read' % path)
    stride = (width * 3 + 3) // 4 * 4
    rows = np.frombuffer(data, np.uint8, stride * abs(height), offset).reshape(abs(height), stride)
    pixels = rows[:, :width * 3].reshape(abs(height), width, 3)[:, :, ::-1]
    return np.ascontiguousarray(pixels[::-1] if height > 0 else pixels)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write('usage: ssimulacra2.py ORIGINAL DISTORTED  (PPM P6 or 24-bit BMP)\n')
        return 2
    print('%.8f' % ssimulacra2(read_picture(argv[1]), read_picture(argv[2])))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
