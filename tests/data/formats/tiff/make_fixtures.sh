#!/usr/bin/env bash
# Makes the TIFF fixtures of io/formats/tiff_reader_test.cpp with libtiff's
# tools (Debian libtiff-tools). Run once by hand; the results are committed.
# The source picture is 23 × 17 pixels: red = 11x, green = 13y, blue = x*y.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp" <<'PY'
import sys
w, h = 23, 17
rgb = bytes(v for y in range(h) for x in range(w) for v in ((11 * x) & 255, (13 * y) & 255, (x * y) & 255))
open(sys.argv[1] + "/src.ppm", "wb").write(b"P6\n%d %d\n255\n" % (w, h) + rgb)
# 1-bit page for the fax codings: a frame, a diagonal and some text-like runs.
fw, fh = 75, 21
rows = []
for y in range(fh):
    bits = [1 if (x in (0, fw - 1) or y in (0, fh - 1) or x == 3 * y or (y % 4 == 2 and 10 < x < 10 + 3 * y)) else 0 for x in range(fw)]
    row = bytearray((fw + 7) // 8)
    for x, b in enumerate(bits):
        if b: row[x // 8] |= 0x80 >> (x % 8)
    rows.append(bytes(row))
open(sys.argv[1] + "/fax.pbm", "wb").write(b"P4\n%d %d\n" % (fw, fh) + b"".join(rows))
# 16-bit gray, little-endian samples, for the byte-order and predictor twins.
open(sys.argv[1] + "/gray16.raw", "wb").write(b"".join(((x * 2851 + y * 977 + x * y * 13) & 0xFFFF).to_bytes(2, "little") for y in range(h) for x in range(w)))
open(sys.argv[1] + "/gray.pgm", "wb").write(b"P5\n%d %d\n255\n" % (w, h) + bytes((9 * x + 5 * y) & 255 for y in range(h) for x in range(w)))
PY
ppm2tiff "$tmp/src.ppm" "$tmp/src.tif"
ppm2tiff "$tmp/fax.pbm" "$tmp/fax.tif"
tiffcp -c none -r 5 "$tmp/src.tif" rgb_none.tif
tiffcp -L -c lzw:2 -r 4 "$tmp/src.tif" rgb_lzw_pred_le.tif
tiffcp -B -c lzw:2 -r 4 "$tmp/src.tif" rgb_lzw_pred_be.tif
tiffcp -c lzw -r 17 "$tmp/src.tif" rgb_lzw.tif
tiffcp -c zip -r 6 "$tmp/src.tif" rgb_deflate.tif
tiffcp -c zip:2 -B -r 6 "$tmp/src.tif" rgb_deflate_pred_be.tif
tiffcp -c packbits -r 3 "$tmp/src.tif" rgb_packbits.tif
tiffcp -c lzw:2 -p separate -r 7 "$tmp/src.tif" rgb_planar_lzw_pred.tif
tiffcp -c jpeg:90 -r 16 "$tmp/src.tif" rgb_jpeg_ycbcr.tif
tiffcp -c jpeg:r:90 -r 16 "$tmp/src.tif" rgb_jpeg_rgb.tif
tiffcp -c g3 -r 8 "$tmp/fax.tif" fax_g3_1d.tif
tiffcp -c g3:2d:fill -r 8 "$tmp/fax.tif" fax_g3_2d_fill.tif
tiffcp -c g3:2d -r 21 -f lsb2msb "$tmp/fax.tif" fax_g3_2d_lsb.tif
tiffcp -c g4 "$tmp/fax.tif" fax_g4.tif
tiffcp -c none "$tmp/fax.tif" fax_none.tif
tiffcp -c lzw -t -w 16 -l 16 "$tmp/src.tif" rgb_tiled.tif
raw2tiff -w 23 -l 17 -b 1 -d short -p minisblack -c none "$tmp/gray16.raw" gray16_none.tif
raw2tiff -w 23 -l 17 -b 1 -d short -p minisblack -c lzw:2 -r 5 "$tmp/gray16.raw" "$tmp/g16.tif"
tiffcp -L -c lzw:2 -r 5 "$tmp/g16.tif" gray16_lzw_pred_le.tif
tiffcp -B -c lzw:2 -r 5 "$tmp/g16.tif" gray16_lzw_pred_be.tif
ppm2tiff "$tmp/gray.pgm" "$tmp/gray.tif"
tiffcp -c jpeg:95 -r 8 "$tmp/gray.tif" gray_jpeg.tif
tiffcp -c none "$tmp/gray.tif" gray_none.tif
