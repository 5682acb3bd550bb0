#!/usr/bin/python3
"""Draws the scenario pictures of the description pages (NAME.gif).

Run it from anywhere after changing a picture; it rewrites all 21 pictures
beside the pages, each twice: NAME.gif at 360x120 for the pages and
NAME@2x.gif at 720x240, drawn at that size, for screens of twice the pixel
density. The build does not run it: the GIF files are committed.

    /usr/bin/python3 resources/scenarios/tools/make_diagrams.py [--out DIR]

Needs Pillow and the DejaVu fonts (Debian: python3-pil, fonts-dejavu-core).
The output depends only on this file, Pillow and the fonts, so a second run
gives the same bytes.
"""

import argparse
import os
import sys

from PIL import Image, ImageDraw, ImageFont

W, H = 360, 120
SS = 4  # shapes are drawn this much larger and reduced, for smooth edges
SCALES = {"": 1, "@2x": 2}  # file name suffix: pixels per picture pixel
COLOURS = 64

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
FONT_REGULAR = os.path.join(FONT_DIR, "DejaVuSans.ttf")
FONT_BOLD = os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf")

# The palette of the wizard's pictures.
NAVY = (23, 67, 106)        # outlines of the device server
BLUE_HI = (60, 138, 208)
BLUE_LO = (31, 95, 153)
BLUE_TOP_HI = (169, 205, 235)
BLUE_TOP_LO = (125, 179, 224)
TEAL = (22, 138, 140)       # network cables
TEAL_LIGHT = (32, 168, 168)
SLATE_DARK = (34, 49, 63)
SLATE = (74, 90, 106)       # serial cables, frames
SLATE_MID = (135, 149, 163)
SLATE_LIGHT = (201, 210, 219)
SLATE_PALE = (233, 238, 243)
SCREEN = (207, 230, 247)
CLOUD_FILL = (234, 244, 251)
CLOUD_LINE = (125, 179, 224)
GREEN = (92, 208, 122)
YELLOW = (242, 193, 46)
ORANGE = (232, 134, 42)     # data direction
ORANGE_TEXT = (179, 95, 18)
TEXT = (44, 62, 80)
WHITE = (255, 255, 255)

CY = 64          # middle line of the devices
ARROW_Y = 34     # row of the data direction arrows
LABEL_Y = 88     # top of the labels under the devices


def font(size, bold=False):
    # The basic layout keeps the result the same with or without libraqm.
    return ImageFont.truetype(FONT_BOLD if bold else FONT_REGULAR, size,
                              layout_engine=ImageFont.Layout.BASIC)


class Canvas:
    """Shapes and text in picture pixels (floats allowed), drawn scale * SS
    times larger and reduced by SS: scale 2 gives twice the pixels, each
    drawn, not enlarged from the small picture."""

    def __init__(self, scale=1):
        self.k = scale * SS
        self.img = Image.new("RGB", (W * self.k, H * self.k), WHITE)
        self.d = ImageDraw.Draw(self.img)
        self.texts = []

    def _p(self, points):
        return [(round(x * self.k), round(y * self.k)) for x, y in points]

    def _box(self, x0, y0, x1, y1):
        k = self.k
        return [round(x0 * k), round(y0 * k), round(x1 * k) - 1, round(y1 * k) - 1]

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=1.0, radius=0):
        self.d.rounded_rectangle(self._box(x0, y0, x1, y1), radius=round(radius * self.k),
                                 fill=fill, outline=outline,
                                 width=max(1, round(width * self.k)) if outline else 0)

    def vgradient(self, x0, y0, x1, y1, top, bottom):
        k = self.k
        a, b = round(y0 * k), round(y1 * k)
        for y in range(a, b):
            t = (y - a) / max(1, b - a - 1)
            c = tuple(round(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
            self.d.line([(round(x0 * k), y), (round(x1 * k) - 1, y)], fill=c)

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=1.0):
        self.d.ellipse(self._box(x0, y0, x1, y1), fill=fill, outline=outline,
                       width=max(1, round(width * self.k)) if outline else 0)

    def polygon(self, points, fill=None, outline=None, width=1.0):
        self.d.polygon(self._p(points), fill=fill)
        if outline:
            pts = points + [points[0]]
            self.line(pts, outline, width)

    def line(self, points, colour, width=1.0):
        self.d.line(self._p(points), fill=colour, width=max(1, round(width * self.k)), joint="curve")

    def dashed(self, x0, y, x1, colour, width=1.5, dash=4, gap=3):
        x = x0
        while x < x1:
            self.line([(x, y), (min(x + dash, x1), y)], colour, width)
            x += dash + gap

    def text(self, x, y, s, size=10, bold=False, colour=TEXT, anchor="ma"):
        self.texts.append((x, y, s, size, bold, colour, anchor))

    def finish(self):
        # Text last, so that it stays on top of every shape; drawn large and
        # reduced with the shapes, which keeps the letter spacing even.
        for x, y, s, size, bold, colour, anchor in self.texts:
            f = font(size * self.k, bold)
            xy = (round(x * self.k), round(y * self.k))
            if "\n" in s:
                self.d.multiline_text(xy, s, font=f, fill=colour, anchor=anchor,
                                      align="center", spacing=self.k)
            else:
                self.d.text(xy, s, font=f, fill=colour, anchor=anchor)
        small = self.img.reduce(SS)
        return small.quantize(colors=COLOURS, method=Image.Quantize.MEDIANCUT,
                              dither=Image.Dither.NONE)


# --- pieces -----------------------------------------------------------------

def label(c, x, s, y=LABEL_Y):
    c.text(x, y, s, 10)


def pc(c, cx, cy=CY, s=1.0, screen="plain", name="PC"):
    """A desktop PC: monitor on a stand. screen: plain, com, browser, shell."""
    w, h = 40 * s, 28 * s
    x0, y0 = cx - w / 2, cy - h / 2 - 4 * s
    c.rect(cx - 3 * s, y0 + h, cx + 3 * s, y0 + h + 5 * s, fill=SLATE)
    c.rect(cx - 11 * s, y0 + h + 5 * s, cx + 11 * s, y0 + h + 8 * s, fill=SLATE, radius=1 * s)
    c.rect(x0, y0, x0 + w, y0 + h, fill=SLATE_DARK, radius=2.5 * s)
    sx0, sy0, sx1, sy1 = x0 + 3 * s, y0 + 3 * s, x0 + w - 3 * s, y0 + h - 3 * s
    if screen == "shell":
        c.rect(sx0, sy0, sx1, sy1, fill=(30, 43, 54))
        for i, length in enumerate((20, 14, 24, 8)):
            yy = sy0 + (3 + i * 5) * s
            c.rect(sx0 + 3 * s, yy, sx0 + (3 + length) * s, yy + 2 * s, fill=GREEN)
    else:
        c.vgradient(sx0, sy0, sx1, sy1, (228, 241, 251), SCREEN)
        if screen == "browser":
            c.rect(sx0 + 2 * s, sy0 + 2 * s, sx1 - 2 * s, sy1 - 2 * s, fill=WHITE, outline=SLATE_MID, width=0.75)
            c.rect(sx0 + 2 * s, sy0 + 2 * s, sx1 - 2 * s, sy0 + 6 * s, fill=BLUE_LO)
            for i in range(3):
                yy = sy0 + (9 + i * 4) * s
                c.rect(sx0 + 5 * s, yy, sx0 + (14 + 6 * (i % 2)) * s, yy + 2 * s, fill=SLATE_LIGHT)
                c.rect(sx1 - 12 * s, yy, sx1 - 5 * s, yy + 2 * s, fill=TEAL_LIGHT)
        elif screen == "com":
            c.rect(sx0 + 4 * s, sy0 + 5 * s, sx1 - 4 * s, sy1 - 5 * s, fill=ORANGE, radius=2 * s)
            c.text(cx, sy0 + 6 * s, "COM", 8, True, WHITE)
    if name:
        label(c, cx, name)


def pcs(c, cx, ys, name="Hosts"):
    """Several small PCs stacked in a column, cables from their right side."""
    for y in ys:
        pc(c, cx, y, s=0.55, name=None)
    if name:
        label(c, cx, name, y=ys[-1] + 14)


def cloud(c, cx, cy, w, h, name):
    bumps = [(0.50, 0.64, 0.50, 0.34), (0.30, 0.48, 0.22, 0.36),
             (0.55, 0.38, 0.26, 0.38), (0.76, 0.52, 0.20, 0.32)]
    x0, y0 = cx - w / 2, cy - h / 2
    t = 1.25
    for fx, fy, rx, ry in bumps:
        ex, ey, rw, rh = x0 + fx * w, y0 + fy * h, rx * w, ry * h
        c.ellipse(ex - rw - t, ey - rh - t, ex + rw + t, ey + rh + t, fill=CLOUD_LINE)
    for fx, fy, rx, ry in bumps:
        ex, ey, rw, rh = x0 + fx * w, y0 + fy * h, rx * w, ry * h
        c.ellipse(ex - rw, ey - rh, ex + rw, ey + rh, fill=CLOUD_FILL)
    c.text(cx, cy + 2, name, 10, True, BLUE_LO, anchor="mm")


def zuvo(c, cx, cy=CY, name="Zuvo"):
    """The device server, drawn like the wizard's header picture."""
    w, h, d = 50, 20, 6
    x0, y0 = cx - w / 2 - d / 2, cy - h / 2 + d / 2
    x1, y1 = x0 + w, y0 + h
    top = [(x0, y0), (x0 + d, y0 - d), (x1 + d, y0 - d), (x1, y0)]
    side = [(x1, y0), (x1 + d, y0 - d), (x1 + d, y1 - d), (x1, y1)]
    c.polygon(top, fill=BLUE_TOP_LO)
    c.polygon([(x0 + 1, y0), (x0 + d, y0 - d + 1), (x1 + d - 1, y0 - d + 1), (x1, y0)], fill=BLUE_TOP_HI)
    c.polygon(side, fill=NAVY)
    c.vgradient(x0, y0, x1, y1, BLUE_HI, BLUE_LO)
    c.polygon(top, outline=NAVY, width=1)
    c.polygon(side, outline=NAVY, width=1)
    c.rect(x0, y0, x1, y1, outline=NAVY, width=1)
    c.rect(x0 + 1, y0 + 1, x1 - 1, y0 + 3, fill=(110, 165, 220))
    c.rect(x0 + 4, y0 + 6, x0 + 7, y0 + 9, fill=GREEN)
    c.rect(x0 + 4, y0 + 12, x0 + 7, y0 + 15, fill=YELLOW)
    c.polygon([(x0 + 11, y0 + 7), (x0 + 23, y0 + 7), (x0 + 21.5, y0 + 13), (x0 + 12.5, y0 + 13)],
              fill=SLATE_DARK, outline=SLATE_LIGHT, width=1)
    c.rect(x0 + 28, y0 + 6, x0 + 35, y0 + 13, fill=SLATE_DARK)
    c.rect(x0 + 38, y0 + 6, x0 + 45, y0 + 13, fill=SLATE_DARK)
    if name:
        label(c, cx, name)


def modem(c, cx, cy=CY, name="Modem"):
    w, h, d = 38, 12, 5
    x0, y0 = cx - w / 2 - d / 2, cy - h / 2 + d / 2
    x1, y1 = x0 + w, y0 + h
    c.polygon([(x0, y0), (x0 + d, y0 - d), (x1 + d, y0 - d), (x1, y0)], fill=SLATE_PALE, outline=SLATE, width=1)
    c.polygon([(x1, y0), (x1 + d, y0 - d), (x1 + d, y1 - d), (x1, y1)], fill=SLATE_MID, outline=SLATE, width=1)
    c.rect(x0, y0, x1, y1, fill=SLATE_LIGHT, outline=SLATE, width=1)
    for i in range(5):
        c.rect(x0 + 5 + i * 5, y0 + 5, x0 + 8 + i * 5, y0 + 7, fill=GREEN if i < 3 else SLATE_MID)
    if name:
        label(c, cx, name)


def printer(c, cx, cy=CY, name="Printer"):
    c.rect(cx - 12, cy - 20, cx + 12, cy - 4, fill=WHITE, outline=SLATE_MID, width=1)
    c.rect(cx - 21, cy - 8, cx + 21, cy + 12, fill=SLATE_LIGHT, outline=SLATE, width=1, radius=3)
    c.rect(cx - 21, cy - 8, cx + 21, cy - 4, fill=SLATE_PALE, outline=SLATE, width=1, radius=2)
    c.rect(cx - 14, cy + 4, cx + 14, cy + 7, fill=SLATE_DARK)
    c.rect(cx - 12, cy + 6, cx + 12, cy + 18, fill=WHITE, outline=SLATE_MID, width=1)
    for i in range(3):
        c.rect(cx - 8, cy + 9 + i * 3, cx + 8 - 5 * (i % 2), cy + 10 + i * 3, fill=SLATE_LIGHT)
    c.rect(cx + 13, cy - 1, cx + 16, cy + 1, fill=GREEN)
    if name:
        label(c, cx, name, y=LABEL_Y + 4)


def terminal(c, cx, cy=CY, name="Terminal"):
    pc(c, cx, cy - 2, screen="shell", name=None)
    c.polygon([(cx - 18, cy + 20), (cx + 18, cy + 20), (cx + 21, cy + 25), (cx - 21, cy + 25)],
              fill=SLATE_LIGHT, outline=SLATE, width=1)
    if name:
        label(c, cx, name, y=LABEL_Y + 2)


def router(c, cx, cy=CY, name="Router / Switch"):
    """Two 1U network devices; the console port of each is marked."""
    for k, y in enumerate((cy - 15, cy + 1)):
        c.rect(cx - 28, y, cx + 28, y + 13, fill=(52, 73, 94), outline=SLATE_DARK, width=1, radius=1.5)
        c.rect(cx - 24, y + 4, cx - 21, y + 7, fill=GREEN)
        for i in range(6):
            c.rect(cx - 16 + i * 6, y + 4, cx - 12 + i * 6, y + 9, fill=SLATE_LIGHT)
        c.rect(cx + 21, y + 4, cx + 25, y + 9, fill=ORANGE)
    if name:
        label(c, cx, name)


def serial_device(c, cx, cy=CY, name="Serial\ndevice"):
    c.rect(cx - 17, cy - 16, cx + 17, cy + 14, fill=SLATE_PALE, outline=SLATE, width=1, radius=3)
    c.rect(cx - 12, cy - 11, cx + 12, cy - 1, fill=(170, 222, 190), outline=SLATE, width=1)
    c.rect(cx - 9, cy - 8, cx + 3, cy - 6, fill=(46, 120, 80))
    c.rect(cx - 9, cy - 5, cx - 1, cy - 3, fill=(46, 120, 80))
    for i in range(3):
        c.ellipse(cx - 11 + i * 8, cy + 3, cx - 6 + i * 8, cy + 8, fill=[TEAL_LIGHT, YELLOW, ORANGE][i])
    if name:
        label(c, cx, name)


def card_reader(c, cx, cy=CY, name="Card reader"):
    c.rect(cx - 14, cy - 20, cx + 14, cy + 16, fill=(52, 73, 94), outline=SLATE_DARK, width=1, radius=4)
    c.rect(cx - 10, cy - 16, cx + 10, cy - 6, fill=(170, 222, 190))
    for r in range(3):
        for k in range(3):
            c.rect(cx - 10 + k * 7, cy - 2 + r * 5, cx - 5 + k * 7, cy + 1 + r * 5, fill=SLATE_LIGHT)
    c.rect(cx - 18, cy - 23, cx + 6, cy - 21, fill=SLATE_MID)  # card slot
    if name:
        label(c, cx, name, y=LABEL_Y + 2)


def padlock(c, cx, cy):
    c.line([(cx - 3, cy - 1), (cx - 3, cy - 4), (cx - 2, cy - 6), (cx + 2, cy - 6), (cx + 3, cy - 4), (cx + 3, cy - 1)],
           SLATE, 1.5)
    c.rect(cx - 5, cy - 1, cx + 5, cy + 6, fill=YELLOW, outline=(156, 116, 16), width=1, radius=1)


# --- links and arrows -----------------------------------------------------

def net(c, points):
    c.line(points, TEAL, 2)


def serial(c, x0, x1, y=CY, text="Serial"):
    c.line([(x0, y), (x1, y)], SLATE, 2)
    if text:
        c.text((x0 + x1) / 2, y + 4, text, 8, colour=SLATE)


def phone(c, x0, x1, y=CY):
    c.dashed(x0, y, x1, SLATE_MID, 1.5)


def head(c, x, y, direction, size=5):
    """A filled arrow head with its tip at (x, y)."""
    dx = {"right": 1, "left": -1}.get(direction, 0)
    if dx:
        c.polygon([(x, y), (x - dx * size, y - size * 0.7), (x - dx * size, y + size * 0.7)], fill=ORANGE)
    else:
        dy = 1 if direction == "down" else -1
        c.polygon([(x, y), (x - size * 0.7, y - dy * size), (x + size * 0.7, y - dy * size)], fill=ORANGE)


def arrow(c, x0, x1, direction, text=None, y=ARROW_Y):
    """A data direction arrow from x0 to x1: right, left or both."""
    a, b = min(x0, x1), max(x0, x1)
    c.line([(a + (5 if direction in ("left", "both") else 0), y),
            (b - (5 if direction in ("right", "both") else 0), y)], ORANGE, 1.5)
    if direction in ("right", "both"):
        head(c, b, y, "right")
    if direction in ("left", "both"):
        head(c, a, y, "left")
    if text:
        c.text((a + b) / 2, y - 14, text, 9, colour=ORANGE_TEXT)


# --- common layouts -------------------------------------------------------

def pc_lan_zuvo(c, screen="plain", pc_name="PC", lan="LAN", xs=(34, 106, 188)):
    xp, xl, xz = xs
    net(c, [(xp, CY - 4), (xz, CY - 4)])
    pc(c, xp, screen=screen, name=pc_name)
    cloud(c, xl, CY - 4, 60, 36, lan)
    zuvo(c, xz)


def hosts_lan_zuvo(c, direction, xs=(30, 104, 188)):
    """Three hosts on the network; arrow heads show who sends."""
    xh, xl, xz = xs
    ys = (22, 56, 90)
    for y in ys:
        net(c, [(xh, y - 2), (xl - 12, y - 2), (xl - 12, CY - 4)])
    net(c, [(xl, CY - 4), (xz, CY - 4)])
    pcs(c, xh, ys, name=None)
    for y in ys:
        if direction == "in":
            head(c, xl - 16, y - 2, "right", 4.5)
        else:
            head(c, xh + 15, y - 2, "left", 4.5)
    cloud(c, xl + 6, CY - 4, 56, 36, "LAN")
    zuvo(c, xz)
    c.text(xh, 106, "Hosts", 9)


# --- the 21 pictures --------------------------------------------------------

def comvia(c):
    pc_lan_zuvo(c, screen="com")
    arrow(c, 56, 162, "both", "COM port redirection")
    serial(c, 214, 300)
    serial_device(c, 310)


def modem_chain(c, screen="plain", far="PSTN", xs=(28, 88, 160, 240, 318)):
    xp, xl, xz, xm, xf = xs
    net(c, [(xp, CY - 4), (xz, CY - 4)])
    serial(c, xz + 26, xm - 20)
    phone(c, xm + 20, xf - 20, CY - 1)
    pc(c, xp, screen=screen)
    cloud(c, xl, CY - 4, 54, 34, "LAN")
    zuvo(c, xz)
    modem(c, xm)
    cloud(c, xf, CY - 4, 60, 36, far)


def modem_(c):
    modem_chain(c)
    arrow(c, 270, 300, "both", "Dial in / out")


def modememulation(c):
    pc_lan_zuvo(c, pc_name="Server", lan="LAN")
    arrow(c, 56, 162, "both", "Data over the network")
    serial(c, 214, 292, text="AT commands")
    card_reader(c, 310)
    c.text(188, 102, "(acts as modem)", 8, colour=SLATE)


def printer_(c):
    pc_lan_zuvo(c, pc_name="UNIX host")
    arrow(c, 56, 162, "right", "Print job (LPD)")
    serial(c, 214, 288)
    printer(c, 310)


def terminal_(c):
    pc_lan_zuvo(c, pc_name="Host")
    arrow(c, 56, 162, "both", "Login session")
    serial(c, 214, 290)
    terminal(c, 312)


def consolemanagement(c):
    pc_lan_zuvo(c, screen="shell", pc_name="Admin PC")
    arrow(c, 56, 162, "both", "Console access")
    serial(c, 214, 282, text="Console")
    router(c, 312)


def serialbridge(c):
    xs = (28, 104, 180, 256, 332)
    serial(c, xs[0], xs[1] - 26, text=None)
    net(c, [(xs[1], CY - 4), (xs[3], CY - 4)])
    serial(c, xs[3] + 26, xs[4], text=None)
    serial_device(c, xs[0])
    zuvo(c, xs[1])
    cloud(c, xs[2], CY - 4, 50, 34, "LAN")
    zuvo(c, xs[3])
    serial_device(c, xs[4])
    arrow(c, 58, 302, "both", "Serial data tunnelled over the network")


def incomingnetwork(c):
    hosts_lan_zuvo(c, "in")
    arrow(c, 136, 170, "right", "Connect")
    serial(c, 214, 296)
    serial_device(c, 316)


def outgoingnetwork(c):
    hosts_lan_zuvo(c, "out")
    arrow(c, 136, 170, "left", "Connect")
    serial(c, 214, 296)
    serial_device(c, 316)


def custom(c):
    pc_lan_zuvo(c, screen="browser", pc_name="Browser")
    arrow(c, 56, 162, "right", "Web interface")
    serial(c, 214, 296)
    serial_device(c, 316)


def modeminraw(c):
    modem_chain(c)
    arrow(c, 270, 300, "left", "Incoming call")
    arrow(c, 50, 134, "both", "Clear text data")


def modeminppp(c):
    modem_chain(c)
    arrow(c, 270, 300, "left", "Incoming call")
    arrow(c, 50, 134, "both", "PPP access to the LAN")


def modemoutraw(c):
    modem_chain(c)
    arrow(c, 262, 306, "right", "Dial out")
    arrow(c, 50, 134, "both", "Clear text data")


def modemoutppp(c):
    modem_chain(c, far="Internet")
    arrow(c, 262, 306, "right", "PPP dial-out")


def modemcomvia(c):
    modem_chain(c, screen="com")
    arrow(c, 50, 134, "both", "COM port / TAPI")
    arrow(c, 270, 300, "both", "Dial in / out")


def incoming_one(c, text, screen="plain"):
    pc_lan_zuvo(c, screen=screen)
    arrow(c, 56, 162, "right", text)
    serial(c, 214, 296)
    serial_device(c, 316)


def tcpserver(c):
    incoming_one(c, "TCP connection")


def telnet(c):
    incoming_one(c, "Telnet session", screen="shell")


def ssh(c):
    incoming_one(c, "SSH session", screen="shell")
    padlock(c, 146, CY - 4)


def udpserver(c):
    hosts_lan_zuvo(c, "in")
    arrow(c, 136, 170, "right", "UDP")
    serial(c, 214, 296)
    serial_device(c, 316)


def tcpclient(c):
    pc_lan_zuvo(c, pc_name="Server")
    arrow(c, 56, 162, "left", "TCP connection")
    serial(c, 214, 296)
    serial_device(c, 316)


def udpclient(c):
    hosts_lan_zuvo(c, "out")
    arrow(c, 136, 170, "left", "UDP")
    serial(c, 214, 296)
    serial_device(c, 316)


PICTURES = {
    "comvia": comvia,
    "modem": modem_,
    "modememulation": modememulation,
    "printer": printer_,
    "terminal": terminal_,
    "consolemanagement": consolemanagement,
    "serialbridge": serialbridge,
    "incomingnetwork": incomingnetwork,
    "outgoingnetwork": outgoingnetwork,
    "custom": custom,
    "modeminraw": modeminraw,
    "modeminppp": modeminppp,
    "modemoutraw": modemoutraw,
    "modemoutppp": modemoutppp,
    "modemcomvia": modemcomvia,
    "tcpserver": tcpserver,
    "telnet": telnet,
    "ssh": ssh,
    "udpserver": udpserver,
    "tcpclient": tcpclient,
    "udpclient": udpclient,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.dirname(here), help="folder for the GIF files")
    ap.add_argument("names", nargs="*", help="only these pictures")
    args = ap.parse_args()
    for f in (FONT_REGULAR, FONT_BOLD):
        if not os.path.exists(f):
            sys.exit(f"missing font {f} (install fonts-dejavu-core)")
    names = args.names or list(PICTURES)
    for name in names:
        for suffix, scale in SCALES.items():
            c = Canvas(scale)
            PICTURES[name](c)
            path = os.path.join(args.out, name + suffix + ".gif")
            c.finish().save(path, optimize=False)
            print(path)


if __name__ == "__main__":
    main()
