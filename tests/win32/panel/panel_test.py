#!/usr/bin/env python3
"""inkslab-panel.exe under Wine on an Xvfb display of its own.

settings: the window shows the stored settings as a driver load reads them;
Tab reaches every control; controls set through their messages and Apply
store only the values that changed, in the stored forms inkslab config
writes; a speed that does not read stores nothing and says why; the status
line says the configured port does not exist.
applications: the Applications page is on the screen, painted, and Tab goes
round its controls; it lists the programs the driver recorded and the ones
with a profile of their own, and a choice stores the program's own profile
or removes it.
ink: with padsim drawing the built-in signature on a COM port, the test area
shows the ink where the signature is, upright (the underline below the
name); "Save as SVG" writes the SVG that inkslab capture writes for the same
stream; Clear empties the area. With --shots, screenshots of the window go
there (ink: empty and with the signature; find: after Find my pad;
applications: the page after a choice). Both
run the window as the package installs it, its driver in the system folder.
find: "Find my pad" with padsim on one listed COM port and nothing on the
others selects that port, the mode and the speed, with detect's lines, the
long one wrapped.
gaps: the pen down from before the window opens: after Apply and after Find
my pad the ink goes on as strokes of their own, never a line across the gap;
with the port switched to one with no pad the status says so, pen up.
service: with the pad service reading the configured port, Find my pad
takes its word: the pad is found there.
pressure: a line drawn lightly is a hairline, one drawn hard several times
as wide.
mouse: mouse mode on and off: an area on no monitor or malformed stores
nothing and says why; on stores MouseMode and MouseArea, the user's logon
entry and starts the pad service, which says it drives the mouse; off
stores it, removes the entry, and the service stops mouse mode and ends.

usage: panel_test.py SCENARIO --panel EXE --probe EXE --inkslab EXE --service EXE
                     --padsim PROGRAM --wine-run SCRIPT --com N --work DIR
                     [--shots DIR]
       panel_test.py --list
"""

import argparse
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import scenario_list  # noqa: E402
from xvfb_display import Display, DisplayFailure  # noqa: E402

KEY = r"HKCU\Software\Corvane\inkSlab"
PORTS_KEY = r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM"
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
# The virtual desktop the window runs in: Wine draws the window's frame.
DESKTOP = (1100, 760)


class Failure(Exception):
    pass


def control_ids():
    """The control identifiers, from the panel's own header."""
    ids = {"IDOK": 1, "IDCANCEL": 2}
    with open(os.path.join(SOURCE, "tools", "panel", "panel_ids.h")) as f:
        for name, value in re.findall(r"(IDC_PANEL_\w+) = (\d+)", f.read()):
            ids[name[len("IDC_PANEL_"):].lower()] = int(value)
    return ids


ID = control_ids()


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Harness:
    def __init__(self, args, display):
        self.args = args
        self.display = display
        self.env = dict(os.environ, DISPLAY=display.name)
        self.panel = None

    def wine(self, *argv, timeout=60, check=True):
        # Output through files, not pipes: a Wine program may leave a process
        # behind (the server's services) that would hold a pipe open.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            r = subprocess.run([self.args.wine_run] + list(argv), stdout=out, stderr=err,
                               stdin=subprocess.DEVNULL, timeout=timeout, env=self.env)
            out.seek(0)
            err.seek(0)
            text = out.read().decode("utf-8", "replace").replace("\r", "")
            if check and r.returncode != 0:
                raise Failure("%s: exit %d\n%s%s" % (" ".join(argv), r.returncode, text,
                                                     err.read().decode("utf-8", "replace")))
        return r.returncode, text

    def probe(self, *steps, timeout=120):
        argv = [str(s) for s in steps]
        code, out = self.wine(self.args.probe, *argv, timeout=timeout, check=False)
        if code != 0:
            raise Failure("probe %s: %s" % (" ".join(argv), out.strip()))
        return out

    def text(self, control):
        return self.probe("text", ID[control]).rstrip("\n")

    def selected(self, control):
        return self.probe("selected", ID[control]).rstrip("\n")

    def clear_settings(self):
        self.wine("reg", "delete", KEY, "/f", check=False)

    def set_value(self, name, data):
        self.wine("reg", "add", KEY, "/v", name, "/t", "REG_SZ", "/d", data, "/f")

    def values(self):
        """Every value of the settings key: {name: (type, data)}."""
        code, out = self.wine("reg", "query", KEY, check=False)
        found = {}
        for line in out.splitlines():
            parts = line.split(None, 2)
            if code == 0 and len(parts) >= 2 and parts[1].startswith("REG_"):
                found[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
        return found

    def start_panel(self, program=None):
        self.panel = subprocess.Popen([self.args.wine_run, program or self.args.panel],
                                      env=self.env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        self.probe("wait-window", 60)

    def install_panel(self):
        """The window as the package installs it: in a program folder with no
        wintab32.dll beside it, and the driver in the system folder that its
        kind of program loads from (SysWOW64 for a 32-bit one on 64-bit
        Windows). Returns the program and the driver's path as Windows names
        it."""
        windows = os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows")
        with open(self.args.panel, "rb") as f:
            head = f.read(4096)
        machine = struct.unpack_from("<H", head, struct.unpack_from("<I", head, 0x3C)[0] + 4)[0]
        wow = os.path.isdir(os.path.join(windows, "syswow64"))
        system = "system32" if machine == 0x8664 or not wow else "syswow64"
        shutil.copyfile(os.path.join(os.path.dirname(self.args.panel), "wintab32.dll"),
                        os.path.join(windows, system, "wintab32.dll"))
        folder = os.path.join(os.environ["WINEPREFIX"], "drive_c", "Program Files", "inkSlab")
        os.makedirs(folder, exist_ok=True)
        program = os.path.join(folder, "inkslab-panel.exe")
        shutil.copyfile(self.args.panel, program)
        return program, "C:\\windows\\%s\\wintab32.dll" % system

    def close_panel(self):
        if self.panel is None:
            return
        try:
            self.probe("close", 30)
        finally:
            try:
                self.panel.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.panel.kill()
                self.panel.wait()
            self.panel = None

    def rect(self, control):
        out = self.probe("rect", ID[control])
        return tuple(int(v) for v in out.split())


class Pad:
    def __init__(self, h, mode, ready=None, streaming=False, csv=None):
        self.link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com%d" % h.args.com)
        cmd = [h.args.padsim, "--mode", str(mode), "--symlink", self.link]
        if csv:
            cmd += ["--csv", csv]
        if streaming:
            cmd += [] if csv else ["--repeat", "40"]
        else:
            cmd += ["--wait-file", ready, "--delay", "1000", "--hold", "8000"]
        self.proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 30
        while not os.path.islink(self.link):
            if time.monotonic() > end or self.proc.poll() is not None:
                raise Failure("padsim did not make its pty")
            time.sleep(0.02)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait(timeout=30)
        if os.path.islink(self.link):
            os.remove(self.link)


def end_pad(h, pad, numbers, ready=None):
    """The pad gone, its ports no longer listed, its start signal removed."""
    pad.stop()
    list_ports(h, numbers, listed=False)
    if ready and os.path.exists(ready):
        os.remove(ready)


def list_ports(h, numbers, listed=True):
    """The system's port list (SERIALCOMM) with or without these COM ports."""
    for n in numbers:
        if listed:
            h.wine("reg", "add", PORTS_KEY, "/v", "inkslab-test%d" % n, "/t", "REG_SZ", "/d",
                   "COM%d" % n, "/f")
        else:
            h.wine("reg", "delete", PORTS_KEY, "/v", "inkslab-test%d" % n, "/f", check=False)


def expect(what, have, want):
    if have != want:
        raise Failure("%s: %r, expected %r" % (what, have, want))


# ---- settings -------------------------------------------------------------

def scenario_settings(h):
    h.clear_settings()
    # Mode 1 with its port, and a threshold that is no level (the driver
    # reads it as Normal): the window shows what a load makes of them.
    for name, data in (("protocolMode", "1"), ("bsPortNumber", "COM4"),
                       ("bslPresureTreshold", "10"), ("SumLen", "19")):
        h.set_value(name, data)
    before = h.values()
    h.start_panel()
    expect("mode", h.selected("mode"), "1: plain long frames")
    expect("port", h.selected("port"), "COM4 (not on this system now)")
    expect("speed", h.text("speed"), "115200")
    expect("threshold", h.selected("threshold"), "Normal (5)")
    expect("smoothing (mode 1 reads bsSumLen, not SumLen)", h.selected("smoothing"), "Exakt (4)")
    expect("compatibility", h.selected("compat"), "auto")
    expect("Apply with nothing changed", h.probe("enabled", ID["apply"]).strip(), "0")
    # The keyboard reaches every control, in the order the window shows them
    # (Apply, with nothing to store, is skipped), and comes round again.
    order = ["find", "findings", "mode", "speed", "threshold", "smoothing", "compat",
             "mouse_mode", "mouse_area", "clear", "save", "apps", "IDOK", "IDCANCEL", "port"]
    got = [int(v) for v in h.probe("tab", len(order)).split()]
    expect("the Tab order", got, [ID[c] for c in order])
    # No COM4 in this prefix: the test area says so, from the driver's log.
    h.probe("wait-text", ID["status"], "No pad: COM4 does not exist", 30)
    if "The pad service takes new pad settings at once" not in h.text("reload"):
        raise Failure("the window does not say when applications read the settings: %r"
                      % h.text("reload"))

    # A speed that does not read: nothing is stored, the window says why.
    h.probe("type", ID["speed"], "fast", "click", ID["apply"])
    message = h.text("message")
    if "whole number of bits per second" not in message or "Nothing was stored" not in message:
        raise Failure("bad speed: %r" % message)
    expect("values after a refused Apply", h.values(), before)

    # Three changes; the port, the mode and the odd threshold stay as stored.
    h.probe("type", ID["speed"], "57600", "select", ID["smoothing"], "Mild",
            "select", ID["compat"], "standard", "click", ID["apply"])
    message = h.text("message")
    if "Stored bsPortSpeed = 57600, bsSumLen = 8, Compatibility = standard in " \
            "HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab. No pad service runs now: " \
            "applications take them at their next start." not in message:
        raise Failure("Apply: %r" % message)
    want = dict(before)
    want.update({"bsPortSpeed": ("REG_SZ", "57600"), "bsSumLen": ("REG_SZ", "8"),
                 "Compatibility": ("REG_SZ", "standard")})
    expect("values after Apply", h.values(), want)
    expect("Apply after storing", h.probe("enabled", ID["apply"]).strip(), "0")

    # Mode 2 reads its own family: its defaults show, and only the mode and
    # the value changed are stored (by OK, which closes the window).
    h.probe("select", ID["mode"], "2: short frames")
    expect("mode 2 speed", h.text("speed"), "9600")
    expect("mode 2 smoothing", h.selected("smoothing"), "Exakt (4)")
    h.probe("select", ID["threshold"], "Gering", "click", ID["IDOK"])
    h.panel.wait(timeout=30)
    h.panel = None
    want.update({"protocolMode": ("REG_SZ", "2"), "elPresureTreshold": ("REG_SZ", "15")})
    expect("values after OK", h.values(), want)

    # Cancel stores nothing.
    h.start_panel()
    h.probe("select", ID["compat"], "classic", "click", ID["IDCANCEL"])
    h.panel.wait(timeout=30)
    h.panel = None
    expect("values after Cancel", h.values(), want)

    # A stored port name that names no port: the driver opens none, and the
    # test area says why.
    h.set_value("ePortNumber", "nope")
    h.start_panel()
    h.probe("wait-text", ID["status"], "No pad: the port setting", 30)
    h.probe("click", ID["IDCANCEL"])
    h.panel.wait(timeout=30)
    h.panel = None
    h.clear_settings()


# ---- applications -----------------------------------------------------------

APPS_KEY = KEY + r"\Applications"


def scenario_applications(h):
    h.clear_settings()
    # A program the driver recorded, one with a profile of its own only.
    h.wine("reg", "add", APPS_KEY + r"\paint.exe", "/v", "Profile", "/t", "REG_SZ", "/d",
           "standard", "/f")
    h.wine("reg", "add", APPS_KEY + r"\paint.exe", "/v", "Reason", "/t", "REG_SZ", "/d",
           "the setting Compatibility=auto, and the evidence WTQueueSizeSet", "/f")
    h.wine("reg", "add", APPS_KEY + r"\sign.exe", "/v", "Compatibility", "/t", "REG_SZ", "/d",
           "classic", "/f")
    h.start_panel(h.install_panel()[0])
    h.probe("click", ID["apps"], "apps-window", 30)
    # The page is on the screen, painted: its background shows wherever no
    # control covers it (read back from the screen).
    h.probe("apps-window", 30, "background", 30)
    # The keyboard goes round its controls, from the list it opens on.
    got = [int(v) for v in h.probe("apps-window", 30, "tab", 3).split()]
    expect("the page's Tab order", got, [ID["apps_profile"], ID["IDCANCEL"], ID["apps_list"]])
    lines = h.probe("apps-window", 30, "items", ID["apps_list"]).splitlines()
    paint = [l for l in lines if l.startswith("paint.exe: standard")]
    sign = [l for l in lines if l.startswith("sign.exe: not used yet, own: classic")]
    if not paint or "evidence WTQueueSizeSet" not in paint[0] or not sign:
        raise Failure("the programs listed: %r" % lines)
    # The window's own test area used the driver: it is listed too.
    if not any(l.startswith("inkslab-panel.exe: ") for l in lines):
        raise Failure("the panel itself is not listed: %r" % lines)
    h.probe("apps-window", 30, "pick", ID["apps_list"], "paint.exe",
            "select", ID["apps_profile"], "classic")
    if h.args.shots:
        h.display.shot(os.path.join(h.args.shots, "panel-applications.png"), (0, 0) + DESKTOP)
    if "paint.exe gets classic from its next start" not in \
            h.probe("apps-window", 30, "text", ID["apps_message"]):
        raise Failure("no word of the change")
    _, out = h.wine("reg", "query", APPS_KEY + r"\paint.exe", "/v", "Compatibility")
    if "classic" not in out:
        raise Failure("paint.exe's own profile was not stored: %r" % out)
    # Back to the global setting: the value goes.
    shown = h.probe("apps-window", 30, "pick", ID["apps_list"], "sign.exe",
                    "selected", ID["apps_profile"]).strip()
    expect("sign.exe's own profile shown", shown, "classic")
    h.probe("apps-window", 30, "select", ID["apps_profile"], "the global setting")
    code, _ = h.wine("reg", "query", APPS_KEY + r"\sign.exe", "/v", "Compatibility", check=False)
    if code == 0:
        raise Failure("sign.exe keeps its own profile after the global setting was chosen")
    h.probe("apps-window", 30, "close", 30)
    h.close_panel()
    h.clear_settings()


# ---- ink ------------------------------------------------------------------

def status_counts(status):
    m = re.search(r"(\d+) packets/s .* pen (up|down) .* (\d+) packets", status)
    if not m:
        raise Failure("status line %r" % status)
    return int(m.group(1)), m.group(2), int(m.group(3))


def wait_for_ink_end(h, seconds=60):
    """Until the pen is up and no packet has come for two seconds."""
    end = time.monotonic() + seconds
    last, since = -1, time.monotonic()
    while time.monotonic() < end:
        rate, pen, packets = status_counts(h.text("status"))
        if packets != last:
            last, since = packets, time.monotonic()
        elif packets > 0 and pen == "up" and rate == 0 and time.monotonic() - since > 2:
            return packets
        time.sleep(0.5)
    raise Failure("the signature never ended (%d packets)" % last)


def ink_pixels(png):
    """The dark pixels of a screenshot, as rows of booleans."""
    out = subprocess.run(["convert", png, "-colorspace", "Gray", "-threshold", "60%",
                          "-depth", "1", "pbm:-"], capture_output=True, timeout=60,
                         check=True).stdout
    # Binary PBM: "P4", width and height (comment lines may come between), then
    # one packed row after another.
    fields, rest = [], out
    while len(fields) < 3:
        if fields:
            rest = rest.lstrip()
        if rest.startswith(b"#"):
            rest = rest.split(b"\n", 1)[1]
            continue
        end = len(rest.split(None, 1)[0])
        fields.append(rest[:end])
        rest = rest[end + 1:]  # exactly one blank after the height: then the pixels
    width, height = int(fields[1]), int(fields[2])
    data = rest
    stride = (width + 7) // 8
    rows = []
    for y in range(height):
        row = data[y * stride:(y + 1) * stride]
        rows.append([bool(row[x // 8] & (0x80 >> (x % 8))) for x in range(width)])
    return rows


def columns_with_ink(rows, left, right):
    """The share of the columns left..right that have ink in any of the rows."""
    return sum(1 for x in range(left, right + 1) if any(r[x] for r in rows)) / (right - left + 1)


def check_ink(png):
    """Ink where the signature is, and upright: the wide underline below the name."""
    rows = ink_pixels(png)
    # A few pixels in from the view's edge.
    inner = [r[3:-3] for r in rows[3:-3]]
    ys = [y for y, r in enumerate(inner) if any(r)]
    xs = [x for r in inner for x, v in enumerate(r) if v]
    if len(xs) < 500:
        raise Failure("almost no ink in the test area (%d pixels)" % len(xs))
    top, bottom, left, right = min(ys), max(ys), min(xs), max(xs)
    width, height = len(inner[0]), len(inner)
    # The signature is centred on the pad and covers most of it.
    cx, cy = (left + right) / 2 / width, (top + bottom) / 2 / height
    if not (0.4 < cx < 0.6 and 0.35 < cy < 0.65):
        raise Failure("the ink is off centre (%.2f, %.2f of the area)" % (cx, cy))
    if not 0.5 < (right - left) / width < 0.95:
        raise Failure("the ink spans %.2f of the width" % ((right - left) / width))
    band = max(1, (bottom - top) // 4)
    lower = columns_with_ink(inner[bottom - band:bottom + 1], left, right)
    upper = columns_with_ink(inner[top:top + band + 1], left, right)
    # The underline runs under the whole name; the top quarter holds only the
    # tops of the tall letters.
    if lower < 0.85 or upper > 0.6:
        raise Failure("not upright: ink in %.0f%% of the columns of the bottom quarter, "
                      "%.0f%% of the top quarter" % (100 * lower, 100 * upper))


def scenario_ink(h):
    h.clear_settings()
    port = "COM%d" % h.args.com
    h.set_value("protocolMode", "1")
    h.set_value("bsPortNumber", port)
    ready = os.path.join(h.args.work, "ready")
    list_ports(h, (h.args.com,))
    pad = Pad(h, 1, ready=ready)
    try:
        program, driver = h.install_panel()
        h.start_panel(program)
        expect("port", h.selected("port"), port)
        # Installed, the window draws through the system folder's driver.
        if not h.text("library").lower().startswith("driver: " + driver.lower() + " (inkslab "):
            raise Failure("the test area loaded %r, not %s" % (h.text("library"), driver))
        # The driver's own word: the port is open and nothing has come.
        h.probe("wait-text", ID["status"], "No pad answers on %s yet (the port is open)" % port,
                30)
        if h.args.shots:
            h.display.shot(os.path.join(h.args.shots, "panel-empty.png"), (0, 0) + DESKTOP)
        open(ready, "w").close()
        h.probe("wait-text", ID["status"], "Pad found on " + port, 30)
        packets = wait_for_ink_end(h)
        if packets < 500:
            raise Failure("only %d packets of the signature" % packets)
        box = h.rect("ink")
        shot = os.path.join(h.args.work, "ink.png")
        h.display.shot(shot, box)
        check_ink(shot)
        if h.args.shots:
            h.display.shot(os.path.join(h.args.shots, "panel-signature.png"), (0, 0) + DESKTOP)
        svg = os.path.join(h.args.work, "panel.svg")
        h.probe("save-as", winpath(svg), 30)
        message = h.text("message")
        if not message.startswith("Saved the signature as ") or not os.path.exists(svg):
            raise Failure("Save as SVG: %r" % message)
        # Clear empties the area and the count.
        h.probe("click", ID["clear"], "wait-text", ID["status"], " 0 packets", 10)
        time.sleep(0.5)
        cleared = os.path.join(h.args.work, "cleared.png")
        h.display.shot(cleared, box)
        if sum(map(sum, ink_pixels(cleared))) > 4 * (box[2] - box[0] + box[3] - box[1]):
            raise Failure("ink left after Clear")
        h.close_panel()
    finally:
        end_pad(h, pad, (h.args.com,), ready)

    # The same stream through inkslab capture: the same SVG.
    pad = Pad(h, 1, ready=ready)
    try:
        capture_svg = os.path.join(h.args.work, "capture.svg")
        h.wine(h.args.inkslab, "capture", "--ready", winpath(ready), "--seconds", "40",
               "--idle", "1.5", "--quiet", "--svg", winpath(capture_svg), "--csv",
               winpath(os.path.join(h.args.work, "capture.csv")), timeout=120)
    finally:
        pad.stop()
    if open(svg).read() != open(capture_svg).read():
        raise Failure("the panel's SVG differs from inkslab capture's: %s, %s" % (svg,
                                                                                capture_svg))
    h.clear_settings()


# ---- find -----------------------------------------------------------------

def scenario_find(h):
    h.clear_settings()
    port = "COM%d" % h.args.com
    # The system lists the pad's port and another with nothing behind it.
    empty = h.args.com + 1
    list_ports(h, (h.args.com, empty))
    pad = Pad(h, 1, streaming=True)
    try:
        h.start_panel(h.install_panel()[0])
        expect("port before", h.selected("port"), "COM1")
        h.probe("click", ID["find"], "wait-text", ID["message"], "Listening on ", 10,
                "wait-text", ID["message"], "Found the pad on " + port, 60)
        lines = h.probe("items", ID["findings"]).splitlines()
        mine = [l for l in lines if l.startswith(port + ": ")]
        if not mine or not mine[0].startswith(port + ": protocol mode 1 (plain long frames) "
                                                     "at 115200 bit/s: "):
            raise Failure("the findings: %r" % lines)
        if ("COM%d: absent" % empty) not in lines:
            raise Failure("no line for the empty port: %r" % lines)
        # The long line of the pad wraps in the box rather than being cut.
        shown, sideways = (int(v) for v in h.probe("shown-lines", ID["findings"]).split())
        if shown <= len(lines) or sideways:
            raise Failure("the findings' %d lines show in %d lines%s" % (
                len(lines), shown, ", scrolling sideways" if sideways else ""))
        expect("port found", h.selected("port"), port)
        expect("mode found", h.selected("mode"), "1: plain long frames")
        expect("speed found", h.text("speed"), "115200")
        if h.args.shots:
            h.display.shot(os.path.join(h.args.shots, "panel-find.png"), (0, 0) + DESKTOP)
        h.probe("click", ID["apply"])
        # 115200 is the mode's default speed, as loaded: not written.
        expect("values after Apply", h.values(),
               {"protocolMode": ("REG_SZ", "1"), "bsPortNumber": ("REG_SZ", port)})
        h.close_panel()
    finally:
        end_pad(h, pad, (h.args.com, empty))
    h.clear_settings()


# ---- gaps -----------------------------------------------------------------

def long_stroke_csv(path, passes=4):
    """padsim samples of one stroke that never lifts: passes across the pad
    and back, one device unit a sample (a pass takes about 9.5 s at 400
    frames/s), each pass 400 units below the last."""
    rows, y = [], -600
    for k in range(passes):
        xs = list(range(-1900, 1901)) if k % 2 == 0 else list(range(1900, -1901, -1))
        rows += ["%d,%d,90" % (x, y) for x in xs]
        if k + 1 < passes:
            rows += ["%d,%d,90" % (xs[-1], y + d) for d in range(1, 401)]
            y += 400
    rows.append("%d,%d,0" % (xs[-1], y))
    with open(path, "w") as f:
        f.write("\n".join(rows) + "\n")


def svg_strokes(path):
    """The strokes of a saved SVG: each a list of segments (x1, y1, x2, y2,
    width), in the output rectangle's units."""
    with open(path) as f:
        text = f.read()
    number = r'"(-?[\d.]+)"'
    segment = re.compile(r"<line x1=%s y1=%s x2=%s y2=%s stroke-width=%s" % ((number,) * 5))
    return [[tuple(float(v) for v in m) for m in segment.findall(group)]
            for group in re.findall(r'<g class="stroke">(.*?)</g>', text, re.S)]


def longest_segment(strokes):
    return max((math.hypot(x2 - x1, y2 - y1) for s in strokes for x1, y1, x2, y2, _ in s),
               default=0.0)


def scenario_gaps(h):
    h.clear_settings()
    port = "COM%d" % h.args.com
    empty = "COM%d" % (h.args.com + 1)
    h.set_value("protocolMode", "1")
    h.set_value("bsPortNumber", port)
    list_ports(h, (h.args.com, h.args.com + 1))
    csv = os.path.join(h.args.work, "stroke.csv")
    long_stroke_csv(csv)
    # The pen is down before the window opens and stays down throughout.
    pad = Pad(h, 1, streaming=True, csv=csv)
    try:
        h.start_panel()
        h.probe("wait-text", ID["status"], "Pad found on " + port, 30,
                "wait-text", ID["status"], "pen down", 10)
        # Apply while the pen is down: the driver is loaded again.
        h.probe("select", ID["smoothing"], "Mild", "click", ID["apply"],
                "wait-text", ID["status"], "Pad found on " + port, 30,
                "wait-text", ID["status"], "pen down", 10)
        # Find my pad while the pen is down: the port is let go and taken again.
        h.probe("click", ID["find"], "wait-text", ID["message"], "Found the pad on " + port, 60,
                "wait-text", ID["status"], "Pad found on " + port, 30,
                "wait-text", ID["status"], "pen down", 10)
        svg = os.path.join(h.args.work, "gaps.svg")
        h.probe("save-as", winpath(svg), 30)
        strokes = svg_strokes(svg)
        # Neighbouring samples lie a device unit apart (half an output
        # unit); a line across a gap spans hundreds.
        if longest_segment(strokes) > 20:
            raise Failure("a segment of %.0f units joins the ink across a gap (%d strokes)"
                          % (longest_segment(strokes), len(strokes)))
        # The port switched to one with no pad while the pen is down: the
        # status follows the port now read.
        h.probe("select", ID["port"], empty, "click", ID["apply"],
                "wait-text", ID["status"], "No pad: %s does not exist" % empty, 30)
        status = h.text("status")
        if "pen up" not in status:
            raise Failure("after the switch to %s: %r" % (empty, status))
        h.close_panel()
    finally:
        end_pad(h, pad, (h.args.com, h.args.com + 1))
    h.clear_settings()


# ---- pressure -------------------------------------------------------------

def two_lines_csv(path, light, heavy):
    """padsim samples of two level lines across a mode 2 pad (x -600..600,
    y -300..300), the upper one drawn lightly, the lower one hard."""
    rows = []
    for y, pressure in ((-150, light), (150, heavy)):
        rows += ["%d,%d,%d" % (x, y, pressure) for x in range(-500, 501, 4)]
        rows.append("500,%d,0" % y)
    with open(path, "w") as f:
        f.write("\n".join(rows) + "\n")


def line_thickness(rows, top, bottom):
    """The median height of the ink in the columns of the middle half, in
    the rows top..bottom."""
    width = len(rows[0])
    heights = sorted(sum(1 for y in range(top, bottom) if rows[y][x])
                     for x in range(width // 4, 3 * width // 4))
    return heights[len(heights) // 2]


def scenario_pressure(h):
    h.clear_settings()
    port = "COM%d" % h.args.com
    # Short frames: pressure 0..127, the full range the driver announces.
    h.set_value("protocolMode", "2")
    h.set_value("ePortNumber", port)
    list_ports(h, (h.args.com,))
    csv = os.path.join(h.args.work, "lines.csv")
    two_lines_csv(csv, 10, 127)
    ready = os.path.join(h.args.work, "ready")
    pad = Pad(h, 2, ready=ready, csv=csv)
    try:
        h.start_panel()
        h.probe("wait-text", ID["status"], "No pad answers on %s yet" % port, 30)
        open(ready, "w").close()
        h.probe("wait-text", ID["status"], "Pad found on " + port, 30)
        wait_for_ink_end(h)
        shot = os.path.join(h.args.work, "lines.png")
        h.display.shot(shot, h.rect("ink"))
        rows = ink_pixels(shot)
        middle = len(rows) // 2
        light, heavy = line_thickness(rows, 3, middle), line_thickness(rows, middle, len(rows) - 3)
        # A light touch draws a hairline, a hard one a bold line.
        if not (light >= 1 and heavy >= 5 * light):
            raise Failure("the ink is %d pixels wide drawn lightly and %d drawn hard"
                          % (light, heavy))
        h.close_panel()
    finally:
        end_pad(h, pad, (h.args.com,), ready)
    h.clear_settings()


# ---- service --------------------------------------------------------------

def scenario_service(h):
    h.clear_settings()
    port = "COM%d" % h.args.com
    h.set_value("protocolMode", "1")
    h.set_value("bsPortNumber", port)
    # The test area's driver starts the pad service beside it, which reads
    # the port for every application.
    h.set_value("PadService", "on")
    list_ports(h, (h.args.com,))
    pad = Pad(h, 1, streaming=True)
    try:
        h.start_panel()
        h.probe("wait-text", ID["status"], "Pad found on " + port, 60)
        # The search leaves the service's port alone and takes its word: the
        # pad is there, read in the mode and at the speed set.
        h.probe("click", ID["find"], "wait-text", ID["message"],
                "Found the pad on %s, which the pad service reads for every application, in "
                "protocol mode 1 at 115200 bit/s. The settings say so already." % port, 60)
        lines = h.probe("items", ID["findings"]).splitlines()
        if not re.fullmatch(r"%s: read by the pad service \(process \d+\); pad present" % port,
                            lines[0] if lines else ""):
            raise Failure("the findings: %r" % lines)
        expect("port found", h.selected("port"), port)
        # The test area went on reading through the service meanwhile.
        h.probe("wait-text", ID["status"], "Pad found on " + port, 10)
        # Apply tells the running service, and says so.
        h.probe("select", ID["smoothing"], "Mild", "click", ID["apply"])
        message = h.text("message")
        if "Stored bsSumLen = 8 in HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab. The pad " \
                "service reads by them now, for every application it serves" not in message:
            raise Failure("Apply with the service: %r" % message)
        h.close_panel()
    finally:
        end_pad(h, pad, (h.args.com,))
    h.clear_settings()


# ---- mouse ----------------------------------------------------------------

RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"


def logon_entry(h):
    code, out = h.wine("reg", "query", RUN_KEY, "/v", "inkSlab Pad", check=False)
    m = re.search(r"REG_SZ\s+(.*)", out)
    return m.group(1).strip() if code == 0 and m else None


def service_says(h):
    code, out = h.wine(h.args.service, "--query", check=False)
    return out if code == 0 else None


def scenario_mouse(h):
    h.clear_settings()
    h.wine("reg", "delete", RUN_KEY, "/v", "inkSlab Pad", "/f", check=False)
    h.start_panel()
    expect("mouse mode at first", h.probe("checked", ID["mouse_mode"]).strip(), "0")
    expect("mouse area at first", h.text("mouse_area"), "")
    before = h.values()
    # The display has one monitor of the desktop's size.
    for area, reason in (("5000,0,100,100", "the area 5000,0,100,100 is on no monitor"),
                         ("2", "there is no monitor 2: this system has 1 monitor"),
                         ("1,2,3", "is no area")):
        h.probe("type", ID["mouse_area"], area, "click", ID["apply"])
        message = h.text("message")
        if reason not in message or "Nothing was stored" not in message:
            raise Failure("area %s: %r" % (area, message))
        expect("values after a refused area", h.values(), before)
    h.probe("type", ID["mouse_area"], "1", "click", ID["mouse_mode"], "click", ID["apply"])
    message = h.text("message")
    if "Mouse mode is on." not in message or "It starts at each logon." not in message:
        raise Failure("mouse mode on: %r" % message)
    want = dict(before)
    want.update({"MouseMode": ("REG_SZ", "on"), "MouseArea": ("REG_SZ", "1")})
    expect("values with mouse mode on", h.values(), want)
    entry = logon_entry(h)
    if not entry or not entry.strip('"').lower().endswith("inkslab-pad.exe"):
        raise Failure("the logon entry: %r" % entry)
    # The service started for it says what it drives (Wine offers no
    # synthetic pen input), over monitor 1 with the pad's aspect.
    end = time.monotonic() + 30
    said = None
    while time.monotonic() < end:
        said = service_says(h)
        if said and "mouse mode: on, drives mouse input over" in said:
            break
        time.sleep(0.3)
    else:
        raise Failure("the service does not run mouse mode: %r" % said)
    expect("Apply after storing", h.probe("enabled", ID["apply"]).strip(), "0")

    h.probe("click", ID["mouse_mode"], "click", ID["apply"])
    message = h.text("message")
    if "Mouse mode is off." not in message or "The pad service has stopped it." not in message:
        raise Failure("mouse mode off: %r" % message)
    want["MouseMode"] = ("REG_SZ", "off")
    expect("values with mouse mode off", h.values(), want)
    expect("the logon entry after off", logon_entry(h), None)
    # With no application left it ends, a few seconds later.
    end = time.monotonic() + 30
    while service_says(h) is not None:
        if time.monotonic() > end:
            raise Failure("the service still runs: %r" % service_says(h))
        time.sleep(0.5)
    h.close_panel()
    h.clear_settings()


# scenario: what runs it, and whether it needs a COM port of its own (find
# lists the next number too, as a port with nothing on it). The build runs
# each as the test panel_SCENARIO (--list).
SCENARIOS = {
    "settings": (scenario_settings, False),
    "applications": (scenario_applications, False),
    "mouse": (scenario_mouse, False),
    "ink": (scenario_ink, True),
    "find": (scenario_find, True),
    "gaps": (scenario_gaps, True),
    "service": (scenario_service, True),
    "pressure": (scenario_pressure, True),
}


def main():
    if scenario_list.answer_list((name, com, {}) for name, (_, com) in SCENARIOS.items()):
        return 0
    p = argparse.ArgumentParser()
    p.add_argument("scenario", choices=sorted(SCENARIOS))
    p.add_argument("--panel", required=True)
    p.add_argument("--probe", required=True)
    p.add_argument("--inkslab", required=True)
    p.add_argument("--service", required=True)
    p.add_argument("--padsim", required=True)
    p.add_argument("--wine-run", required=True)
    p.add_argument("--com", type=int, default=5)
    p.add_argument("--work", required=True)
    p.add_argument("--shots")
    args = p.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    display = h = None
    try:
        display = Display(DESKTOP)
        h = Harness(args, display)
        # Every program of the prefix on one virtual desktop: the probe finds
        # the window, and Wine draws its frame for the screenshots.
        h.wine("reg", "add", r"HKCU\Software\Wine\Explorer", "/v", "Desktop", "/d", "Default",
               "/f")
        h.wine("reg", "add", r"HKCU\Software\Wine\Explorer\Desktops", "/v", "Default", "/d",
               "%dx%d" % DESKTOP, "/f")
        # The prefix's server and desktop anew, on this display (they may have
        # been started without one), apart from the test's output.
        subprocess.run(["wineserver", "-k"], env=h.env, timeout=60)
        for argv in (["wineserver", "-p"], [args.wine_run, "cmd.exe", "/c", "exit"]):
            subprocess.run(["setsid"] + argv, env=h.env, timeout=120, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        SCENARIOS[args.scenario][0](h)
    except (Failure, DisplayFailure, subprocess.TimeoutExpired, subprocess.CalledProcessError,
            OSError) as e:
        # OSError: a program the test needs is missing (scripts/setup installs them).
        print("FAIL:", e)
        return 1
    finally:
        if h is not None:
            if h.panel is not None and h.panel.poll() is None:
                h.panel.kill()
                h.panel.wait()
            # The prefix's programs end with its server; the display goes last.
            subprocess.run(["wineserver", "-k"], env=h.env, timeout=60)
        if display is not None:
            display.stop()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
