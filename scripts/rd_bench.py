"""Rate-distortion benchmark of qvx against libjpeg-turbo and mozjpeg (run by scripts/rd-bench).

Each encoder compresses each picture at a sweep of qualities; every result is decoded with
libjpeg-turbo's djpeg and measured against its source: bytes, SSIMULACRA 2 (scripts/
ssimulacra2.py), SSIMULACRA (ssimulacra_main), butteraugli's 3-norm (butteraugli_main),
SSIM and PSNR of the luma. Bjontegaard delta rates then say how many percent more (or, when
negative, fewer) bytes one encoder needs than another for the same score, per picture and on
average over the photos (the graphics are reported apart: they are not what the sweep tunes).
"""

import argparse
import concurrent.futures
import csv
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ssimulacra2  # noqa: E402  (beside this file)

PHOTOS = ['large-dandelions', 'large-dragonfly', 'medium-river', 'medium-fig', 'small-nuthatch']
GRAPHICS = ['gradient-umang', 'graphic-ui']
QUICK_PHOTOS = ['large-dandelions', 'medium-fig', 'small-nuthatch']

# IJG qualities of the sweep: 30..95 in six steps (each result costs seconds of metrics).
QUALITIES = [30, 45, 60, 75, 85, 95]
QUICK_QUALITIES = [30, 50, 75, 90]

# Pictures over this many pixels are measured on a centre crop (the metrics' cost grows with
# the area; a 1024 x 1024 crop keeps detail and texture).
CROP_ABOVE_PIXELS = 2_000_000

ENCODERS = ['qvx', 'qvx-efficient', 'libjpeg-turbo', 'mozjpeg']
COMPARISONS = [  # (test, anchor, title)
    ('qvx-efficient', 'qvx', 'efficient vs standard (qvx)'),
    ('mozjpeg', 'libjpeg-turbo', 'mozjpeg vs libjpeg-turbo'),
    ('qvx', 'libjpeg-turbo', 'standard (qvx) vs libjpeg-turbo'),
    ('qvx-efficient', 'mozjpeg', 'efficient (qvx) vs mozjpeg'),
]

# Each metric, and how it becomes a quality axis (higher = better, roughly evenly spaced) for
# the Bjontegaard integration: distances enter as -10 log10(d), SSIM as -10 log10(1 - SSIM).
METRICS = [
    ('ssimulacra2', 'SSIMULACRA2', lambda v: v),
    ('ssimulacra', 'SSIMULACRA', lambda v: -10.0 * math.log10(max(v, 1e-9))),
    ('butteraugli3', 'Butteraugli-3n', lambda v: -10.0 * math.log10(max(v, 1e-9))),
    ('ssim_y', 'SSIM-Y', lambda v: -10.0 * math.log10(max(1.0 - v, 1e-12))),
    ('psnr_y', 'PSNR-Y', lambda v: v),
]


def level_for_quality(quality):
    """qvx's level for an IJG quality: the IJG table scale S(Q), as levels count 40 for S = 100."""
    scale = 5000.0 / quality if quality < 50 else 200.0 - 2.0 * quality
    return max(1, min(100, int(round(40.0 * scale / 100.0))))


# --- Pictures --------------------------------------------------------------------------------


def centre_crop(picture, side):
    height, width = picture.shape[:2]
    if height * width <= CROP_ABOVE_PIXELS or side <= 0:
        return picture
    h, w = min(side, height), min(side, width)
    top, left = (height - h) // 2, (width - w) // 2
    return np.ascontiguousarray(picture[top:top + h, left:left + w])


def write_ppm(path, picture):
    height, width = picture.shape[:2]
    with open(path, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (width, height))
        f.write(np.ascontiguousarray(picture).tobytes())


def write_bmp(path, picture):
    height, width = picture.shape[:2]
    stride = (width * 3 + 3) // 4 * 4
    rows = np.zeros((height, stride), np.uint8)
    rows[:, :width * 3] = picture[::-1, :, ::-1].reshape(height, width * 3)
    header = b'BM' + (54 + rows.size).to_bytes(4, 'little') + bytes(4) + (54).to_bytes(4, 'little')
    info = ((40).to_bytes(4, 'little') + width.to_bytes(4, 'little') + height.to_bytes(4, 'little')
            + (1).to_bytes(2, 'little') + (24).to_bytes(2, 'little') + bytes(4)
            + rows.size.to_bytes(4, 'little') + (3780).to_bytes(4, 'little') * 2 + bytes(8))
    with open(path, 'wb') as f:
        f.write(header + info + rows.tobytes())


def prepare_sources(corpus, names, crop, work):
    """Writes each picture (cropped) as BMP (qvx), PPM (cjpeg, metrics) and raw RGB (sharp)."""
    sources = {}
    for name in names:
        picture = centre_crop(ssimulacra2.read_picture(os.path.join(corpus, name + '.bmp')), crop)
        base = os.path.join(work, name)
        write_bmp(base + '.bmp', picture)
        write_ppm(base + '.ppm', picture)
        with open(base + '.rgb', 'wb') as f:
            f.write(picture.tobytes())
        sources[name] = {'base': base, 'width': picture.shape[1], 'height': picture.shape[0],
                         'kind': 'photo' if name in PHOTOS else 'graphic'}
    return sources


# --- Encoders --------------------------------------------------------------------------------

MOZJPEG_SCRIPT = r"""
const sharp = require('sharp');
const fs = require('fs');
const jobs = JSON.parse(fs.readFileSync(0, 'utf8'));
(async () => {
  for (const job of jobs) {
    await sharp(fs.readFileSync(job.raw), {raw: {width: job.width, height: job.height, channels: 3}})
      .jpeg({quality: job.quality, mozjpeg: true, chromaSubsampling: '4:2:0'})
      .toFile(job.out);
  }
})().catch((e) => { console.error(e.message); process.exit(1); });
"""


def qvx_has_efficient(qvx):
    help_text = subprocess.run([qvx, 'compress', '--help'], capture_output=True, text=True).stdout
    return '--efficient' in help_text


def sharp_usable(node_modules):
    if not node_modules or not shutil.which('node'):
        return False
    probe = subprocess.run(['node', '-e', "require('sharp')"], capture_output=True,
                           env=dict(os.environ, NODE_PATH=node_modules))
    return probe.returncode == 0


def encode_all(tasks, args, node_modules):
    """Runs every encoder, as many at once as --jobs; sharp's runs go to one node process
    (its start-up is slow)."""
    commands, mozjpeg_jobs = [], []
    for task in tasks:
        src, out, quality = task['base'], task['jpeg'], task['quality']
        encoder = task['encoder']
        if encoder.startswith('qvx'):
            command = [args.qvx, 'compress', src + '.bmp', '-o', out, '--luma', str(task['level']),
                       '--chroma', str(task['level']), '-q', '--overwrite']
            if encoder == 'qvx-efficient':
                command.append('--efficient')
            commands.append(command)
        elif encoder == 'libjpeg-turbo':
            commands.append(['cjpeg', '-quality', str(quality), '-optimize', '-outfile', out,
                             src + '.ppm'])
        else:
            mozjpeg_jobs.append({'raw': src + '.rgb', 'width': task['width'],
                                 'height': task['height'], 'quality': quality, 'out': out})

    def run(command):
        # cjpeg cautions that low qualities' tables are too coarse for baseline: expected.
        quiet = subprocess.DEVNULL if command[0] == 'cjpeg' else None
        subprocess.run(command, check=True, stderr=quiet)

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        list(pool.map(run, commands))
    if mozjpeg_jobs:
        subprocess.run(['node', '-e', MOZJPEG_SCRIPT], input=json.dumps(mozjpeg_jobs), text=True,
                       check=True, env=dict(os.environ, NODE_PATH=node_modules))


# --- Metrics ---------------------------------------------------------------------------------


def luma(picture):
    """JPEG's luma (BT.601, full range) in 0..255."""
    rgb = picture.astype(np.float64)
    return 0.299 * rgb[..., 0] + 0.587 * rgb[..., 1] + 0.114 * rgb[..., 2]


def psnr_y(y1, y2):
    mse = float(np.mean((y1 - y2) ** 2))
    return 100.0 if mse == 0 else 10.0 * math.log10(255.0 ** 2 / mse)


def ssim_y(y1, y2):
    """SSIM of Wang et al. 2004: 11-tap Gaussian window, sigma 1.5, K1 0.01, K2 0.03, L 255,
    averaged over the positions where the window lies inside the picture."""
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    taps = ssimulacra2.gaussian_taps(1.5)
    radius = len(taps) // 2
    stack = np.stack([y1, y2, y1 * y1, y2 * y2, y1 * y2])
    mu1, mu2, s11, s22, s12 = ssimulacra2.blur(stack, taps)[:, radius:-radius, radius:-radius]
    s11, s22, s12 = s11 - mu1 * mu1, s22 - mu2 * mu2, s12 - mu1 * mu2
    ssim = ((2 * mu1 * mu2 + c1) * (2 * s12 + c2)) / ((mu1 ** 2 + mu2 ** 2 + c1) * (s11 + s22 + c2))
    return float(ssim.mean())


_ORIGINALS = {}  # per worker process: the SSIMULACRA 2 side of the source being measured


def measure(task):
    """Decodes one result and measures it against its source; returns the task with scores."""
    decoded = task['jpeg'][:-4] + '.ppm'
    source = task['base'] + '.ppm'
    subprocess.run(['djpeg', '-ppm', '-outfile', decoded, task['jpeg']], check=True)
    butteraugli = subprocess.run(['butteraugli_main', source, decoded, '--pnorm', '3'],
                                 capture_output=True, text=True, check=True).stdout
    ssimulacra = subprocess.run(['ssimulacra_main', source, decoded], capture_output=True,
                                text=True, check=True).stdout
    original, result = ssimulacra2.read_picture(source), ssimulacra2.read_picture(decoded)
    y1, y2 = luma(original), luma(result)
    reference = _ORIGINALS.get(source)
    if reference is None:  # the tasks come picture by picture: keep the last one's
        _ORIGINALS.clear()
        reference = _ORIGINALS[source] = ssimulacra2.Original(original)
    size = os.path.getsize(task['jpeg'])
    scores = dict(task)
    scores.update({
        'bytes': size,
        'bpp': size * 8.0 / (task['width'] * task['height']),
        'ssimulacra2': reference.score(result),
        'ssimulacra': float(ssimulacra.split()[0]),
        'butteraugli3': float(re.search(r'3-norm:\s*([0-9.eE+-]+)', butteraugli).group(1)),
        'ssim_y': ssim_y(y1, y2),
        'psnr_y': psnr_y(y1, y2),
    })
    os.remove(decoded)
    return scores


# --- Bjontegaard delta rate ------------------------------------------------------------------


def pchip_slopes(x, y):
    """Fritsch-Carlson slopes: a piecewise cubic through the points that keeps their
    monotonicity (no overshoot between measured points, unlike one global cubic)."""
    h, delta = np.diff(x), np.diff(y) / np.diff(x)
    n = len(x)
    slopes = np.zeros(n)
    if n == 2:
        slopes[:] = delta[0]
        return slopes
    for k in range(1, n - 1):
        if delta[k - 1] * delta[k] > 0:
            w1, w2 = 2 * h[k] + h[k - 1], h[k] + 2 * h[k - 1]
            slopes[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k])
    for end, (h0, h1, d0, d1) in ((0, (h[0], h[1], delta[0], delta[1])),
                                  (n - 1, (h[-1], h[-2], delta[-1], delta[-2]))):
        slope = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1)
        if np.sign(slope) != np.sign(d0):
            slope = 0.0
        elif np.sign(d0) != np.sign(d1) and abs(slope) > abs(3 * d0):
            slope = 3 * d0
        slopes[end] = slope
    return slopes


def pchip_integral(x, y, lo, hi, samples=2001):
    slopes = pchip_slopes(x, y)
    at = np.linspace(lo, hi, samples)
    k = np.clip(np.searchsorted(x, at, side='right') - 1, 0, len(x) - 2)
    h = x[k + 1] - x[k]
    t = (at - x[k]) / h
    values = ((2 * t ** 3 - 3 * t ** 2 + 1) * y[k] + (t ** 3 - 2 * t ** 2 + t) * h * slopes[k]
              + (-2 * t ** 3 + 3 * t ** 2) * y[k + 1] + (t ** 3 - t ** 2) * h * slopes[k + 1])
    return float(np.sum((values[1:] + values[:-1]) * 0.5 * np.diff(at)))


def cubic_integral(x, y, lo, hi):
    poly = np.polyint(np.polyfit(x, y, 3))
    return float(np.polyval(poly, hi) - np.polyval(poly, lo))


def usable_curve(rates, qualities):
    """The points sorted by quality, dropping any that a cheaper point beats (noise would
    otherwise fold the curve back on itself)."""
    order = np.argsort(rates)
    kept_rate, kept_quality = [], []
    for rate, quality in zip(np.asarray(rates)[order], np.asarray(qualities)[order]):
        if not kept_quality or quality > kept_quality[-1]:
            kept_rate.append(rate)
            kept_quality.append(quality)
    return np.array(kept_quality, float), np.log(np.array(kept_rate, float))


def bd_rate(anchor, test, method='pchip'):
    """Average rate difference of TEST against ANCHOR in percent over the quality range both
    cover; each is (rates, qualities). None when the ranges do not overlap."""
    curves = [usable_curve(*anchor), usable_curve(*test)]
    need = 4 if method == 'cubic' else 2
    if any(len(q) < need for q, _ in curves):
        return None
    lo = max(q[0] for q, _ in curves)
    hi = min(q[-1] for q, _ in curves)
    if hi <= lo:
        return None
    integrate = pchip_integral if method == 'pchip' else cubic_integral
    (qa, ra), (qt, rt) = curves
    mean_log_ratio = (integrate(qt, rt, lo, hi) - integrate(qa, ra, lo, hi)) / (hi - lo)
    return (math.exp(mean_log_ratio) - 1.0) * 100.0


# --- Report ----------------------------------------------------------------------------------


def curve_of(rows, name, encoder, metric, transform):
    points = [(r['bpp'], transform(r[metric])) for r in rows
              if r['image'] == name and r['encoder'] == encoder]
    return [p[0] for p in points], [p[1] for p in points]


def print_bd_tables(rows, sources, encoders, method):
    photos = [n for n in sources if sources[n]['kind'] == 'photo']
    graphics = [n for n in sources if sources[n]['kind'] == 'graphic']
    labels = photos + ['mean of photos'] + [n + ' (graphic)' for n in graphics]
    width = max(len(label) for label in labels) + 2
    for test, anchor, title in COMPARISONS:
        if test not in encoders or anchor not in encoders:
            continue
        print('\nBD-rate %s: %% bytes of %s against %s at equal score (negative = smaller)'
              % (title, test, anchor))
        print(''.join(['picture'.ljust(width)] + ['%15s' % label for _, label, _ in METRICS]))
        per_metric = {metric: [] for metric, _, _ in METRICS}
        lines = []
        for name in photos + graphics:
            cells = []
            for metric, _, transform in METRICS:
                value = bd_rate(curve_of(rows, name, anchor, metric, transform),
                                curve_of(rows, name, test, metric, transform), method)
                if name in photos and value is not None:
                    per_metric[metric].append(value)
                cells.append('%15s' % ('n/a' if value is None else '%+.1f %%' % value))
            lines.append((name, cells))
        for name, cells in lines[:len(photos)]:
            print(name.ljust(width) + ''.join(cells))
        means = ['%15s' % ('%+.1f %%' % np.mean(v) if v else 'n/a') for v in per_metric.values()]
        print('mean of photos'.ljust(width) + ''.join(means))
        for name, cells in lines[len(photos):]:
            print((name + ' (graphic)').ljust(width) + ''.join(cells))
    print('\nn/a: no common score range, or fewer than %d results that no cheaper one beats'
          % (4 if method == 'cubic' else 2))


def print_sweep(rows, sources, encoders):
    photos = [n for n in sources if sources[n]['kind'] == 'photo']
    if not photos:
        return
    print('\nMeans over the photos (%s) per quality:' % ', '.join(photos))
    print('%-15s %4s %5s %7s %11s %10s %13s %8s %7s' % (
        'encoder', 'Q', 'level', 'bpp', 'SSIMULACRA2', 'SSIMULACRA', 'Butteraugli3n', 'SSIM-Y',
        'PSNR-Y'))
    for encoder in encoders:
        for quality in sorted({r['quality'] for r in rows}):
            picked = [r for r in rows if r['encoder'] == encoder and r['quality'] == quality
                      and r['image'] in photos]
            if not picked:
                continue
            mean = {k: np.mean([r[k] for r in picked]) for k in
                    ('bpp', 'ssimulacra2', 'ssimulacra', 'butteraugli3', 'ssim_y', 'psnr_y')}
            level = picked[0]['level'] if encoder.startswith('qvx') else ''
            print('%-15s %4d %5s %7.3f %11.2f %10.4f %13.3f %8.4f %7.2f' % (
                encoder, quality, level, mean['bpp'], mean['ssimulacra2'], mean['ssimulacra'],
                mean['butteraugli3'], mean['ssim_y'], mean['psnr_y']))


CSV_COLUMNS = ['image', 'kind', 'width', 'height', 'encoder', 'quality', 'level', 'bytes', 'bpp',
               'ssimulacra2', 'ssimulacra', 'butteraugli3', 'ssim_y', 'psnr_y']


def write_csv(path, rows):
    with open(path, 'w', newline='') as f:
        writer = csv.DictWriter(f, CSV_COLUMNS, extrasaction='ignore')
        writer.writeheader()
        for row in rows:
            writer.writerow({k: (('%.6g' % v) if isinstance(v, float) else v)
                             for k, v in row.items()})


# --- Main ------------------------------------------------------------------------------------


def parse_args(argv):
    parser = argparse.ArgumentParser(prog='rd-bench', description=__doc__.split('\n\n')[0])
    parser.add_argument('--qvx', help='the qvx binary to measure')
    parser.add_argument('--corpus', help='folder of the corpus BMP files')
    parser.add_argument('--quick', action='store_true',
                        help='%d photos, qualities %s, no graphics' % (
                            len(QUICK_PHOTOS), ','.join(map(str, QUICK_QUALITIES))))
    parser.add_argument('--images', help='comma-separated corpus names (default: all, or the '
                        'quick set)')
    parser.add_argument('--qualities', help='comma-separated IJG qualities (default %s)'
                        % ','.join(map(str, QUALITIES)))
    parser.add_argument('--crop', type=int, default=1024,
                        help='side of the centre crop of pictures over 2 MP (0: whole picture)')
    parser.add_argument('--csv', help='write every measurement to this CSV file')
    parser.add_argument('--bd', choices=['pchip', 'cubic'], default='pchip',
                        help='BD-rate curve: piecewise cubic (default) or the classic cubic fit')
    parser.add_argument('--jobs', type=int, default=os.cpu_count() or 2,
                        help='results measured at once')
    parser.add_argument('--node-modules', help='node_modules folder holding sharp (mozjpeg)')
    parser.add_argument('--keep', help='keep the pictures and JPEG files in this folder')
    parser.add_argument('--from-csv', metavar='FILE',
                        help='measure nothing: report on a table written by --csv')
    return parser.parse_args(argv)


def read_csv(path):
    """The rows of a table written by --csv, with their numbers as numbers."""
    with open(path, newline='') as f:
        rows = list(csv.DictReader(f))
    for row in rows:
        for key in ('width', 'height', 'quality', 'bytes'):
            row[key] = int(row[key])
        row['level'] = int(row['level']) if row['level'] else ''
        for key in ('bpp', 'ssimulacra2', 'ssimulacra', 'butteraugli3', 'ssim_y', 'psnr_y'):
            row[key] = float(row[key])
    return rows


def report(rows, method):
    sources = {}
    for row in rows:
        sources.setdefault(row['image'], {'kind': row['kind']})
    encoders = [e for e in ENCODERS if any(r['encoder'] == e for r in rows)]
    print_sweep(rows, sources, encoders)
    print_bd_tables(rows, sources, encoders, method)


def main(argv):
    args = parse_args(argv)
    if args.from_csv:
        report(read_csv(args.from_csv), args.bd)
        return 0
    if not args.qvx or not args.corpus:
        sys.exit('rd-bench: --qvx and --corpus are needed to measure')
    names = (args.images.split(',') if args.images
             else QUICK_PHOTOS if args.quick else PHOTOS + GRAPHICS)
    unknown = [n for n in names if n not in PHOTOS + GRAPHICS]
    if unknown:
        sys.exit('rd-bench: not in the corpus: %s' % ', '.join(unknown))
    qualities = ([int(q) for q in args.qualities.split(',')] if args.qualities
                 else QUICK_QUALITIES if args.quick else QUALITIES)

    encoders = ['qvx']
    if qvx_has_efficient(args.qvx):
        encoders.append('qvx-efficient')
    else:
        print('note: this qvx has no --efficient; its rows are left out', file=sys.stderr)
    encoders.append('libjpeg-turbo')
    if sharp_usable(args.node_modules):
        encoders.append('mozjpeg')
    else:
        print('note: sharp (mozjpeg) cannot be loaded; mozjpeg is left out', file=sys.stderr)

    work = args.keep or tempfile.mkdtemp(prefix='rd-bench-')
    os.makedirs(work, exist_ok=True)
    try:
        sources = prepare_sources(args.corpus, names, args.crop, work)
        tasks = []
        for name, source in sources.items():
            for encoder in encoders:
                for quality in qualities:
                    tasks.append(dict(image=name, kind=source['kind'], base=source['base'],
                                      width=source['width'], height=source['height'],
                                      encoder=encoder, quality=quality,
                                      level=level_for_quality(quality),
                                      jpeg=os.path.join(work, '%s.%s.q%d.jpg'
                                                        % (name, encoder, quality))))
        print('%d pictures (%s), %d qualities, encoders: %s; %d results to measure'
              % (len(sources), ', '.join('%s %dx%d' % (n, s['width'], s['height'])
                                         for n, s in sources.items()),
                 len(qualities), ', '.join(encoders), len(tasks)), flush=True)
        encode_all(tasks, args, args.node_modules)
        with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            rows = []
            for row in pool.map(measure, tasks):
                rows.append(row)
                if len(rows) % 20 == 0 or len(rows) == len(tasks):
                    print('measured %d of %d' % (len(rows), len(tasks)), file=sys.stderr,
                          flush=True)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    if args.csv:
        write_csv(args.csv, rows)
        print('wrote %s' % args.csv)
    report(rows, args.bd)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
