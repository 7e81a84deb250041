#!/usr/bin/env python3
"""Writes the program's own icons (24 x 24 SVG) into icons/.

They stand in where the desktop's icon theme has no icon of the name, and
draw the program's own symbols. Run it after changing a drawing here."""
import os

B, D, G, R, O, L, Y, W = "#3465a4", "#2e3436", "#4e9a06", "#cc0000", "#f57900", "#d3d7cf", "#edd400", "#ffffff"
LB = "#729fcf"


def svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
            + body + "</svg>\n")


def rect(x, y, w, h, fill=W, stroke=D, sw=1.2, rx=1, dash=None):
    d = f' stroke-dasharray="{dash}"' if dash else ""
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{fill}" '
            f'stroke="{stroke}" stroke-width="{sw}"{d}/>')


def path(d, fill="none", stroke=D, sw=1.5):
    return (f'<path d="{d}" fill="{fill}" stroke="{stroke}" stroke-width="{sw}" '
            'stroke-linecap="round" stroke-linejoin="round"/>')


def circle(cx, cy, r, fill=W, stroke=D, sw=1.5, dash=None):
    d = f' stroke-dasharray="{dash}"' if dash else ""
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{stroke}" stroke-width="{sw}"{d}/>'


def text(x, y, s, size=9, fill=D, weight="bold"):
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans, sans-serif" font-size="{size}" '
            f'font-weight="{weight}" fill="{fill}" text-anchor="middle">{s}</text>')


def badge(s, fill=B, size=8):
    return rect(2.5, 5.5, 19, 13, fill=fill, stroke=D, rx=2.5) + text(12, 15, s, size, W)


def page(x=5, y=2.5, w=14, h=19):
    return path(f"M{x} {y}h{w-5}l5 5v{h-5}h-{w}z", fill=W, stroke=D, sw=1.2)


def magnifier(inner=""):
    return (circle(10, 10, 6.5, fill="#eef4fb", stroke=D, sw=1.8) + path("M15 15l6 6", stroke=D, sw=3)
            + inner)


def window(x, y, w, h, fill=W):
    return rect(x, y, w, h, fill=fill, stroke=D, rx=0.5) + f'<rect x="{x}" y="{y}" width="{w}" height="2.5" fill="{B}"/>'


def floppy():
    return (rect(3, 3, 18, 18, fill=B, stroke=D, rx=1.5) + rect(7, 3.5, 10, 6, fill=L, stroke="none", rx=0)
            + rect(6, 13, 12, 8, fill=W, stroke="none", rx=0.5))


def sliders(knobs):
    body = ""
    for i, k in enumerate(knobs):
        x = 5 + i * 7
        body += path(f"M{x} 3v18", stroke="#888a85", sw=1.5) + rect(x - 2.5, k - 2, 5, 4, fill=B, stroke=D, rx=1)
    return body


icons = {
    "document-open": path("M2.5 6.5v13h17l2-9h-16l-2 9", fill=Y, stroke=D, sw=1.2)
    + path("M2.5 19.5v-15h6l2 2h8v4", fill="none", stroke=D, sw=1.2),
    "document-save": floppy(),
    "document-save-as": floppy() + path("M13 20l8-8 2 2-8 8h-2z", fill=O, stroke=D, sw=1),
    "window-close": window(3, 3, 18, 18) + path("M8 10l8 8M16 10l-8 8", stroke=R, sw=2.2),
    "application-exit": rect(4, 3, 10, 18, fill=L, stroke=D) + path("M11 12h10M17 8l4 4-4 4", stroke=R, sw=2.2),
    "zoom-in": magnifier(path("M7 10h6M10 7v6", stroke=D, sw=2)),
    "zoom-out": magnifier(path("M7 10h6", stroke=D, sw=2)),
    "zoom-original": magnifier(text(10, 13.5, "1", 9)),
    "zoom-fit-best": magnifier(path("M6.5 9V6.5H9M11 6.5h2.5V9M13.5 11v2.5H11M9 13.5H6.5V11", stroke=B, sw=1.2)),
    "process-stop": path("M8 2.5h8l5.5 5.5v8l-5.5 5.5h-8l-5.5-5.5v-8z", fill=R, stroke="#a40000", sw=1.2)
    + rect(7, 10.5, 10, 3, fill=W, stroke="none", rx=0.5),
    "qvx-compress": rect(7, 7, 10, 10, fill=LB, stroke=D) + path("M2 4l4 4M6 5v3H3M22 4l-4 4M18 5v3h3M2 20l4-4M6 19v-3H3M22 20l-4-4M18 19v-3h3", stroke=G, sw=1.8),
    "qvx-arrange-horizontally": rect(2.5, 4.5, 8.5, 15, fill=LB) + rect(13, 4.5, 8.5, 15, fill=W),
    "qvx-arrange-vertically": rect(3.5, 2.5, 17, 8.5, fill=LB) + rect(3.5, 13, 17, 8.5, fill=W),
    "qvx-result-only": rect(3.5, 4.5, 17, 15, fill=W) + text(12, 15.5, "R", 9, B),
    "qvx-quick-compare": path("M2 12c3-5 6.5-7 10-7s7 2 10 7c-3 5-6.5 7-10 7s-7-2-10-7z", fill=W, stroke=D, sw=1.3)
    + circle(12, 12, 4, fill=B, stroke=D, sw=1) + circle(12, 12, 1.5, fill=D, stroke="none", sw=0),
    "qvx-crop": path("M6 2v16h16M2 6h16v16", stroke=D, sw=2) + rect(8, 8, 8, 8, fill=LB, stroke="none", rx=0),
    "edit-copy": page(3, 2.5, 12, 15) + page(9, 6.5, 12, 15),
    "edit-paste": rect(4, 4, 16, 18, fill="#c17d11", stroke=D, rx=1.5) + rect(8, 2.5, 8, 4, fill=L, stroke=D, rx=1)
    + rect(7, 8, 10, 12, fill=W, stroke="none", rx=0.5),
    "qvx-cascade": window(2.5, 2.5, 12, 10) + window(6, 6.5, 12, 10) + window(9.5, 10.5, 12, 10),
    "qvx-tile-horizontally": window(3, 3, 18, 8) + window(3, 13, 18, 8),
    "qvx-tile-vertically": window(3, 3, 8, 18) + window(13, 3, 8, 18),
    "qvx-minimize-all": window(3, 3, 18, 11, fill=L) + rect(3, 17, 8, 4, fill=B, stroke=D, rx=0.5) + rect(13, 17, 8, 4, fill=B, stroke=D, rx=0.5),
    "help-about": circle(12, 12, 9.5, fill=B, stroke="#204a87") + text(12, 17, "i", 13, W),
    "dialog-information": circle(12, 12, 9.5, fill=B, stroke="#204a87") + text(12, 17, "i", 13, W),
    "help-contents": circle(12, 12, 9.5, fill=G, stroke="#386804") + text(12, 17, "?", 13, W),
    "scanner": rect(2.5, 10, 19, 9, fill=L, stroke=D, rx=1.5) + path("M4 10l3-6h13", fill="none", stroke=D, sw=1.3)
    + rect(5, 13.5, 9, 2, fill=G, stroke="none", rx=0.5),
    "qvx-duplicate": rect(2.5, 3.5, 12, 10, fill=LB) + rect(9.5, 10.5, 12, 10, fill=LB) + path("M12 15.5h6M15 12.5v6", stroke=W, sw=1.8),
    "qvx-fit-window": window(5, 5, 14, 14, fill=L) + path("M2 2l4 4M2 6V2h4M22 2l-4 4M18 2h4v4M2 22l4-4M2 18v4h4M22 22l-4-4M22 18v4h-4", stroke=B, sw=1.5),
    "qvx-selection-delete": rect(3, 4, 15, 12, fill="none", stroke=D, dash="2,1.5") + path("M14 14l7 7M21 14l-7 7", stroke=R, sw=2.2),
    "qvx-selection-delete-all": rect(2, 2.5, 10, 8, fill="none", stroke=D, dash="2,1.5") + rect(6, 7, 10, 8, fill="none", stroke=D, dash="2,1.5")
    + path("M14 14l7 7M21 14l-7 7", stroke=R, sw=2.2),
    "qvx-selection-hide": rect(3, 5, 18, 14, fill="none", stroke=D, dash="2,1.5") + path("M3 21L21 3", stroke=R, sw=2),
    "mail-send": rect(2.5, 5.5, 19, 13, fill=W, stroke=D, rx=1) + path("M2.5 6l9.5 7 9.5-7", stroke=D, sw=1.2),
    "qvx-comment": path("M3 4h18v12H10l-5 4v-4H3z", fill=W, stroke=D, sw=1.3) + path("M6 8h12M6 11.5h8", stroke="#888a85", sw=1.3),
    "qvx-select-rectangle": rect(3, 5, 18, 14, fill="#dbe6f3", stroke=D, dash="2.5,1.5", rx=0),
    "qvx-select-ellipse": f'<ellipse cx="12" cy="12" rx="9.5" ry="7" fill="#dbe6f3" stroke="{D}" stroke-width="1.2" stroke-dasharray="2.5,1.5"/>',
    "qvx-select-polygon": path("M4 18L7 4l8 4 6-2-3 14z", fill="#dbe6f3", stroke=D, sw=1.2).replace("/>", ' stroke-dasharray="2.5,1.5"/>'),
    "qvx-plain": rect(3, 3, 18, 18, fill=LB) + path("M9 3v18M15 3v18M3 9h18M3 15h18", stroke=W, sw=1),
    "qvx-selective": rect(3, 3, 18, 18, fill=LB) + rect(8, 8, 9, 9, fill=O, stroke=D, dash="2,1.2", rx=0),
    "qvx-optimized": badge("OPT", G, 7),
    "qvx-progressive": rect(3, 3, 18, 18, fill=W) + rect(3, 3, 18, 6, fill=B, stroke="none", rx=0) + rect(3, 9, 18, 5, fill=LB, stroke="none", rx=0)
    + rect(3, 3, 18, 18, fill="none"),
    "qvx-true-color": circle(9, 9, 5.5, fill="#ef2929", stroke="none", sw=0) + circle(15, 9, 5.5, fill="#8ae234", stroke="none", sw=0).replace("/>", ' fill-opacity="0.85"/>')
    + circle(12, 15, 5.5, fill="#729fcf", stroke="none", sw=0).replace("/>", ' fill-opacity="0.85"/>'),
    "qvx-gray-scale": rect(3, 3, 6, 18, fill="#2e3436", stroke="none", rx=0) + rect(9, 3, 6, 18, fill="#888a85", stroke="none", rx=0)
    + rect(15, 3, 6, 18, fill="#eeeeec", stroke="none", rx=0) + rect(3, 3, 18, 18, fill="none"),
    "qvx-eq-adjustment": sliders([12, 9, 14]),
    "qvx-eq-full-control": sliders([6, 16, 10]) + rect(1.5, 1.5, 21, 21, fill="none", stroke=B, rx=2),
    "qvx-resize": rect(3, 9, 12, 12, fill=LB) + path("M11 13l9-9M14 4h6v6", stroke=D, sw=1.8),
    "qvx-precision-normal": badge("2:1"),
    "qvx-precision-high": badge("2:2"),
    "qvx-precision-low": badge("1:2"),
    "qvx-compress-automatically": path("M19 9a7.5 7.5 0 1 0 0.5 6", stroke=G, sw=2) + path("M20 4v5h-5", stroke=G, sw=2) + text(12, 15.5, "A", 8),
    "qvx-compress-by-command": path("M7 3v13l3-3 2.5 6 2-1-2.5-6h4z", fill=W, stroke=D, sw=1.2),
    "qvx-reset": path("M5 9a7.5 7.5 0 1 1-0.5 6", stroke=B, sw=2) + path("M4 4v5h5", stroke=B, sw=2),
    "qvx-tool-move": path("M12 2v20M2 12h20M12 2l-3 3M12 2l3 3M12 22l-3-3M12 22l3-3M2 12l3-3M2 12l3 3M22 12l-3-3M22 12l-3 3", stroke=D, sw=1.6),
    "qvx-tool-selection": rect(2.5, 2.5, 14, 11, fill="none", stroke=D, dash="2,1.5", rx=0) + path("M12 9v12l3-3 2 4 2-1-2-4h4z", fill=W, stroke=D, sw=1.1),
    "qvx-tool-zoom": magnifier(path("M7 10h6M10 7v6", stroke=G, sw=1.6)),
    "qvx-center": circle(12, 12, 7, fill="none", stroke=D, sw=1.3) + path("M12 2v6M12 16v6M2 12h6M16 12h6", stroke=R, sw=1.6),
    "qvx-profile-open": page() + path("M8 10h8M8 13h8M8 16h5", stroke=B, sw=1.3) + path("M15 21l3-3 3 3", stroke=G, sw=1.8),
    "qvx-profile-save": page() + path("M8 10h8M8 13h8M8 16h5", stroke=B, sw=1.3) + rect(13, 15, 8, 7, fill=B, stroke=D, rx=1),
    "qvx-profile": page() + path("M8 10h8M8 13h8M8 16h5", stroke=B, sw=1.3),
    "qvx-profile-default": page() + path("M8 10h8M8 13h8M8 16h5", stroke=B, sw=1.3)
    + path("M17 14l1.5 3 3 .4-2.2 2.1.6 3-2.9-1.5-2.9 1.5.6-3-2.2-2.1 3-.4z", fill=Y, stroke=D, sw=0.9),
    "qvx-profile-edit": page() + path("M8 10h8M8 13h4", stroke=B, sw=1.3) + path("M11 21l9-9 2 2-9 9h-2z", fill=O, stroke=D, sw=1),
    "preferences-system": circle(12, 12, 7, fill=L, stroke=D, sw=4).replace('stroke-width="4"', 'stroke-width="4" stroke-dasharray="3.2,2.3"') + circle(12, 12, 3, fill=W, stroke=D, sw=1.2),
    "qvx-batch": page(3, 2, 12, 15) + page(6, 4.5, 12, 15) + page(9, 7, 12, 15),
    "qvx-state-idle": circle(12, 12, 7, fill="#babdb6", stroke="#888a85", sw=1.5),
    "qvx-state-working": circle(12, 12, 8, fill="#8ae234", stroke=G, sw=1.5) + path("M12 7v5l3 3", stroke=D, sw=1.8),
    "qvx-state-batches": page(4, 3, 11, 14) + page(9, 7, 11, 14),
    "quorvex": rect(1.5, 1.5, 21, 21, fill="#1d3b5a", stroke="#0b1624", rx=4)
    + "".join(rect(4 + c * 4.5, 4 + r * 4.5, 3.5 - c * 0.4, 3.5 - c * 0.4, fill=["#729fcf", "#3465a4", "#8ae234", "#edd400"][(r + c) % 4], stroke="none", rx=0.4)
              for r in range(2) for c in range(4))
    + text(12, 20, "Q", 9.5, W),
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
os.makedirs(here, exist_ok=True)
for name, body in icons.items():
    with open(os.path.join(here, name + ".svg"), "w") as f:
        f.write(svg(body))
print(len(icons), "icons")
