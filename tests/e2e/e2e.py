#!/usr/bin/env python3
"""End-to-end tests of wintab32.dll under Wine with a simulated pad.

Each scenario stores settings in the Wine registry (through the client),
maps padsim's pseudo-terminal to a COM port of the prefix, runs e2e_client
(a Wintab application that uses only the exported entry points) and checks
its record, message by message and packet by packet, against what padsim
says it sent, run through the driver's documented filter, pen and mapping
rules (model.py). The client tells when its context is open through a file;
padsim starts only after the port's open time, since the driver discards
whatever the port received before.

usage: e2e.py SCENARIO --com N --client EXE --padsim PROGRAM --work DIR
       e2e.py --list
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import model  # noqa: E402
import scenario_list  # noqa: E402

ID = "inkSlab signaturecapture 1.0"
OPEN_MS = {0: 200, 1: 600, 2: 600, 3: 200}  # the port's open time (breaks in 1, 2)
STEP_HALF_MS = {0: 5, 1: 5, 2: 20, 3: 5}
SPEED_FLAGS = {9600: termios.B9600, 19200: termios.B19200, 38400: termios.B38400,
               57600: termios.B57600, 115200: termios.B115200, 230400: termios.B230400}
OUT = (10000, 8000)  # the client's output rectangle
WAIT_S = 60


class Failure(Exception):
    pass


def winpath(path):
    """A Unix path as Wine's Z: drive sees it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wait_for(predicate, what, limit=WAIT_S):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.01)
    raise Failure("timed out waiting for " + what)


def held_stroke(seed, points=60):
    """The pen lifted, then set down for one stroke and left down: the
    stream ends while it presses."""
    samples = [(0, 0, 0)] * 6
    for i in range(points):
        samples.append((-900 + 25 * i + seed, 200 + int(300 * math.sin(i / 9)),
                        min(100, 20 + 8 * i)))
    return samples


def strokes(seed, count=3, points=40):
    """Pen samples (x, y, pressure) in device units: a few smooth strokes
    with a light start and end, each followed by the pen lifted."""
    samples = [(0, 0, 0)] * 6
    for s in range(count):
        x0 = -1500 + 900 * s + 37 * seed
        y0 = -400 + 120 * ((s + seed) % 3)
        for i in range(points):
            t = i / (points - 1)
            x = int(x0 + 600 * t)
            y = int(y0 + 500 * t * (1 - t) * (1 if s % 2 else -1) + 40 * ((i * 7 + seed) % 5))
            p = int(10 + 110 * min(1.0, 4 * t, 4 * (1 - t)))  # 10 .. 120
            samples.append((x, y, p))
        samples.extend([(x, y, 0)] * 4)
    # One jump of more than 250 units without lifting the pen: the driver
    # cuts the stroke there.
    samples.extend([(300, 300, 90), (310, 305, 90), (320, 310, 90),
                    (700, 310, 90), (710, 312, 90), (720, 315, 90), (730, 318, 90)])
    samples.extend([(0, 0, 0)] * 8)
    return samples


class Pad:
    """One padsim run: a new pseudo-terminal mapped to the COM port, which
    starts streaming when the harness creates its start file."""

    def __init__(self, h, name, mode, samples, speed, key=None, faults=(), usb=False, pause=None):
        self.h = h
        # (I, PATH): padsim waits before sample I until the client makes PATH.
        self.pause = pause
        self.usb = usb
        self.name = name
        self.mode = mode
        self.csv = os.path.join(h.work, name + ".samples.csv")
        self.emit = os.path.join(h.work, name + ".expected.csv")
        self.start = os.path.join(h.work, name + ".start")
        self.log = os.path.join(h.work, name + ".padsim.log")
        with open(self.csv, "w") as f:
            f.write("x,y,pressure\n")
            for x, y, p in samples:
                f.write("%d,%d,%d\n" % (x, y, p))
        self.frames = len(samples)
        self.frame_ms = (6 if mode == 2 else 10) * 10 * 1000 / speed
        # As fast as the line speed allows: faster than the pad's nominal
        # rate, so the driver's time stamps run ahead of real time. The pty
        # stays until stop().
        cmd = [h.padsim, "--mode", str(mode), "--csv", self.csv, "--fast", "--baud", str(speed),
               "--symlink", h.com_link, "--wait-file", self.start, "--emit", self.emit,
               "--hold", "3600000"]
        if key:
            cmd += ["--key", key]
        for fault in faults:
            cmd += ["--fault", fault]
        if usb:  # in packets of up to 62 bytes at the adapter's 16 ms timer
            cmd.append("--usb")
        if pause:
            cmd += ["--pause-at", str(pause[0]), "--resume-file", pause[1]]
        self.logf = open(self.log, "w")
        self.proc = subprocess.Popen(cmd, stdout=self.logf, stderr=subprocess.STDOUT)
        # padsim prints the slave's path first, then links the COM port to it.
        try:
            wait_for(lambda: self.proc.poll() is not None or
                     (self.printed_slave() and os.path.islink(h.com_link) and
                      os.readlink(h.com_link) == self.printed_slave()),
                     "padsim's pseudo-terminal")
        except Failure:
            self.stop()
            raise
        if self.proc.poll() is not None:
            self.stop()
            raise Failure("padsim ended at start; see " + self.log)
        self.slave = self.printed_slave()

    def printed_slave(self):
        with open(self.log) as f:
            first = f.readline()
        return first.strip() if first.endswith("\n") else None

    def assert_port_untouched(self, speed):
        """The driver has not set the line up (a new pty is not at `speed`)."""
        if self.line_speed() == SPEED_FLAGS[speed]:
            raise Failure("the port was opened while the context was disabled")

    def line_speed(self):
        fd = os.open(self.slave, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            return termios.tcgetattr(fd)[5]
        finally:
            os.close(fd)

    def stream(self, speed):
        """Lets padsim stream once the port is open, waits until it is done,
        and gives the driver time to deliver (its silence pass, 50 ms)."""
        # The driver sets the line up, waits (200 ms, 600 ms with breaks)
        # and then discards what the port holds; padsim starts after that.
        try:
            wait_for(lambda: self.line_speed() == SPEED_FLAGS[speed],
                     "the driver to set the port to %d bit/s" % speed, limit=30)
        except Failure:
            raise Failure("the port was not set to %d bit/s" % speed)
        time.sleep((OPEN_MS[self.mode] + 400) / 1000)
        open(self.start, "w").close()
        frames = self.frames
        if self.pause:
            time.sleep(self.pause[0] * self.frame_ms / 1000)
            wait_for(lambda: os.path.exists(self.pause[1]) or self.proc.poll() is not None,
                     "the client to act at the pause")
            frames -= self.pause[0]
        time.sleep(0.05 + frames * self.frame_ms / 1000 + 0.3 + (0.02 if self.usb else 0))
        if self.proc.poll() is not None:
            raise Failure("padsim ended while streaming; see " + self.log)

    def sent(self):
        """What padsim says the decoder makes of each frame: a sample, or
        a dropped frame (pressure 0)."""
        out = []
        with open(self.emit) as f:
            next(f)
            for line in f:
                _, x, y, p, _, _, _, status = line.strip().split(",")
                out.append((int(x), int(y), int(p)) if status == "ok" else (0, 0, 0))
        return out

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.logf.close()


class Harness:
    def __init__(self, args):
        self.work = os.path.abspath(args.work)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.prefix = os.environ.get("WINEPREFIX")
        if not self.prefix:
            raise Failure("WINEPREFIX is not set")
        self.com = args.com
        self.com_link = os.path.join(self.prefix, "dosdevices", "com%d" % args.com)
        self.client_exe = args.client
        self.padsim = args.padsim
        self.record = os.path.join(self.work, "record.txt")
        self.sync = os.path.join(self.work, "sync")
        os.makedirs(self.sync)
        self.pads = []
        self.expected = []  # (line, burst) with "T" for a packet's time
        self.client = None
        self.pen = model.Pen()
        self.names = {}
        if os.path.lexists(self.com_link):
            os.remove(self.com_link)
        # The prefix's wineserver outlives the test that starts it; started
        # from a client it would keep this test's output open (and ctest
        # waiting) until the last Wine program of the whole run ends. One
        # started here is detached; if a server runs already it just exits.
        subprocess.Popen(["wineserver"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)

    # -- the client ---------------------------------------------------------
    def start_client(self, settings, steps, key=None, wtpacket=False, installed=False):
        cmd = ["wine", self.client_exe, "--record", winpath(self.record),
               "--sync", winpath(self.sync), "--out", "%dx%d" % OUT]
        if wtpacket:
            cmd.append("--wtpacket")
        if installed:
            cmd.append("--installed")
        for name, value in settings.items():
            cmd += ["--set", "%s=%s" % (name, value)]
        if key:
            cmd += ["--key", key]
        self.client_log = open(os.path.join(self.work, "client.log"), "w")
        self.client = subprocess.Popen(cmd + steps, stdout=self.client_log,
                                       stderr=subprocess.STDOUT)

    def await_client(self, name):
        path = os.path.join(self.sync, name)
        wait_for(lambda: os.path.exists(path) or self.client.poll() is not None,
                 "the client's " + name)
        if not os.path.exists(path):
            raise Failure("the client ended (exit code %s) before %s; see client.log"
                          % (self.client.poll(), name))

    def touch(self, name):
        open(os.path.join(self.sync, name), "w").close()

    def pad(self, name, mode, samples, speed, key=None, faults=(), usb=False, pause=None):
        p = Pad(self, name, mode, samples, speed, key, faults, usb, pause)
        self.pads.append(p)
        return p

    # -- what the record must hold ------------------------------------------
    def expect(self, line):
        self.expected.append((line, None))

    def expect_header(self, mode):
        ext = (1200, 600) if mode == 2 else (4075, 2415)
        self.ctx = (0, 0, ext[0], ext[1], OUT[0], OUT[1])
        self.expect("ID " + ID)
        self.expect("CONTEXT 0 0 %d %d %d %d 0 0" % (ext[0], ext[1], OUT[0], OUT[1]))

    def expect_open(self, enable, handle, first):
        if first:
            self.expect("MSG CTXOPEN %s 0x00000000" % handle)
        self.expect("CALL open %d %s" % (enable, handle))
        if first:
            self.expect("MSG PROXIMITY %s 0xffffffff" % handle)

    def expect_close(self, handle, context):
        self.expect("MSG CTXCLOSE %s 0x00000000" % context)
        self.expect("CALL close %s 1" % context)

    def expect_events(self, events, handle=None, pad=None):
        for e in events:
            if e[0] == "prox":
                self.expect("MSG PROXIMITY %s 0x%08x" % (e[1], e[2]))
            else:
                _, x, y, w = e
                px, py = model.map_point(x, y, self.ctx)
                self.expect("MSG PACKET 1 %s" % handle)
                self.expected.append((
                    "PKT %s 0 T 0 1 0 %s %d %d 0 %d 0 0 0 0"
                    % (handle, "0xffffffff" if w else "0x00000000", px, py, w),
                    (pad.name, STEP_HALF_MS[pad.mode])))

    def expect_burst(self, pad, handle, window, threshold):
        self.expect_events(self.pen.run(pad.sent(), window, threshold, handle), handle, pad)

    def burst(self, pad, ready, handle, window, threshold, speed):
        """Once the client says `ready` (its port is being opened), padsim
        streams; the record must then hold what the pen did."""
        self.await_client(ready)
        pad.stream(speed)
        self.expect_burst(pad, handle, window, threshold)

    # -- the verdict ---------------------------------------------------------
    def finish(self):
        try:
            self.client.wait(WAIT_S)
        except subprocess.TimeoutExpired:
            self.client.kill()
            raise Failure("the client did not end")
        self.expect("END")
        if self.client.returncode != 0:
            raise Failure("the client failed (%d); see client.log" % self.client.returncode)
        with open(self.record) as f:
            got = [line.rstrip("\n") for line in f]
        self.compare(got)

    def compare(self, got):
        stamps = {}
        for i, (want, burst) in enumerate(self.expected):
            have = got[i] if i < len(got) else "(nothing)"
            ok = have == want
            if burst is not None:
                # The stamp (field 4) is checked below, with the time the
                # client fetched the packet (the last field, "@ms").
                h, w = have.split(), want.split()
                ok = (len(h) == len(w) + 1 and h[-1].startswith("@") and
                      h[:3] + h[4:-1] == w[:3] + w[4:])
                if ok:
                    stamps.setdefault(burst, []).append((int(h[3]), int(h[-1][1:])))
            if not ok:
                lo = max(0, i - 4)
                context = "\n".join("    %s" % line for line in got[lo:i])
                raise Failure("record line %d differs\n  expected: %s\n  received: %s\n"
                              "  after:\n%s\n  (%d lines expected, %d received; see %s)"
                              % (i + 1, want, have, context, len(self.expected), len(got),
                                 self.record))
        if len(got) > len(self.expected):
            raise Failure("unexpected record lines from %d on: %s"
                          % (len(self.expected) + 1, got[len(self.expected)]))
        for (name, step), times in stamps.items():
            problems = model.check_stamps(times, step)
            if problems:
                raise Failure("time stamps of %s: %s" % (name, "; ".join(problems[:5])))

    def cleanup(self):
        for p in self.pads:
            p.stop()
        if self.client is not None and self.client.poll() is None:
            self.client.kill()
        if os.path.lexists(self.com_link):
            os.remove(self.com_link)


# -- scenarios ------------------------------------------------------------------

def one_stream(h, mode, settings, window, threshold, speed, key=None, seed=1, faults=(),
               installed=False, usb=False):
    """Open with enable, one stream of strokes (with damaged frames), close."""
    h.expect_header(mode)
    pad = h.pad("burst1", mode, strokes(seed), speed, key, faults, usb)
    h.start_client(settings, ["open:1", "ready:open1", "wait:done1", "quiet:1000", "close"], key,
                   installed=installed)
    h.expect_open(1, "h1", True)
    h.burst(pad, "open1", "h1", window, threshold, speed)
    h.touch("done1")
    h.expect_close("h1", "h1")
    h.finish()


def mode0_scrambled(h):
    # Plain names; the mode-1 names hold decoys that must not be used (COM0
    # is no port at all).
    one_stream(h, 0, {"protocolMode": "0", "PortNr": "COM%d" % h.com, "PortSpeed": "230400",
                      "lPresureTreshold": "15", "SumLen": "8", "bsPortNumber": "COM0",
                      "bsSumLen": "19", "bslPresureTreshold": "1"},
               window=8, threshold=15, speed=230400, key="1b2c3d4e5f", seed=1,
               faults=["noise@30", "skip@70", "invalid@100"])


def mode1_plain(h):
    one_stream(h, 1, {"protocolMode": "1", "bsPortNumber": "COM%d" % h.com,
                      "bsPortSpeed": "230400", "bslPresureTreshold": "30", "bsSumLen": "14",
                      "PortNr": "COM0", "SumLen": "19", "lPresureTreshold": "1"},
               window=14, threshold=30, speed=230400, seed=2,
               faults=["checksum@30", "missing@75", "resync@110"])


def usb_adapter(h):
    """mode1_plain's pad behind a USB serial adapter: its bytes come in
    packets of up to 62 bytes, at the adapter's latency timer, now and then
    a short one; the record must be the same, packet for packet."""
    one_stream(h, 1, {"protocolMode": "1", "bsPortNumber": "COM%d" % h.com,
                      "bsPortSpeed": "230400", "bslPresureTreshold": "30", "bsSumLen": "14",
                      "PortNr": "COM0", "SumLen": "19", "lPresureTreshold": "1"},
               window=14, threshold=30, speed=230400, seed=2,
               faults=["checksum@30", "missing@75", "resync@110"], usb=True)


def mode2_short(h):
    one_stream(h, 2, {"protocolMode": "2", "ePortNumber": "COM%d" % h.com,
                      "ePortSpeed": "19200", "elPresureTreshold": "1", "eSumLen": "4",
                      "PortNr": "COM0", "lPresureTreshold": "30"},
               window=4, threshold=1, speed=19200, seed=3,
               faults=["invalid@30", "resync@60", "missing@100", "noise@120"])


def mode3_key_learning(h):
    # Key frames only: the driver learns the key and queues no point.
    settings = {"protocolMode": "3", "PortNr": "COM%d" % h.com, "PortSpeed": "57600"}
    h.expect_header(3)
    pad = h.pad("burst1", 3, strokes(4), 57600, key="0a1b2c3d4e")
    h.start_client(settings, ["open:1", "ready:open1", "wait:done1", "quiet:1000", "close"])
    h.expect_open(1, "h1", True)
    h.await_client("open1")
    pad.stream(57600)
    h.touch("done1")
    h.expect_close("h1", "h1")
    h.finish()


def installed(h):
    """The driver as the installer left it, run by the installer's test:
    the settings it wrote for a silent install with PROTOCOLMODE=1 and this
    COM port (mode 1's default speed and levels), and the DLL from the
    system folder."""
    one_stream(h, 1, {}, window=4, threshold=5, speed=115200, seed=11,
               faults=["checksum@40"], installed=True)


def context_control(h):
    """Enable cycles, WTOpenA twice, WTClose twice, WTOpenA (disabled) after
    WTClose, each with the pad streaming where the port is open."""
    mode, window, threshold, speed = 1, 4, 5, 115200
    settings = {"protocolMode": "1", "bsPortNumber": "COM%d" % h.com}
    h.expect_header(mode)
    steps = ["open:1", "ready:s1", "wait:d1", "quiet:1000",            # stream 1
             "enable:0", "enable:0", "ready:off", "wait:g2",
             "enable:1", "ready:s2", "wait:d2", "quiet:1000", "ready:q2", "wait:g3",  # stream 2
             "open:1", "ready:s3", "wait:d3", "quiet:1000",            # second open: h2, stream 3
             "close", "close", "ready:closed", "wait:g4",
             "open:0", "pump:700", "ready:opened_off", "wait:g5",    # h3, port closed
             "enable:1", "ready:s4", "wait:d4", "quiet:1000",                  # stream 4
             "closehandle:1"]
    pad = h.pad("stream1", mode, strokes(5, count=2), speed)
    h.start_client(settings, steps)
    h.expect_open(1, "h1", True)
    h.burst(pad, "s1", "h1", window, threshold, speed)
    h.touch("d1")
    h.expect("CALL enable 0 1")
    h.expect("CALL enable 0 1")
    h.await_client("off")
    pad.stop()
    pad = h.pad("stream2", mode, strokes(6, count=2), speed)
    h.touch("g2")
    h.expect("CALL enable 1 1")
    h.burst(pad, "s2", "h1", window, threshold, speed)
    h.touch("d2")
    h.await_client("q2")
    pad.stop()
    pad = h.pad("stream3", mode, strokes(7, count=2), speed)
    h.touch("g3")
    h.expect_open(1, "h2", False)
    h.burst(pad, "s3", "h2", window, threshold, speed)
    h.touch("d3")
    h.expect_close("h2", "h2")
    h.expect("CALL close h2 1")  # no longer open: no second WT_CTXCLOSE
    h.await_client("closed")
    pad.stop()
    pad = h.pad("stream4", mode, strokes(8, count=2), speed)
    h.touch("g4")
    h.expect_open(0, "h3", True)
    h.await_client("opened_off")
    pad.assert_port_untouched(speed)
    h.touch("g5")
    h.expect("CALL enable 1 1")
    h.burst(pad, "s4", "h3", window, threshold, speed)
    h.touch("d4")
    # WTClose with the first, long superseded handle: the message carries
    # the handle passed.
    h.expect_close("h3", "h1")
    h.finish()


def missing_port(h):
    """The configured port does not exist: the run request is dropped, no
    message follows; a later WTEnable works once the port is there."""
    mode, window, threshold, speed = 0, 4, 5, 115200
    os.symlink(os.path.join(h.work, "no-such-tty"), h.com_link)
    settings = {"protocolMode": "0", "PortNr": "COM%d" % h.com}
    h.expect_header(mode)
    h.start_client(settings, ["open:1", "pump:1500", "ready:failed", "wait:there",
                              "enable:1", "ready:s1", "wait:d1", "quiet:1000", "close"])
    h.expect_open(1, "h1", True)
    h.await_client("failed")
    os.remove(h.com_link)
    pad = h.pad("stream1", mode, strokes(9, count=2), speed)
    h.touch("there")
    h.expect("CALL enable 1 1")
    h.burst(pad, "s1", "h1", window, threshold, speed)
    h.touch("d1")
    h.expect_close("h1", "h1")
    h.finish()


def unload_open(h):
    """FreeLibrary while the context is open and the port streams: the
    library ends its worker and unloads, and the process ends."""
    mode, window, threshold, speed = 1, 4, 5, 115200
    settings = {"protocolMode": "1", "bsPortNumber": "COM%d" % h.com}
    h.expect_header(mode)
    pad = h.pad("stream1", mode, strokes(10, count=2), speed)
    h.start_client(settings, ["open:1", "ready:s1", "wait:d1", "quiet:1000", "unload", "pump:300"])
    h.expect_open(1, "h1", True)
    h.burst(pad, "s1", "h1", window, threshold, speed)
    h.touch("d1")
    h.expect("CALL unload")
    h.finish()


def stop_pen_down(h):
    """The pad falls silent while the pen presses. WTEnable(0) then posts
    the leave message; after WTEnable(1) the pen is still down for the
    driver, so the first sample without pressure gives the pen-up point at
    the last position. WTClose ends the worker the same way, and a new
    worker's pen-up point lies at 0, 0. Packets come through WTPacket here."""
    mode, window, threshold, speed = 1, 4, 5, 115200
    settings = {"protocolMode": "1", "bsPortNumber": "COM%d" % h.com}
    h.expect_header(mode)
    steps = ["open:1", "ready:s1", "wait:d1", "quiet:1000",
             "enable:0", "ready:off", "wait:g2",
             "enable:1", "ready:s2", "wait:d2", "quiet:1000",
             "close", "ready:closed", "wait:g3",
             "open:1", "ready:s3", "wait:d3", "quiet:1000", "close"]
    pad = h.pad("held1", mode, held_stroke(1), speed)
    h.start_client(settings, steps, wtpacket=True)
    h.expect_open(1, "h1", True)
    h.burst(pad, "s1", "h1", window, threshold, speed)
    h.touch("d1")
    h.expect("CALL enable 0 1")
    h.expect_events(h.pen.stop("h1"))
    h.await_client("off")
    pad.stop()
    pad = h.pad("held2", mode, held_stroke(2), speed)
    h.touch("g2")
    h.expect("CALL enable 1 1")
    h.burst(pad, "s2", "h1", window, threshold, speed)
    h.touch("d2")
    # The worker posts its leave message before it ends; WTClose's own
    # message is sent straight to the window, ahead of the queue.
    h.expect_close("h1", "h1")
    h.expect_events(h.pen.stop("h1"))
    h.await_client("closed")
    pad.stop()
    pad = h.pad("strokes3", mode, strokes(3, count=1), speed)
    h.pen.new_worker()
    h.touch("g3")
    h.expect_open(1, "h2", True)
    h.burst(pad, "s3", "h2", window, threshold, speed)
    h.touch("d3")
    h.expect_close("h2", "h2")
    h.finish()


def threads_cpu_s(pid):
    """User and system time so far of a process's threads other than its
    first (the client's own message loop, which polls for the harness's
    files), in seconds: the driver's worker and Wine's helpers."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        if int(tid) == pid:
            continue
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue  # ended meanwhile
        total += int(fields[11]) + int(fields[12])
    return total / os.sysconf("SC_CLK_TCK")


def windows_process(h):
    """The process that runs the client: the one started, or, in a 64-bit
    prefix, where `wine` hands the program to start.exe and the program runs
    detached from both, the process whose command line names the client's
    record file and that has the most threads."""
    marker = winpath(h.record)
    best, most = h.client.pid, 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry) as f:
                if marker not in f.read().replace("\0", " "):
                    continue
            tasks = len(os.listdir("/proc/%s/task" % entry))
        except OSError:
            continue
        if tasks > most:
            best, most = int(entry), tasks
    return best


def assert_idle(h, what, seconds=4.0, limit=0.01):
    """The worker takes no more than `limit` of a core while the pad is
    away: it must not spin on the dead port."""
    pid = windows_process(h)
    tasks = len(os.listdir("/proc/%d/task" % pid))
    with open("/proc/%d/cmdline" % pid) as f:
        if "e2e_client" not in f.read() or tasks < 2:
            raise Failure("the client's process is not the one watched (%d threads)" % tasks)
    before = threads_cpu_s(pid)
    time.sleep(seconds)
    share = (threads_cpu_s(pid) - before) / seconds
    print("worker CPU while %s: %.2f %% of a core (%d threads)" % (what, 100 * share, tasks))
    if share > limit:
        raise Failure("the worker took %.1f %% of a core while %s" % (100 * share, what))


def pad_gone(h):
    """The pad goes away mid-stroke (padsim killed): the stroke ends with
    its pen-up point and leave message, the driver waits without spinning
    and opens the port again by itself once padsim is back on the same
    port. Then the device node itself goes, and comes back with a new pad."""
    mode, window, threshold, speed = 1, 4, 5, 115200
    settings = {"protocolMode": "1", "bsPortNumber": "COM%d" % h.com}
    h.expect_header(mode)
    h.start_client(settings, ["open:1", "ready:s1", "wait:d3", "quiet:1000", "close"])
    h.expect_open(1, "h1", True)
    pad = h.pad("held1", mode, held_stroke(3), speed)
    h.burst(pad, "s1", "h1", window, threshold, speed)
    pad.stop()  # killed with the pen down: its pseudo-terminal goes
    h.expect_events(h.pen.line_lost("h1"), "h1", pad)
    time.sleep(0.5)
    assert_idle(h, "padsim is gone")
    # Back on the same port (a new pseudo-terminal behind the same name).
    pad = h.pad("strokes2", mode, strokes(11, count=2), speed)
    pad.stream(speed)
    h.expect_burst(pad, "h1", window, threshold)
    # The device node goes with the pad, and comes back later.
    pad.stop()
    if os.path.lexists(h.com_link):
        os.remove(h.com_link)
    time.sleep(0.5)
    assert_idle(h, "the device node is gone")
    pad = h.pad("strokes3", mode, strokes(12, count=2), speed)
    pad.stream(speed)
    h.expect_burst(pad, "h1", window, threshold)
    h.touch("d3")
    h.expect_close("h1", "h1")
    h.finish()


def late_pad(h):
    """A context opened before the pad is there (its port does not open):
    the driver tries the port about once a second, quietly and without
    spinning, and once padsim appears the strokes arrive with no further
    call. How soon the port is set up is printed, not bounded (a busy
    machine takes its time; the native late-pad test counts the tries)."""
    mode, window, threshold, speed = 1, 4, 5, 115200
    os.symlink(os.path.join(h.work, "no-such-tty"), h.com_link)
    settings = {"protocolMode": "1", "bsPortNumber": "COM%d" % h.com}
    h.expect_header(mode)
    h.start_client(settings, ["open:1", "ready:s1", "wait:d1", "quiet:1000", "close"])
    h.expect_open(1, "h1", True)
    h.await_client("s1")
    assert_idle(h, "no pad is there", seconds=2.0)
    os.remove(h.com_link)
    pad = h.pad("late1", mode, strokes(9, count=2), speed)
    arrived = time.monotonic()
    wait_for(lambda: pad.line_speed() == SPEED_FLAGS[speed],
             "the driver to open the pad that arrived", limit=60)
    print("port set up %.0f ms after the pad appeared" % (1000 * (time.monotonic() - arrived)))
    pad.stream(speed)
    h.expect_burst(pad, "h1", window, threshold)
    h.touch("d1")
    h.expect_close("h1", "h1")
    h.finish()


# The scenarios; the build runs each as the test e2e_NAME (--list), on a COM
# number of its own.
SCENARIOS = {f.__name__: f for f in (mode0_scrambled, mode1_plain, usb_adapter, mode2_short,
                                     mode3_key_learning, context_control, missing_port,
                                     unload_open, stop_pen_down, pad_gone, late_pad,
                                     installed)}
# Run by the installer's test (packaging/test-msi) on the prefix it installs
# into, not by the build's.
INSTALLER_ONLY = {"installed"}


def main():
    if scenario_list.answer_list((name, True, {}) for name in SCENARIOS
                                 if name not in INSTALLER_ONLY):
        return 0
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--com", type=int, required=True, choices=range(1, 257))
    parser.add_argument("--client", required=True)
    parser.add_argument("--padsim", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    for path in (args.client, args.padsim):
        if not os.path.exists(path):
            print("e2e: %s is missing" % path, file=sys.stderr)
            return 1
    h = None
    try:
        h = Harness(args)
        SCENARIOS[args.scenario](h)
    except Failure as e:
        print("e2e %s: FAILED: %s" % (args.scenario, e), file=sys.stderr)
        return 1
    finally:
        if h is not None:
            h.cleanup()
    print("e2e %s: passed" % args.scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
